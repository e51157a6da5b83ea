#pragma once

#include "core/SourceQueue.h"

namespace larkspin {

class MusicPlaylistContext;

// The Music app's queue: the playlist context the application plays there.
// Nothing is added or removed; a drag stores the playlist's own order.
class MusicSourceQueue final : public SourceQueue {
    Q_OBJECT
public:
    explicit MusicSourceQueue(MusicPlaylistContext& context, QObject* parent = nullptr);

    PlaybackSource source() const override { return PlaybackSource::music; }
    QueueSnapshot snapshot() const override;
    std::optional<QString> title() const override;
    std::optional<Track> peekNext() const override;
    bool canInsert() const override { return false; }

    bool jump(const QueueItem& item) override;
    bool remove(qsizetype) override { return false; }
    bool move(qsizetype from, qsizetype to) override;
    bool insert(const Track&, std::optional<qsizetype>, qsizetype) override { return false; }
    void clear(const QString& reason) override;
    bool step(int direction, const std::function<void()>& willChangeTrack) override;

private:
    MusicPlaylistContext& context_;
};

} // namespace larkspin
