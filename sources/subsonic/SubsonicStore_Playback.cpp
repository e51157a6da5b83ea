/*
 * Supplies the in-app player with what it asks about the server's songs, and reacts to what it
 * reports about them. Choosing a song starts its artwork search, a start or a gapless change sends
 * a now-playing scrobble, and a finish submits the play. Failures go into the connection's state,
 * from which the stopped message is read. The song generation, the scrobble flag and the retry
 * mark link these callbacks, so the order in which each one changes them matters.
 */
#include "sources/subsonic/SubsonicStore.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicStreamRelay.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace LP = SubsonicLibraryPolicy;

// ---- What the server's songs add to the player

QString SubsonicStore::albumOf(const Track& track) const
{
    // Album, duration and cover come from the library's song table, looked up by track id. A song
    // the table does not hold has an empty album here.
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    return meta != songs.cend() ? meta->album.value_or(QString()) : QString();
}

double SubsonicStore::durationOf(const Track& track) const
{
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    // The table holds whole seconds, so 185 becomes 185.0; an unknown song or an absent duration
    // gives 0.
    return meta != songs.cend() && meta->duration ? double(*meta->duration) : 0;
}

// The track's own artwork address wins unless it is blank. Otherwise a marker is built from the
// trimmed cover id in the song table: " al-12 " becomes the prefix followed by "al-12". An empty
// result means the song names no cover, and the artwork search goes straight to the catalogue.
QString SubsonicStore::coverMarker(const Track& track) const
{
    if (!track.artworkURL.trimmed().isEmpty()) {
        return track.artworkURL;
    }
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    const QString cover = meta != songs.cend() ? meta->coverArt.value_or(QString()).trimmed() : QString();
    return cover.isEmpty() ? QString() : LP::coverMarkerPrefix + cover;
}

void SubsonicStore::commandArrived(const QString& command)
{
    // Every command looks at the server, at most once in a while.
    connection_->scheduleHealthCheck(command, false);
}

void SubsonicStore::stateChanged(const QString& reason, const PlayerState& state)
{
    connection_->log(QStringLiteral("subsonic: state changed reason=%1 state=%2 hasTrack=%3 hasArtwork=%4")
            .arg(reason, state.state, state.track.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 state.artURL.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
}

void SubsonicStore::sourceSelected()
{
    connection_->scheduleHealthCheck(QStringLiteral("source-switch"), true);
}

void SubsonicStore::restoreSong(const PlayerState& restored)
{
    const QString id = SubsonicLibrary::normalizedSongID(restored.url);
    // A song the player already has is not replaced by the saved one. The saved address must also
    // belong to this source and yield an id, and the title must not be blank.
    if (player_->hasSong() || !restored.url.trimmed().startsWith(LP::sourcePrefix) || id.isEmpty()
        || restored.track.trimmed().isEmpty()) {
        return;
    }
    SubsonicSong song;
    song.id = id;
    song.title = restored.track;
    song.artist = restored.artist;
    // The snapshot now names the song itself, so it keeps its cover too.
    player_->showSong(LP::mapSongToTrack(song), restored.album, restored.duration,
                      {QString(), restored.artURL, restored.appleURL});
}

// Only an error state has a message to give; in any other state the player gets nullopt.
std::optional<QString> SubsonicStore::stoppedMessage() const
{
    const SubsonicConnection::ConnectionState& state = connection_->connectionState();
    if (state.kind != SubsonicConnection::ConnectionState::Kind::error) {
        return std::nullopt;
    }
    return state.message;
}

// ---- Starting a queue

void SubsonicStore::play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    activatePlaylist(playlist, track, playlistIndex);
    player_->playCurrentTrack();
}

// The index matters when a song is in the list twice. For the ids a, b, a and the track a, index 2
// starts at the last entry, while index 3 or none falls back to the first match, 0. A track not in
// the list also gives 0.
void SubsonicStore::activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex)
{
    const QList<Track>& items = playlist.items;
    qsizetype index = 0;
    if (startIndex && *startIndex >= 0 && *startIndex < items.size()) {
        index = *startIndex;
    } else {
        const auto found = std::find_if(items.cbegin(), items.cend(), [&](const Track& t) { return t.id == track.id; });
        index = found != items.cend() ? found - items.cbegin() : 0;
    }
    player_->placeQueue(items, index, playlist.id, std::nullopt);
    player_->publishStateChange(QStringLiteral("activate-playlist"));
}

// ---- A song's stream

