#pragma once

#include "core/Track.h"
#include "sources/spotify/SpotifyQueuePolicy.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// Larkspin's own Up Next queue of Spotify tracks, played one track at a time
// in the Spotify app: the coordinator's polls tell it when a track has ended
// (the latch) and when the user picked something else in the app (two polls
// of a track outside the queue end it). It keeps no timers and stores
// nothing. Main thread.
class SpotifyQueueStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<larkspin::Track> tracks READ tracks NOTIFY queueChanged)
    Q_PROPERTY(int queueIndex READ queueIndex NOTIFY queueChanged)
    Q_PROPERTY(QString title READ titleText NOTIFY queueChanged)
public:
    using PlayHandler = std::function<void(const Track&)>;
    using RunningCheck = std::function<bool()>;
    using Log = std::function<void(const QString& message)>; // "queue"

    explicit SpotifyQueueStore(Log log, QObject* parent = nullptr);

    // Plays one track in the Spotify app.
    void setPlayHandler(PlayHandler handler) { playHandler_ = std::move(handler); }
    void setIsSpotifyRunning(RunningCheck check) { isSpotifyRunning_ = std::move(check); }

    const QList<Track>& tracks() const { return tracks_; }
    int queueIndex() const { return queueIndex_; }
    const std::optional<QString>& title() const { return title_; }
    QString titleText() const { return title_.value_or(QString()); }
    std::optional<Track> currentTrack() const;
    std::optional<Track> peekNextTrack() const;
    const SpotifyQueuePolicy::Latch& latch() const { return latch_; }

    // Keeps only valid Spotify tracks; a list without one changes nothing.
    void start(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title);
    void clear(const QString& reason);
    bool next();
    bool previous();
    bool jump(int index);
    // Never the playing track; a queue left with only it is cleared.
    bool remove(int index);
    bool move(int from, int to);
    // Tracks with a valid Spotify URI go to the end; the rest are dropped.
    // The count appended.
    int append(const QList<Track>& tracks);

    // One poll of the app; true when it moved on and asked for the next track.
    bool observePlayback(const QString& uri, double position, double duration, bool isPlaying);

signals:
    void queueChanged();

private:
    bool playCurrent();
    void noteExternalTrack(const QString& uri);
    void resetLatch() { latch_ = {}; }
    bool contains(const QString& uri) const;
    void log(const QString& message) const;

    QList<Track> tracks_;
    int queueIndex_ = 0;
    std::optional<QString> title_;
    PlayHandler playHandler_;
    RunningCheck isSpotifyRunning_;
    Log log_;
    SpotifyQueuePolicy::Latch latch_;
};

} // namespace larkspin
