#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/music/AppleMusicSearchPolicy.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// What QuickSearchPlayback asks of the stores a chosen result plays through.
// Each is the small part of one store that a search result needs; the
// composition root hands over the stores (or adapters onto them) and tests
// give fakes.

// The YouTube playlist run.
class YouTubePlaylistRun {
public:
    virtual ~YouTubePlaylistRun() = default;
    // Keeps a list that is not one of the account's under its id, replacing
    // an earlier one, so the run can resolve it.
    virtual void setCustomPlaylist(const Playlist& playlist) = 0;
    // Makes the list the running one with `track` current; plays nothing.
    virtual void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex) = 0;
};

// The Music app's playlist context.
class MusicPlaylistRun {
public:
    virtual ~MusicPlaylistRun() = default;
    virtual void setCustomPlaylist(const Playlist& playlist) = 0;
    // Plays `track` of the list through the Music app.
    virtual void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) = 0;
};

// In-app playback of Apple Music catalogue ("amcat:") and library ("amlib:")
// rows.
class MusicCatalogPlayback {
public:
    virtual ~MusicCatalogPlayback() = default;
    virtual QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> playRow(Track track, QList<Track> rows) = 0;
};

// A store that plays a list of tracks as its own transient queue (local
// files, Subsonic).
class TransientQueuePlayback {
public:
    virtual ~TransientQueuePlayback() = default;
    // An empty list does nothing; a start index out of range starts at 0.
    virtual void playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title) = 0;
};

// The now-playing coordinator's commands a chosen result uses.
class QuickSearchNowPlaying {
public:
    virtual ~QuickSearchNowPlaying() = default;
    // Spotify is the source and can neither run nor be started in the
    // background.
    virtual bool isSpotifyTransportUnavailable() const = 0;
    // Plays a YouTube watch address in the YouTube tab.
    virtual void playYouTube(const QString& url, bool allowFocusForAutoplay) = 0;
    // Plays a Spotify address in the Spotify app, showing the texts at once.
    virtual void playSpotifyTrack(const QString& uri, const QString& title, const QString& artist,
                                  const QString& artworkURL) = 0;
};

// The Up Next facade's own Spotify queue.
class SpotifyQueueClearing {
public:
    virtual ~SpotifyQueueClearing() = default;
    virtual void clearSpotifyQueue(const QString& reason) = 0;
};

// What a source's result target may use while it plays: the transient list
// a played search goes into, made of the tracks it plays, and the log.
struct ResultPlayContext {
    std::function<Playlist(const QList<Track>& tracks)> transientList;
    std::function<void(const QString& message, const QString& category)> log;
};

// One source's way to play a chosen result list from an index.
class ResultTarget {
public:
    virtual ~ResultTarget() = default;
    virtual PlaybackSource source() const = 0;
    // None when the play started, else the text to show. The index lies
    // within the list.
    virtual QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, ResultPlayContext context) = 0;
};

} // namespace larkspin
