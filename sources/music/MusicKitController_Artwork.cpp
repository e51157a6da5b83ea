/*
 * Finds a cover image address and a Music link for a title, trying narrower routes before wider
 * ones: the named album, then the resolved song, then a fresh song search. Both song routes end in
 * artworkOfSong, which itself turns back to albumArtwork before using the song's own picture. A
 * helper that finds nothing returns no value, and fetchArtwork takes that as the cue for its next
 * route. Each wait that is followed by more work on the controller is followed first by a check
 * that it still exists.
 */
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicKitMatchPolicy.h"

#include "titles/TitleCleaner.h"
#include "sources/music/MusicKitPlaybackEngine.h"

#include <QPointer>

namespace larkspin {

namespace {

// The artwork's address for a square of `size` pixels.
std::optional<QString> squareArtworkText(const std::optional<MusicArtwork>& artwork, int size)
{
    // Missing artwork and artwork that yields no address look the same to callers, which then fall
    // back or give up.
    if (!artwork) {
        return std::nullopt;
    }
    const std::optional<QUrl> url = artwork->url(size, size);
    if (!url) {
        return std::nullopt;
    }
    return url->toString(QUrl::FullyEncoded);
}

} // namespace

// With an album given and nothing cached, one call can make six catalogue requests: the album
// search, the search in resolveSongID, the fetch by identifier, the album search for that song,
// the 15-song search and the album search for its match.
QCoro::Task<std::optional<MusicKitController::ArtworkLink>>
MusicKitController::fetchArtwork(QString title, std::optional<QString> artist, std::optional<QString> album, int size)
{
    const QString cleaned = TitleCleaner::clean(title);
    // Stops before ensureAuthorized, so a title that cleans down to nothing never brings up the
    // access prompt.
    if (cleaned.isEmpty()) {
        co_return std::nullopt;
    }
    const QPointer<MusicKitController> self(this);
    const bool authorized = co_await ensureAuthorized();
    if (!self || !authorized) {
        co_return std::nullopt;
    }
    // The album goes in as given because albumArtwork cleans it itself.
    if (album && !album->isEmpty()) {
        std::optional<ArtworkLink> found = co_await albumArtwork(*album, artist, size);
        if (!self) {
            co_return std::nullopt;
        }
        if (found) {
            co_return found;
        }
    }
    // The cleaned title is also what the cache key is made from, so differently decorated titles
    // that clean to the same text share one entry.
    const std::optional<QString> songID = co_await resolveSongID(cleaned, artist);
    if (!self) {
        co_return std::nullopt;
    }
    if (songID) {
        std::optional<ArtworkLink> found = co_await artworkForSongID(*songID, size);
        if (!self) {
            co_return std::nullopt;
        }
        if (found) {
            co_return found;
        }
    }
    // Also when the known song gave no artwork: a fresh search may find
    // another release of it that has some.
    const MusicResult<QList<MusicSong>> songs =
        co_await services_.catalog.searchCatalogSongs(MusicKitMatchPolicy::searchQuery(cleaned, artist), 15);
    if (!self) {
        co_return std::nullopt;
    }
    if (!songs) {
        noteCatalogueFailure(songs.error(), QStringLiteral("MusicKit artwork search error: "));
        co_return std::nullopt;
    }
    // The search asked for 15 songs where resolveSongID asks for 10, so a match may appear here
    // that it did not see. This match is not written to the cache.
    const std::optional<MusicSong> song = MusicKitMatchPolicy::bestMatch(*songs, cleaned, artist);
    if (!song) {
        co_return std::nullopt;
    }
    co_return co_await artworkOfSong(*song, size);
}

QCoro::Task<std::optional<MusicKitController::ArtworkLink>>
MusicKitController::albumArtwork(QString title, std::optional<QString> artist, int size)
{
    const QString cleaned = TitleCleaner::clean(title);
    if (cleaned.isEmpty()) {
        co_return std::nullopt;
    }
    const QPointer<MusicKitController> self(this);
    const MusicResult<QList<MusicAlbum>> albums =
        co_await services_.catalog.searchCatalogAlbums(MusicKitMatchPolicy::albumSearchQuery(cleaned, artist), 10);
    if (!self) {
        co_return std::nullopt;
    }
    if (!albums) {
        // Besides logging, this may set the developer-token flag. fetchArtwork still goes on to
        // its song routes afterwards.
        noteCatalogueFailure(albums.error(), QStringLiteral("MusicKit album artwork search error: "));
        co_return std::nullopt;
    }
    const std::optional<MusicAlbum> best = MusicKitMatchPolicy::bestMatch(*albums, cleaned, artist);
    if (!best) {
        co_return std::nullopt;
    }
    // A matching album without a usable picture counts as not found, which lets the caller try the
    // song instead.
    const std::optional<QString> url = squareArtworkText(best->artwork, size);
    if (!url) {
        co_return std::nullopt;
    }
    co_return ArtworkLink{*url, MusicKitPlaybackEngine::appleDeepLink(best->url)};
}

QCoro::Task<std::optional<MusicKitController::ArtworkLink>> MusicKitController::artworkForSongID(QString id, int size)
{
    const QPointer<MusicKitController> self(this);
    const MusicResult<QList<MusicSong>> songs = co_await services_.catalog.catalogSongs({id});
    if (!self) {
        co_return std::nullopt;
    }
    if (!songs) {
        noteCatalogueFailure(songs.error(), QStringLiteral("MusicKit artwork fetch error: "));
        co_return std::nullopt;
    }
    // An unknown identifier can come back as an empty list without an error, and front() needs at
    // least one song.
    if (songs->isEmpty()) {
        co_return std::nullopt;
    }
    co_return co_await artworkOfSong(songs->front(), size);
}

QCoro::Task<std::optional<MusicKitController::ArtworkLink>> MusicKitController::artworkOfSong(MusicSong song, int size)
{
    // The album's cover is the one the user knows; a song's own artwork can
    // be a single's.
    if (song.albumTitle && !song.albumTitle->isEmpty()) {
        const QPointer<MusicKitController> self(this);
        // Searches with the catalogue's own artist name, not the one the caller of fetchArtwork
        // supplied.
        std::optional<ArtworkLink> found = co_await albumArtwork(*song.albumTitle, song.artistName, size);
        if (!self) {
            co_return std::nullopt;
        }
        if (found) {
            co_return found;
        }
    }
    // Reached when the song names no album or the album gave no picture; the link then leads to
    // the song, not to an album.
    const std::optional<QString> url = squareArtworkText(song.artwork, size);
    if (!url) {
        co_return std::nullopt;
    }
    co_return ArtworkLink{*url, MusicKitPlaybackEngine::appleDeepLink(song.url)};
}

} // namespace larkspin
