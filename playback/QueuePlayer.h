#pragma once

#include "core/Track.h"
#include "playback/LocalAudioPlayer.h"
#include "playback/LocalPlaybackEngine.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

// The queue an in-app source plays and the player under it: the current
// entry, the next entry preloaded for a gapless hand-over, failures counted
// per item, and the speed and volume. What a track opens as comes from the
// source's resolver (a file path, a stream address); what happens after an
// end or a failure that is not a hand-over is the source's choice, so the
// queue player reports those and the store decides. Main thread.
class QueuePlayer final : public QObject, public LocalPlaybackEngine {
    Q_OBJECT
public:
    using ItemId = LocalAudioPlayer::ItemId;

    struct Source {
        // What the player opens for a track; none when it cannot be opened now.
        std::function<std::optional<QString>(const Track&)> resolve;
        // An address the player no longer holds (a stream relay forgets it). May be empty.
        std::function<void(const QString&)> release;
        // A newly opened item is about to play (the playback extras pin the speed). May be empty.
        std::function<void()> opened;
    };

    // Without a player the queue is kept and nothing sounds.
    QueuePlayer(std::unique_ptr<LocalAudioPlayer> player, Source source, QObject* parent = nullptr);
    ~QueuePlayer() override;

    // ---- The queue. Edits never open an item; the store does that.
    const QList<Track>& queue() const { return queue_; }
    qsizetype index() const { return index_; }
    std::optional<Track> entry() const;
    bool hasNext() const { return index_ + 1 < queue_.size(); }
    // A new queue (an index out of range is 0) starts a new run of failures.
    void setQueue(QList<Track> tracks, qsizetype index);
    // Stops and empties the queue.
    void clear();
    bool jump(qsizetype index);
    // Any entry but the current one.
    bool remove(qsizetype index);
    // `to` is a position in the queue once the entry is taken out.
    bool move(qsizetype from, qsizetype to);
    // False without a queue.
    bool append(const Track& track);

    // ---- The player.
    // Makes the current entry the player's only item and plays it (seeking to
    // `resumeAt` once it is ready, when that is above a second), then
    // preloads the next entry. False, with nothing changed, when the entry
    // does not resolve.
    bool open(std::optional<double> resumeAt = std::nullopt);
    // Pauses and drops every item; the queue stays.
    void stop();
    void play();
    void pause();
    bool isPlaying() const;
    bool hasItem() const;
    bool currentItemFailed() const;
    // A play request must open the current entry rather than ask the player
    // to play: it holds no item (after a relaunch, a stop or the end of the
    // queue), or its item failed.
    bool needsOpening() const { return !hasItem() || currentItemFailed(); }
    // Seconds; 0 without an item.
    double position() const;
    double itemDuration() const;
    // Within the item's length or `knownDuration`, whichever is longer.
    // False without a player (no seekCompleted follows).
    bool seek(double seconds, double knownDuration);
    const std::optional<Track>& preloadedTrack() const { return preloadedTrack_; }
    // The next run of failures starts from none.
    void forgetFailures() { failures_ = 0; }

    // ---- LocalPlaybackEngine
    bool engineIsMuted() const override;
    double engineRate() const override;
    void setEngineRate(double rate) override;
    double engineVolume() const override;
    void setEngineVolume(double volume) override;

signals:
    // The current item played to its end. When `handedOver`, the preloaded
    // next entry is current now; otherwise the store chooses what follows.
    void currentFinished(const larkspin::Track& finished, bool handedOver);
    // The current item failed (reported once per item); `failuresInARow`
    // counts items that failed since one was last ready.
    void currentFailed(int failuresInARow);
    void seekCompleted();
    // The current item's length is known now, or changed.
    void currentLengthChanged();
    void volumeChanged();
    // The speed changed: the position moves at the new rate from now on.
    void rateChanged();

private:
    void preloadNext();
    void dropPreload();
    void releaseAddress(QString& address);
    void onItemReady(ItemId item);
    void onItemFailed(ItemId item);
    void onItemFinished(ItemId item);

    std::unique_ptr<LocalAudioPlayer> player_;
    Source source_;
    QList<Track> queue_;
    qsizetype index_ = 0;
    std::optional<ItemId> current_;
    QString currentAddress_;
    std::optional<ItemId> preloaded_;
    std::optional<Track> preloadedTrack_;
    QString preloadedAddress_;
    std::optional<ItemId> failed_;        // the current item failed
    std::optional<ItemId> handledFailed_; // and that was reported
    std::optional<double> pendingResume_; // seek once the current item is ready
    int failures_ = 0;
};

} // namespace larkspin
