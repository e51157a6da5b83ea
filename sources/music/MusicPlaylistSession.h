#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "sources/music/MusicRepeatMode.h"
#include "sources/music/PlaylistTrackIDIndex.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace larkspin {

struct PlayerState;
namespace MusicPlaylistSyncPolicy {
struct SyncInputs;
}

// The playlist the user started in the Music app from this application, and
// the track it is on: the Music app itself is only told to play single
// tracks or the scratch queue, so Next, Previous, repeat and shuffle inside
// the playlist are kept here, and every display state of the Music source
// is checked against it (syncWithPlayback). Main thread only.
class MusicPlaylistSession : public QObject {
    Q_OBJECT
    // Empty while no context is active.
    Q_PROPERTY(QString activePlaylistId READ activePlaylistIdText NOTIFY activePlaylistIdChanged)
    Q_PROPERTY(QString activeTrackId READ activeTrackIdText NOTIFY activeTrackIdChanged)
    Q_PROPERTY(bool isShuffleEnabled READ isShuffleEnabled NOTIFY isShuffleEnabledChanged)
public:
    struct Hooks {
        // Where the active playlist is looked up, in this order: the
        // playlists selected from outside the list, the listed ones, then
        // the selection (taken only when it is the active playlist).
        std::function<std::optional<Playlist>(const QString& id)> customPlaylist;
        std::function<std::optional<Playlist>(const QString& id)> listedPlaylist;
        std::function<std::optional<Playlist>()> selectedPlaylist;
        // Starts a track of a playlist in the Music app (the play paths).
        std::function<void(const Track&, const Playlist&, std::optional<qsizetype> playlistIndex)> play;
        // Tells the Music app the new shuffle.
        std::function<void(bool enabled)> setShuffle;
        // The Music log "Larkspin-music.log"; a file in the logs folder when empty.
        std::function<void(const QString& message)> musicLog;
        // (message, category): the app log; the process-wide one when empty.
        std::function<void(const QString& message, const QString& category)> log;
        // A uniform draw in [0, count); the process-wide generator when empty.
        std::function<qsizetype(qsizetype count)> draw;
    };

    MusicPlaylistSession(Clock& clock, Hooks hooks, QObject* parent = nullptr);
    ~MusicPlaylistSession() override;

    std::optional<QString> activePlaylistId() const { return activePlaylistId_; }
    // A canonical track ID, an identifier, or the Music ID the player read.
    std::optional<QString> activeTrackId() const { return activeTrackId_; }
    bool isShuffleEnabled() const { return shuffle_; }
    QString activePlaylistIdText() const { return activePlaylistId_.value_or(QString()); }
    QString activeTrackIdText() const { return activeTrackId_.value_or(QString()); }
    const QSet<QString>& visitedTrackIDs() const { return visited_; }
    bool isPlaylistCycleCompleted() const { return cycleCompleted_; }

    std::optional<Playlist> activePlaylist() const;

    // Entering and leaving: a whole playlist from a position, or one of its
    // tracks (staying in the cycle when the playlist is already active).
    void activatePlaylist(const Playlist& playlist, qsizetype startIndex);
    void activatePlaylist(const Playlist& playlist, const Track& track);
    void deactivatePlayback(const QString& reason);

    // The neighbour of the current track (direction > 0 forward, < 0 back),
    // made current; none at either end of the list or of a shuffled cycle.
    std::optional<Track> advance(const Playlist& playlist, int direction);
    // The track after the current one in order; none with shuffle on.
    std::optional<Track> peekNextTrack() const;
    void toggleShuffle();

    // What the play paths arm when they ask the app for a track: idle and
    // mismatch updates change nothing until window has passed or the track
    // arrives.
    void setPendingSelection(const QString& trackID, Clock::Duration window);

    // Every displayed player state, with the chosen playback source and the
    // repeat mode as text ("off", "all", "one").
    void syncWithPlayback(const PlayerState& state, PlaybackSource playbackSource, const QString& repeatModeRaw);

    // The steps the play paths and the sync share.
    const PlaylistTrackIDIndex& trackIDIndex(const Playlist& playlist);
    std::optional<qsizetype> currentTrackIndex(const Playlist& playlist);
    std::optional<std::pair<Track, qsizetype>> currentTrackContext(const Playlist& playlist);
    // A new cycle: the first track, or with shuffle a random other one.
    std::optional<std::pair<Track, qsizetype>> restartTrackContext(const Playlist& playlist);
    void resetPlaybackProgress(const Playlist& playlist);
    void rebuildActivePlaylistMembership(const Playlist& playlist);
    void markTrackVisited(const QString& trackID, const Playlist& playlist);
    void updateCycleCompletion(const Playlist& playlist);

signals:
    void activePlaylistIdChanged();
    void activeTrackIdChanged();
    void isShuffleEnabledChanged();

private:
    struct PlayerReading;

    void setActivePlaylistId(std::optional<QString> id);
    void setActiveTrackId(std::optional<QString> id);
    void makeCurrent(const Track& track, const Playlist& playlist);
    void clearPendingSelection();
    qsizetype draw(qsizetype count) const;

    bool enforceRepeatContinuation(const Playlist& playlist, MusicRepeatMode mode, const QString& reason);
    bool enforceNextTrack(const Playlist& playlist, const QString& reason);
    void startEnforced(const Track& track, const Playlist& playlist, std::optional<qsizetype> index,
                       const QString& what, const QString& reason);
    PlayerReading readPlayer(const PlayerState& state, const Playlist& playlist,
                             MusicPlaylistSyncPolicy::SyncInputs& in);
    void follow(const PlayerReading& reading, const Playlist& playlist);
    void autoExit(const QString& reason);

    Clock& clock_;
    Hooks hooks_;

    std::optional<QString> activePlaylistId_;
    std::optional<QString> activeTrackId_;
    bool shuffle_ = false;
    QSet<QString> memberIDs_;
    QSet<QString> memberKeys_;
    std::optional<PlaylistTrackIDIndex> indexCache_;
    QSet<QString> visited_;
    bool cycleCompleted_ = false;
    std::optional<Clock::TimePoint> mismatchSince_;
    std::optional<Clock::TimePoint> idleSince_;
    QString pendingTrackID_;
    Clock::TimePoint pendingAt_{};
    Clock::Duration pendingWindow_;
};

} // namespace larkspin
