#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "core/Track.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

class InAppQueue;
class MusicPlaylistContext;
class PlaylistStore;
class SpotifyQueue;

// Up Next: the one queue the views see, always that of the active playback
// source. It reads each source's own queue afresh (the YouTube run and its
// overlay, the Music playlist context, the Spotify queue, the in-app
// players' queues), forwards the edits to the store that owns the queue, and
// takes previous and next for the YouTube, Music and Spotify queues. Its own
// memory is the run of play-next requests, so that several in a row play in
// the order they were made. Every edit answers false, with nothing changed,
// when it cannot be done. Main thread.
class QueueStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Sources {
        std::function<PlaybackSource()> playbackSource; // the settings' source
        PlaylistStore& youtube;
        MusicPlaylistContext* music = nullptr; // no Music queue when absent
        InAppQueue* subsonic = nullptr;       // no Subsonic queue when absent
        InAppQueue& localFiles;
        SpotifyQueue* spotify = nullptr; // the Spotify app's own queue when absent
        Log log;                         // LogService when empty
    };

    explicit QueueStore(Sources sources, QObject* parent = nullptr);
    ~QueueStore() override;

    // Starts a YouTube address through the coordinator, focus allowed.
    std::function<void(const QString& url)> playYouTubeURL;
    // Called just before the facade makes a source change track.
    std::function<void()> willChangeTrack;
    // The YouTube song playing now, when YouTube plays a watch page.
    std::function<std::optional<Track>()> currentYouTubeTrack;

    int revision() const { return revision_; }

    QueueSnapshot snapshot() const;
    std::optional<QString> activeQueueTitle() const;
    std::optional<Track> peekNextTrack() const;
    int upcomingCount() const;
    bool canEnqueue(PlaybackSource source) const;

    bool enqueueNext(const Track& track, PlaybackSource source);
    bool enqueueLast(const Track& track, PlaybackSource source);
    bool remove(const QueueItem& item);
    bool jump(const QueueItem& item);
    // `to` is the row the moved item is dropped on: it lands just before it.
    bool move(qsizetype from, qsizetype to);
    bool clear();
    // Previous and next within the active queue; false means the caller
    // sends the action to the coordinator as usual.
    bool handleTransport(PlayerAction action);

    const QStringList& pendingRun() const { return pendingRun_; }
    const std::optional<PlaybackSource>& pendingRunSource() const { return pendingRunSource_; }

signals:
    void revisionChanged();

private:
    enum class Placement { next, last };

    PlaybackSource source() const { return sources_.playbackSource(); }
    QueueSnapshot snapshotFor(PlaybackSource source) const;
    QueueSnapshot youtubeSnapshot() const;
    QueueSnapshot musicSnapshot() const;
    QueueSnapshot inAppSnapshot(PlaybackSource source, const InAppQueue* queue) const;
    QueueSnapshot spotifySnapshot() const;
    QueueSnapshot reflected(PlaybackSource source, QueueLimitation fallback) const;
    InAppQueue* inAppQueue(PlaybackSource source) const;
    bool enqueue(const Track& track, PlaybackSource source, Placement placement);
    bool moveWithin(PlaybackSource source, qsizetype from, qsizetype to);
    bool insertNew(const QueueSnapshot& snapshot, const Track& track, qsizetype target);
    bool insertIntoOverlay(const Track& track, qsizetype target);
    bool startOverlayFromNowPlaying(const Track& track);
    void prunePendingRun(const QueueSnapshot& snapshot);
    bool startYouTubeTrack(const Track& track);
    std::optional<QString> activePlaylistID(PlaybackSource source) const;
    void bump();
    void log(const QString& message) const;

    Sources sources_;
    QStringList pendingRun_;
    std::optional<PlaybackSource> pendingRunSource_;
    int revision_ = 0;
};

} // namespace larkspin
