/*
 * Starts a track, a track within a playlist or a whole playlist in the Music app, then checks
 * whether the app really switched. Each public play call raises the generation, and the coroutines
 * it starts carry that number, giving up after a wait when this object is gone or the number is no
 * longer current. Transient playlists are first resolved into a queue of persistent IDs; other
 * playlists are started by their own ID. When the checks find another track playing, playback
 * falls back from the playlist to the single track.
 */
#include "library/MusicPlayPaths.h"

#include "core/async/SerialQueue.h"
#include "library/PlaylistOrderStore.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicPlayScripts.h"
#include "sources/music/MusicPlaylistSyncPolicy.h"
#include "sources/music/MusicReadScripts.h"

#include <QPointer>

namespace larkspin {

using MusicPlaylistSyncPolicy::canonicalTrackID;
using MusicPlaylistSyncPolicy::isTransientPlaylist;
using MusicPlaylistSyncPolicy::normalizedMusicTrackID;
using namespace MusicPlayPathsPolicy;

namespace {

const QString kLibraryID = QStringLiteral("music-library");
const QString kFavoritesID = QStringLiteral("music-favorites");
// Treated like kFavoritesID when there are no tracks to start from, but not counted as built in
// when a playlist is published, so the stored order is applied to it.
const QString kOwnFavoritesID = QStringLiteral("favorites-music");

// A task nobody awaits: it runs to its end on its own.
void detach(QCoro::Task<> task)
{
    // A QCoro task starts running when it is called, so its work up to the first suspension is
    // already done here. Dropping the handle does not cancel the rest, which is why the detached
    // coroutines must check for themselves whether they still matter.
    Q_UNUSED(task);
}

std::optional<QString> artistOf(const Track& track)
{
    return track.artist.isEmpty() ? std::nullopt : std::optional(track.artist);
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The ID a playlist play starts the app on.
QString firstPersistentID(const Track& track)
{
    // The video ID is used only when the canonical ID is missing or normalizes to nothing.
    const QString canonical = normalizedMusicTrackID(canonicalTrackID(track).value_or(QString()));
    return canonical.isEmpty() ? normalizedMusicTrackID(track.videoID) : canonical;
}

} // namespace

// The controller, the orders and the clock are kept by reference and must outlive this object.
MusicPlayPaths::MusicPlayPaths(MusicController& controller, const PlaylistOrderStore& orders, Clock& clock,
                               Hooks hooks, QObject* parent)
    : QObject(parent), controller_(controller), orders_(orders), clock_(clock), hooks_(std::move(hooks))
{
}

MusicPlayPaths::~MusicPlayPaths() = default;

void MusicPlayPaths::log(const QString& message) const
{
    if (hooks_.musicLog) {
        hooks_.musicLog(message);
    }
}

QCoro::Task<bool> MusicPlayPaths::exists(QString persistentID)
{
    co_return co_await controller_.trackExistsAsync(std::move(persistentID));
}

void MusicPlayPaths::playTrack(const QString& persistentID, const Track& track)
{
    controller_.playTrack(persistentID, track.title, artistOf(track));
}

// --- Expected selection and pending selection ----------------------------

void MusicPlayPaths::registerExpectedNowPlaying(const Track& track, const QString& persistentIDOverride,
                                                const QString& reason, Generation generation)
{
    // A non-blank override wins over the track's own canonical ID. With neither, the ID stays
    // empty and the expectation rests on title and artist.
    const QString override = persistentIDOverride.trimmed();
    const QString pid =
        normalizedMusicTrackID(!override.isEmpty() ? override : canonicalTrackID(track).value_or(QString()));
    const QString title = track.title.trimmed();
    const QString artist = track.artist.trimmed();
    const QString artwork = track.artworkURL.trimmed();
    const std::optional<QString> artworkURL = artwork.isEmpty() ? std::nullopt : std::optional(artwork);
    log(QStringLiteral("expected nowPlaying key reason=%1 id=%2 title=%3 artist=%4 probe=pending")
            .arg(reason, quoted(pid), quoted(title), quoted(artist)));
    // Registered at once, without waiting for the probe below, so the expectation already stands
    // while the app is changing tracks.
    if (hooks_.registerExpected) {
        hooks_.registerExpected(pid, title, artist, artworkURL, reason);
    }
    if (pid.isEmpty()) {
        return;
    }
    // An ID the library does not know would hold the coordinator on a track
    // that never comes: then it matches by title and artist instead.
    detach([](QPointer<MusicPlayPaths> self, QString pid, QString title, QString artist,
              std::optional<QString> artworkURL, QString reason, Generation generation) -> QCoro::Task<> {
        // Everything arrives as a parameter because parameters are copied into the coroutine
        // frame, while captures would die with the temporary lambda. The pointer needs no check
        // before this first wait, since the task starts running at once on a live object.
        const bool known = co_await self->exists(pid);
        if (!self || !self->isCurrent(generation) || known) {
            co_return;
        }
        // Registering again with an empty ID replaces the first expectation; title, artist,
        // artwork and reason stay the same.
        self->log(QStringLiteral("expected nowPlaying key reason=%1 id=%2 probe=missing").arg(reason, quoted(pid)));
        if (self->hooks_.registerExpected) {
            self->hooks_.registerExpected(QString(), title, artist, artworkURL, reason);
        }
    }(this, pid, title, artist, artworkURL, reason, generation));
}

void MusicPlayPaths::armPendingSelection(const Track& track, const QString& persistentIDOverride,
                                         Clock::Duration window)
{
    // The ID is sought in three steps: the override, the canonical ID, then the track's plain ID.
    QString id = normalizedMusicTrackID(persistentIDOverride);
    if (id.isEmpty()) {
        id = normalizedMusicTrackID(canonicalTrackID(track).value_or(track.id));
    }
    // The window can only be lengthened here: anything shorter than kEnforcedGraceWindow is raised
    // to it.
    if (hooks_.setPendingSelection) {
        hooks_.setPendingSelection(id, std::max(window, MusicPlaylistSyncPolicy::kEnforcedGraceWindow));
    }
}

// --- One track ---------------------------------------------------------------

void MusicPlayPaths::play(const Track& track, bool registerExpected)
{
    // Raising the generation makes the waiting work of earlier plays stale, including their probes
    // and verifications.
    directPlay(track, registerExpected, ++generation_);
}

// Takes the caller's generation instead of raising it. The playlist paths fall back to this
// method, and a new number would end work that belongs to the same request, such as the probe of
// the expected ID.
void MusicPlayPaths::directPlay(const Track& track, bool registerExpected, Generation generation)
{
    log(QStringLiteral("play request title=%1 artist=%2 videoID=%3")
            .arg(quoted(track.title), quoted(track.artist), quoted(track.videoID)));
    if (registerExpected) {
        registerExpectedNowPlaying(track, QString(), QStringLiteral("direct-play"), generation);
    }
    detach(playDirect(track, generation));
}

// Tries three ways in order: a persistent ID in the library, a catalogue link opened by URL, and
// finally title and artist alone.
QCoro::Task<> MusicPlayPaths::playDirect(Track track, Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    const std::optional<LibraryTrack> found = co_await findLibraryTrack(track, generation);
    // Must come before the result is read: findLibraryTrack also answers nothing when the request
    // went stale, and that must not be taken for a track the library lacks.
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    if (found) {
        // Indexed by the number of the route, so the entries must keep the order in which Route
        // declares its values: direct, loaded playlist, library, cleaned title.
        static const QString kRouteLines[] = {
            QStringLiteral("play via direct persistentID "), QStringLiteral("play via loaded-playlist persistentID "),
            QStringLiteral("resolved library persistentID "), QStringLiteral("resolved cleaned-title persistentID ")};
        log(kRouteLines[static_cast<int>(found->route)] + found->id);
        playTrack(found->id, track);
        co_return;
    }
    if (hooks_.resolveCatalogueLink) {
        const std::optional<QString> link = co_await hooks_.resolveCatalogueLink(track.title, track.artist);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        // An empty link counts as no link and falls through to the title and artist play.
        if (link && !link->isEmpty()) {
            const QString url = appleMusicURL(*link);
            log(QStringLiteral("catalogue track: playing by URL url=") + url);
            controller_.openAndPlay(url);
            co_return;
        }
    }
    log(QStringLiteral("no Apple Music match found"));
    log(QStringLiteral("fallback play by title/artist"));
    // The empty ID leaves the controller only the title and artist to go by.
    playTrack(QString(), track);
}

QCoro::Task<std::optional<QString>> MusicPlayPaths::resolvePersistentIDForPlayback(Track track,
                                                                                   Generation generation)
{
    // Only the route is dropped. Nothing of this object is touched after the wait, so no check is
    // needed here; callers make their own.
    const std::optional<LibraryTrack> found = co_await findLibraryTrack(std::move(track), generation);
    co_return found ? std::optional(found->id) : std::nullopt;
}

// Goes through the sources in a fixed order and stops at the first hit: IDs the track itself
// carries, IDs from loaded playlists, a lookup by title and artist, and a lookup by the cleaned
// title. IDs from the first two are confirmed with exists(), while those from the lookup hook are
// taken as they come. An empty answer means either not found or stale.
QCoro::Task<std::optional<MusicPlayPaths::LibraryTrack>> MusicPlayPaths::findLibraryTrack(Track track,
                                                                                         Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    // The candidates are probed one at a time, so the first known one wins and the later ones are
    // never asked about.
    for (const QString& id : directPersistentIDCandidates(track)) {
        const bool known = co_await exists(id);
        if (!self || !isCurrent(generation)) {
            co_return std::nullopt;
        }
        if (known) {
            co_return LibraryTrack{Route::Direct, id};
        }
    }
    // The playlists are fetched from the hook only now, after the direct candidates have failed.
    // Without the hook the search runs over an empty list.
    const std::optional<QString> loaded =
        persistentIDFromPlaylists(track, hooks_.loadedPlaylists ? hooks_.loadedPlaylists() : QList<Playlist>());
    if (loaded && !loaded->isEmpty()) {
        const bool known = co_await exists(*loaded);
        if (!self || !isCurrent(generation)) {
            co_return std::nullopt;
        }
        if (known) {
            co_return LibraryTrack{Route::LoadedPlaylist, *loaded};
        }
    }
    // Both remaining steps need this hook, so without it the search ends here.
    if (!hooks_.resolvePersistentID) {
        co_return std::nullopt;
    }
    const std::optional<QString> resolved = co_await hooks_.resolvePersistentID(track.title, track.artist);
    if (!self || !isCurrent(generation)) {
        co_return std::nullopt;
    }
    if (resolved && !resolved->isEmpty()) {
        co_return LibraryTrack{Route::Library, *resolved};
    }
    // The second lookup changes only the title; the artist goes in as before.
    const std::optional<QString> cleaned = cleanedTitleForLookup(track.title);
    if (!cleaned) {
        co_return std::nullopt;
    }
    const std::optional<QString> byCleaned = co_await hooks_.resolvePersistentID(*cleaned, track.artist);
    if (!self || !isCurrent(generation) || !byCleaned || byCleaned->isEmpty()) {
        co_return std::nullopt;
    }
    co_return LibraryTrack{Route::CleanedTitle, *byCleaned};
}

// --- Inside a playlist --------------------------------------------------------

void MusicPlayPaths::play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex)
{
    const Generation generation = ++generation_;
    if (isTransientPlaylist(playlist.id)) {
        // Armed before the queue is resolved, since that can take several waits per item. At this
        // point only the track's own ID is known; playTransientTrack arms the selection again with
        // the resolved one.
        armPendingSelection(track, QString(), kTransientSelectionGraceWindow);
        detach(playTransientTrack(track, playlist, playlistIndex, generation));
        // Called without waiting for the queue, so the playlist becomes active even if the resolve
        // later fails and the track is played directly.
        if (hooks_.activateOn) {
            hooks_.activateOn(playlist, track);
        }
        return;
    }
    const QString pid = firstPersistentID(track);
    // Registered before the command goes out, so the expectation stands by the time the app
    // reports a new track.
    registerExpectedNowPlaying(track, QString(), QStringLiteral("playlist-track-") + playlist.id, generation);
    // The library has no playlist ID to pass on and goes through its own controller call.
    if (playlist.id == kLibraryID) {
        controller_.playLibraryTrack(pid, track.title, artistOf(track), playlistIndex);
    } else {
        controller_.playPlaylistTrack(playlist.id, pid, track.title, artistOf(track), playlistIndex);
    }
    if (hooks_.activateOn) {
        hooks_.activateOn(playlist, track);
    }
    // Runs detached, so this method returns as soon as the command is sent. No ID was resolved on
    // this path, hence the empty one.
    detach(verifyPlaylistSelectionAndFallback(track, playlist.id, QString(), kPlaylistInitialDelay, generation));
}

QCoro::Task<> MusicPlayPaths::playTransientTrack(Track track, Playlist playlist, std::optional<qsizetype> index,
                                                 Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    const std::optional<ResolvedTransientQueue> queue =
        co_await resolveTransientQueue(playlist, track, index, generation);
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    const QString reason = QStringLiteral("transient-playlist-track-") + playlist.id;
    // Nothing to queue: the track is played alone. The selection is armed afresh because resolving
    // may have used up part of the first window.
    if (!queue) {
        armPendingSelection(track, QString(), kTransientSelectionGraceWindow);
        registerExpectedNowPlaying(track, QString(), reason, generation);
        log(QStringLiteral("transient queue track resolution failed; fallback direct play playlist=") + playlist.id);
        // The expectation was registered just above with the playlist's reason; passing true would
        // register it again as a direct play.
        directPlay(track, false, generation);
        co_return;
    }
    // From here on the resolved target ID is used for the selection, the expectation, the queue
    // and the verification alike, so that all four speak of the same track.
    armPendingSelection(track, queue->targetPersistentID, kTransientSelectionGraceWindow);
    registerExpectedNowPlaying(track, queue->targetPersistentID, reason, generation);
    log(QStringLiteral("play transient queue track playlist=%1 startIndex=%2 count=%3")
            .arg(playlist.id)
            .arg(queue->startIndex)
            .arg(queue->ids.size()));
    controller_.playQueue(queue->ids, queue->startIndex, queue->targetPersistentID, kTransientQueueName);
    detach(verifyPlaylistSelectionAndFallback(track, playlist.id, queue->targetPersistentID,
                                              kTransientQueueInitialDelay, generation));
}

QCoro::Task<std::optional<ResolvedTransientQueue>>
MusicPlayPaths::resolveTransientQueue(Playlist playlist, Track preferred, std::optional<qsizetype> preferredIndex,
                                      Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    if (playlist.items.isEmpty()) {
        log(QStringLiteral("transient queue resolve failed reason=empty-playlist playlist=") + playlist.id);
        co_return std::nullopt;
    }
    // Runs parallel to playlist.items: an item that cannot be resolved leaves an empty entry
    // instead of being skipped. With three items of which the second fails, the list is ID,
    // nothing, ID, and position 2 still means the third item.
    QList<std::optional<QString>> ids;
    for (const Track& track : playlist.items) {
        // Items are resolved one after another, so a long playlist takes a while; a newer play
        // ends the loop at the next check.
        ids.append(co_await resolvePersistentIDForPlayback(track, generation));
        if (!self || !isCurrent(generation)) {
            co_return std::nullopt;
        }
    }
    QueueStart start = pickQueueStart(playlist.items, ids, preferred, preferredIndex);
    if (start.resolved.isEmpty()) {
        log(QStringLiteral("transient queue resolve failed reason=no-resolvable-ids playlist=%1 items=%2")
                .arg(playlist.id)
                .arg(playlist.items.size()));
        co_return std::nullopt;
    }
    // Some items resolved, but none was picked as the start. The preferred track is then looked up
    // on its own.
    if (!start.start) {
        const std::optional<QString> own = co_await resolvePersistentIDForPlayback(preferred, generation);
        if (!self || !isCurrent(generation)) {
            co_return std::nullopt;
        }
        // Without an ID for the wanted track the whole queue is given up, so that playback does
        // not begin on a different one. The callers then play the track directly.
        if (!own) {
            log(QStringLiteral("transient queue resolve failed reason=track-unresolvable playlist=%1 resolved=%2")
                    .arg(playlist.id)
                    .arg(start.resolved.size()));
            co_return std::nullopt;
        }
        start = recoverQueueStart(std::move(start.resolved), *own);
        log(QStringLiteral("transient queue start recovered via direct resolve playlist=%1 count=%2")
                .arg(playlist.id)
                .arg(start.resolved.size()));
    }
    // Resolved IDs are checked against the app once more, in a single call for the whole list, and
    // finishQueue combines the answer with the chosen start.
    const QStringList playable = co_await controller_.playablePersistentIDsAsync(start.resolved);
    if (!self || !isCurrent(generation)) {
        co_return std::nullopt;
    }
    co_return finishQueue(start.resolved, start.start.value_or(0), playable);
}

// --- A whole playlist ---------------------------------------------------------

void MusicPlayPaths::playPlaylist(const Playlist& playlist)
{
    detach(playWholePlaylist(playlist, ++generation_));
}

QCoro::Task<> MusicPlayPaths::playWholePlaylist(Playlist playlist, Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    // Remembered before any fetch, because it decides further down whether the playlist is
    // published.
    const bool hadTracks = !playlist.items.isEmpty();
    QList<Track> tracks = playlist.items;
    if (!hadTracks && hooks_.fetchTracks) {
        tracks = co_await hooks_.fetchTracks(playlist.id);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
    }
    Playlist copy = playlist;
    // With no track to name, the app is told to play the collection itself. No expectation is
    // registered and nothing is verified on this branch.
    if (tracks.isEmpty()) {
        if (playlist.id == kLibraryID) {
            controller_.runAppleScriptAsync(MusicPlayScripts::playLibraryFromStart());
        } else if (playlist.id == kFavoritesID || playlist.id == kOwnFavoritesID) {
            controller_.runAppleScriptAsync(MusicPlayScripts::playFavorites());
        } else {
            controller_.playPlaylist(playlist.id);
        }
    } else {
        copy.items = tracks;
        // Milliseconds become seconds: 1500 gives 1.5.
        copy.fetchedAt = static_cast<double>(clock_.nowMs()) / 1000.0;
        const Track first = tracks.first();
        const QString reason = QStringLiteral("playlist-start-") + playlist.id;
        if (isTransientPlaylist(playlist.id)) {
            // The copy is resolved, not the argument: after a fetch the argument still has no
            // items, and an empty playlist fails at once.
            const std::optional<ResolvedTransientQueue> queue =
                co_await resolveTransientQueue(copy, first, std::nullopt, generation);
            if (!self || !isCurrent(generation)) {
                co_return;
            }
            if (queue) {
                registerExpectedNowPlaying(first, queue->targetPersistentID, reason, generation);
                log(QStringLiteral("play transient queue playlist=%1 startIndex=%2 count=%3")
                        .arg(playlist.id)
                        .arg(queue->startIndex)
                        .arg(queue->ids.size()));
                controller_.playQueue(queue->ids, queue->startIndex, queue->targetPersistentID, kTransientQueueName);
                detach(verifyPlaylistSelectionAndFallback(first, playlist.id, queue->targetPersistentID,
                                                          kTransientQueueInitialDelay, generation));
            } else {
                registerExpectedNowPlaying(first, QString(), reason, generation);
                log(QStringLiteral("transient queue resolution failed; fallback direct play playlist=") +
                    playlist.id);
                // False again because the expectation was registered two steps earlier.
                directPlay(first, false, generation);
            }
        } else {
            registerExpectedNowPlaying(first, QString(), reason, generation);
            if (playlist.id == kLibraryID) {
                controller_.playLibraryTrack(firstPersistentID(first), first.title, artistOf(first), std::nullopt);
            } else {
                controller_.playPlaylistTrack(playlist.id, firstPersistentID(first), first.title, artistOf(first),
                                              std::nullopt);
            }
            detach(verifyPlaylistSelectionAndFallback(first, playlist.id, QString(), kPlaylistInitialDelay,
                                                      generation));
        }
        // Only tracks fetched here are published; a playlist that arrived with its items is left
        // as it is. The library and kFavoritesID keep the fetched order, others go through the
        // stored one, where "p1" is looked up as "music:p1".
        if (!hadTracks && hooks_.replacePublishedPlaylist) {
            const bool builtIn = playlist.id == kLibraryID || playlist.id == kFavoritesID;
            hooks_.replacePublishedPlaylist(builtIn ? copy
                                                    : orders_.apply(copy, QStringLiteral("music:") + playlist.id));
        }
    }
    // Reached whether the app, a queue or a fallback started the music, but not by a play that
    // went stale, which has returned before this. Index 0 matches the first track started above.
    if (hooks_.activateAt) {
        hooks_.activateAt(copy, 0);
    }
}

// --- Verification ------------------------------------------------------------

QCoro::Task<bool> MusicPlayPaths::isNowPlaying(Track track, QString expectedPersistentID)
{
    // No reading counts as not playing.
    const std::optional<MusicNowPlaying> reading = co_await controller_.readNowPlayingOnce();
    co_return reading && readingIsTrack(*reading, track, expectedPersistentID);
}

// Gives the app several chances to switch, and only then plays the track by itself. The fallback
// is not verified in turn, so it cannot loop.
QCoro::Task<> MusicPlayPaths::verifyPlaylistSelectionAndFallback(Track track, QString playlistID,
                                                                 QString expectedPersistentID,
                                                                 Clock::Duration initialDelay, Generation generation)
{
    QPointer<MusicPlayPaths> self(this);
    Clock& clock = clock_;
    const QString expected = MusicPlayPathsPolicy::expectedPersistentID(track, expectedPersistentID);
    const bool transient = isTransientPlaylist(playlistID);
    // Each round sleeps first and then takes one reading. The first match ends the work, so the
    // fallback below is reached only when every round has failed.
    for (const Clock::Duration delay : verificationSchedule(transient, initialDelay)) {
        co_await clock.sleep(delay);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        // This wait can be overtaken just like the sleep, so the check is repeated before the
        // reading is believed; otherwise a newer play could be undone by the fallback.
        const bool playing = co_await isNowPlaying(track, expected);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        if (playing) {
            co_return;
        }
    }
    log(QStringLiteral("playlist track play did not switch Music app track; fallback to direct play playlist=%1 "
                       "title=%2")
            .arg(playlistID, quoted(track.title)));
    // The window armed when the play began may have run out during the rounds, so it starts anew.
    if (transient) {
        armPendingSelection(track, expected, kTransientSelectionGraceWindow);
    }
    registerExpectedNowPlaying(track, expected, QStringLiteral("playlist-fallback-") + playlistID, generation);
    // A known ID is played straight away. Without one, the title and artist are looked up first,
    // and only if that fails does the full direct search run, including the catalogue link.
    if (!expected.isEmpty()) {
        playTrack(expected, track);
        co_return;
    }
    if (hooks_.resolvePersistentID) {
        const std::optional<QString> resolved = co_await hooks_.resolvePersistentID(track.title, track.artist);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        if (resolved && !resolved->isEmpty()) {
            playTrack(*resolved, track);
            co_return;
        }
    }
    directPlay(track, false, generation);
}

} // namespace larkspin
