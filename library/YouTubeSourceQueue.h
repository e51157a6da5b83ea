#pragma once

#include "core/SourceQueue.h"

#include <functional>

namespace larkspin {

class PlaylistStore;

// The YouTube queue: the playlist store's run, and its "mix-queue" overlay
// once Up Next is edited, so that the list itself is never changed. Jumps
// and steps play through the coordinator.
class YouTubeSourceQueue final : public SourceQueue {
    Q_OBJECT
public:
    explicit YouTubeSourceQueue(PlaylistStore& store, QObject* parent = nullptr);

    // Starts a YouTube address through the coordinator, focus allowed.
    std::function<void(const QString& url)> playURL;
    // The YouTube song playing now, when YouTube plays a watch page.
    std::function<std::optional<Track>()> currentTrack;

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    QueueSnapshot snapshot() const override;
    std::optional<QString> title() const override;
    std::optional<Track> peekNext() const override;
    bool canInsert() const override;

    bool jump(const QueueItem& item) override;
    bool remove(qsizetype index) override;
    bool move(qsizetype from, qsizetype to) override;
    bool insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at) override;
    void clear(const QString& reason) override;
    bool step(int direction, const std::function<void()>& willChangeTrack) override;

private:
    bool insertIntoOverlay(const Track& track, qsizetype at);
    bool startOverlayFromNowPlaying(const Track& track);
    bool play(const Track& track);

    PlaylistStore& store_;
};

} // namespace larkspin