void SubsonicStore::songChosen(const Track& track)
{
    // Moved on before startArtworkStep() copies it, so the new search carries the new number and
    // any older search is out of date at once.
    ++songGeneration_;
    // The mark survives when the same song is chosen again, so that itemFailed() can still tell a
    // second failure from a first.
    if (streamRetryTrackID_ && *streamRetryTrackID_ != track.id) {
        streamRetryTrackID_.reset();
    }
    const QString marker = coverMarker(track);
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    const bool metadataCover = meta != songs.cend() && !meta->coverArt.value_or(QString()).trimmed().isEmpty();
    connection_->log(QStringLiteral("subsonic: selected track artworkConfigured=%1 metadataCover=%2")
            .arg(marker.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 metadataCover ? QStringLiteral("true") : QStringLiteral("false")));
    startArtworkStep(track, true);
    // The stream is set up next, at once, so a newer choice always replaces
    // an older one and never the other way round.
    streamFailure_.reset();
}

void SubsonicStore::songNotOpened(const Track&)
{
    // The stream source records its reason in streamFailure_; when it left none, a general network
    // error stands in. The error state is set before the change is published because
    // stoppedMessage() reads it from there.
    const SubsonicClientError failure = streamFailure_.value_or(
        SubsonicClientError::network(0, QStringLiteral("The stream could not be prepared.")));
    connection_->setConnectionState(SubsonicConnection::ConnectionState::error(failure.description()));
    player_->publishStateChange(QStringLiteral("stream-error"));
    connection_->log(QStringLiteral("subsonic: playback failed ") + failure.logSuffix());
}

void SubsonicStore::songStarted(const Track& track)
{
    // A song that plays shows the server is reachable, so an earlier error is replaced.
    connection_->setConnectionState(SubsonicConnection::ConnectionState::connected());
    scrobbledCurrentTrack_ = false;
    sendScrobble(track.id, false);
}

// Sent without waiting, and the reply is ignored, so a failed scrobble is not repeated. The id is
// a parameter by value, which keeps it alive in the coroutine's frame, and the store is not
// touched after the await.
void SubsonicStore::sendScrobble(const QString& id, bool submission)
{
    [](SubsonicClient* client, QString id, bool submission) -> QCoro::Task<> {
        co_await client->requestJSON(QStringLiteral("scrobble"),
                                     {{QStringLiteral("id"), id},
                                      {QStringLiteral("submission"),
                                       submission ? QStringLiteral("true") : QStringLiteral("false")}});
    }(&connection_->client(), id, submission);
}

// ---- Player reports

void SubsonicStore::songFinished(const Track& finished)
{
    // The flag allows one submission for each start; songStarted() and songHandedOver() clear it
    // for the next song.
    if (!scrobbledCurrentTrack_) {
        scrobbledCurrentTrack_ = true;
        sendScrobble(finished.id, true);
    }
}

void SubsonicStore::songHandedOver(const Track& track)
{
    // As in songChosen(), this must come before the artwork search, which copies the number.
    ++songGeneration_;
    scrobbledCurrentTrack_ = false;
    resolveArtworkForCurrentTrack(track);
    sendScrobble(track.id, false);
}

// Gives each song one retry, then moves on, and gives up after too many failures in a row. If
// songs A, B and C all fail and the count rises by one each time, A and B are each tried twice and
// C's first failure, the fifth, stops playback.
void SubsonicStore::itemFailed(int failuresInARow)
{
    connection_->log(QStringLiteral("subsonic: stream item failed err=GStreamer:0"));
    QueuePlayer& queue = player_->queuePlayer();
    if (failuresInARow >= maxConsecutiveStreamFailures) {
        queue.forgetFailures();
        streamRetryTrackID_.reset();
        player_->stopPlayback();
        connection_->setConnectionState(SubsonicConnection::ConnectionState::error(
            QStringLiteral("Songs from the server could not be played. Is the server still running?")));
        player_->publishStateChange(QStringLiteral("stream-failed-repeatedly"));
        return;
    }
    const std::optional<Track> entry = queue.entry();
    if (!entry) {
        return;
    }
    // An empty mark never equals an id, so a first failure always goes on to the retry below.
    if (streamRetryTrackID_ == entry->id) {
        // Cleared before moving on, so the song gets a fresh retry if the queue comes back to it.
        streamRetryTrackID_.reset();
        if (queue.hasNext()) {
            player_->next();
        } else {
            player_->stopPlayback();
            player_->publishStateChange(QStringLiteral("stream-failed"));
        }
        return;
    }
    // Marked before playing again, so that another failure of this song is taken as its second.
    // Playback resumes where it broke off, for example at 42.5 seconds; a position that is not
    // finite is left out.
    streamRetryTrackID_ = entry->id;
    const double at = queue.position();
    player_->playCurrentTrack(std::isfinite(at) ? std::optional<double>(at) : std::nullopt);
}

} // namespace larkspin
