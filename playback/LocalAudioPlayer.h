#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// The queue player the local-files store plays through: a current item and at
// most one prepared next item. At the end of the current item the player
// moves on to the prepared one by itself (as little gap as the backend
// allows) and then reports the end of the finished item. Items are named by
// ids the player hands out; every signal carries the id it is about.
class LocalAudioPlayer : public QObject {
    Q_OBJECT
public:
    using ItemId = quint64;

    using QObject::QObject;
    ~LocalAudioPlayer() override = default;

    // Removes every item, then makes the file the only (current) item, paused.
    virtual ItemId setCurrentItem(const QString& filePath) = 0;
    // Prepares the file as the item after the current one (replacing a
    // prepared item). Needs a current item.
    virtual ItemId setNextItem(const QString& filePath) = 0;
    virtual void removeNextItem() = 0;
    virtual void removeAllItems() = 0;

    virtual std::optional<ItemId> currentItem() const = 0;
    virtual bool containsItem(ItemId item) const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // The player is moving through the current item (the "rate above 0").
    virtual bool isPlaying() const = 0;

    // Seconds; 0 without an item.
    virtual double currentTime() const = 0;
    // The current item's duration in seconds, 0 when unknown.
    virtual double currentItemDuration() const = 0;
    // Emits seekCompleted when done.
    virtual void seek(double seconds) = 0;

    // The speed used whenever it plays.
    virtual double speed() const = 0;
    virtual void setSpeed(double speed) = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual bool isMuted() const = 0;

signals:
    void itemReady(larkspin::LocalAudioPlayer::ItemId item);
    void itemFailed(larkspin::LocalAudioPlayer::ItemId item);
    void itemFinished(larkspin::LocalAudioPlayer::ItemId item);
    // The item's length is known now, or changed.
    void itemLengthChanged(larkspin::LocalAudioPlayer::ItemId item);
    void seekCompleted();
};

} // namespace larkspin
