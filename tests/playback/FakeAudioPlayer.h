#pragma once

#include "playback/LocalAudioPlayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QString>

#include <optional>

namespace larkspin::test {

// A scriptable queue player for the stores that play in the app (local files
// and Subsonic): it does what it is told, and the test ends, fails and
// readies items. Its reports reach the queue player through queued
// connections; the test's calls deliver them before they return.
class FakeAudioPlayer final : public LocalAudioPlayer {
public:
    struct Item {
        ItemId id;
        QString source; // a file path or a stream address
    };

    ItemId setCurrentItem(const QString& source) override
    {
        removeAllItems();
        current = Item{++counter, source};
        time = 0;
        return counter;
    }
    ItemId setNextItem(const QString& source) override
    {
        nextItem = Item{++counter, source};
        return counter;
    }
    void removeNextItem() override { nextItem.reset(); }
    void removeAllItems() override
    {
        current.reset();
        nextItem.reset();
        playing = false;
    }
    std::optional<ItemId> currentItem() const override
    {
        return current ? std::optional<ItemId>(current->id) : std::nullopt;
    }
    bool containsItem(ItemId item) const override
    {
        return (current && current->id == item) || (nextItem && nextItem->id == item);
    }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing && current.has_value(); }
    double currentTime() const override { return current ? time : 0; }
    double currentItemDuration() const override { return current ? duration : 0; }
    void seek(double seconds) override
    {
        seeks.append(seconds);
        time = seconds;
        emit seekCompleted();
    }
    double speed() const override { return speedValue; }
    void setSpeed(double s) override { speedValue = s; }
    double volume() const override { return volumeValue; }
    void setVolume(double v) override { volumeValue = v; }
    bool isMuted() const override { return muted; }

    std::optional<double> lastSeek() const { return seeks.isEmpty() ? std::nullopt : std::optional(seeks.last()); }

    // The current item plays to its end and the prepared one takes over.
    void finishCurrent()
    {
        const ItemId finished = current->id;
        current = nextItem;
        nextItem.reset();
        time = 0;
        if (!current) {
            playing = false;
        }
        emit itemFinished(finished);
        deliver();
    }
    void failCurrent()
    {
        emit itemFailed(current->id);
        deliver();
    }
    void emitFailed(ItemId item)
    {
        emit itemFailed(item);
        deliver();
    }
    void readyCurrent()
    {
        emit itemReady(current->id);
        deliver();
    }
    // The item's stream learned its length; only the current item's counts
    // for what the player reports.
    void learnLength(ItemId item, double seconds)
    {
        if (current && current->id == item) {
            duration = seconds;
        }
        emit itemLengthChanged(item);
        deliver();
    }
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    std::optional<Item> current;
    std::optional<Item> nextItem;
    ItemId counter = 0;
    bool playing = false;
    double time = 0;
    double duration = 0;
    double speedValue = 1.0;
    double volumeValue = 1.0;
    bool muted = false;
    QList<double> seeks;
};

} // namespace larkspin::test
