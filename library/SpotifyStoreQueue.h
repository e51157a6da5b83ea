#pragma once

#include "library/SpotifyQueue.h"

#include <limits>

namespace larkspin {

class SpotifyQueueStore;

// The Spotify queue store as the Up Next facade reads and edits it. The
// store announces after a change; the facade counts an announcement on the
// next turn either way, so the store's signal is passed on as is.
class SpotifyStoreQueue final : public SpotifyQueue {
    Q_OBJECT
public:
    explicit SpotifyStoreQueue(SpotifyQueueStore& store, QObject* parent = nullptr);

    QList<Track> tracks() const override;
    qsizetype queueIndex() const override;
    std::optional<QString> title() const override;
    std::optional<Track> peekNextTrack() const override;

    bool next() override;
    bool previous() override;
    bool jump(qsizetype index) override;
    bool remove(qsizetype index) override;
    bool move(qsizetype from, qsizetype to) override;
    void append(const Track& track) override;
    void clear(const QString& reason) override;

private:
    // The store takes int; an index it cannot hold never narrows.
    static bool fits(qsizetype index) { return index >= 0 && index <= std::numeric_limits<int>::max(); }

    SpotifyQueueStore& store_;
};

} // namespace larkspin
