#pragma once

#include "core/Playlist.h"
#include "core/Track.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The playlist context the application plays in the Music app, as the Up
// Next facade reads and steps it. The Music app's own store implements it.
class MusicPlaylistContext {
public:
    virtual ~MusicPlaylistContext() = default;

    virtual std::optional<Playlist> activePlaylist() const = 0;
    virtual std::optional<QString> activePlaylistId() const = 0;
    // May be written "music:<persistent ID>".
    virtual std::optional<QString> activeTrackId() const = 0;
    virtual bool isShuffleEnabled() const = 0;
    virtual std::optional<Track> peekNextTrack() const = 0;
    // The neighbour of the current track (-1, +1); none at either end.
    virtual std::optional<Track> advance(const Playlist& playlist, int direction) = 0;
    virtual void play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex) = 0;
    virtual void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) = 0;
    virtual void deactivatePlayback(const QString& reason) = 0;
};

} // namespace larkspin
