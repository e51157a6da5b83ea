#pragma once

#include "core/SourceQueue.h"

namespace larkspin {

class SpotifyQueue;

// The application's own Spotify queue. Only a Spotify track or episode
// address joins it; its changes are announced before they happen.
class SpotifySourceQueue final : public SourceQueue {
    Q_OBJECT
public:
    explicit SpotifySourceQueue(SpotifyQueue& queue, QObject* parent = nullptr);

    PlaybackSource source() const override { return PlaybackSource::spotify; }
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
    SpotifyQueue& queue_;
};

} // namespace larkspin
