/*
 * Builds one SourceHeart per source, a set of functions over that source's stores: read answers
 * the heart's state, toggle applies a click, follow ties store signals to a callback and reask has
 * a store fetch the state again. The functions hold the stores by reference or pointer and query
 * them at each call, so a heart made once stays current. The flag given to toggle is the state
 * before the click; some sources write its opposite, others ignore it and let the store flip its
 * own entry. follow and reask stay empty where a source has no use for them.
 */
#include "ui/panel/SourceHearts.h"

#include "core/Normalizer.h"
#include "library/FavoritesStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/panel/MusicLovedCache.h"

namespace larkspin::SourceHearts {

namespace P = FavoriteHeartPolicy;

namespace {

// A heart kept in the favourites list under the reference the source names
// the playing song by; the store's current track fills in what the display
// state lacks.
SourceHeart byReference(FavoritesStore& favorites, PlaybackSource source,
                        std::function<std::optional<QString>(const PlayerState&)> reference,
                        std::function<std::optional<Track>()> current)
{
    return {
        .read = [&favorites, source, reference](const HeartSong& song) {
            const std::optional<QString> id = reference(song.shown);
            // Without a reference the store is not asked, and the heart reads as empty and
            // unidentified.
            return HeartReading{.isFavorite = id && favorites.isFavorite(*id, source), .identified = id.has_value()};
        },
        .toggle = [&favorites, source, current](const HeartSong& song, bool) {
            // The current track is looked up at the click, not when the heart is made. A source
            // may pass no lookup, as Spotify does; the display state then goes to the store alone.
            favorites.toggleFavorite(song.shown, current ? current() : std::nullopt, source);
        },
        .follow = {},
        .reask = {},
    };
}

// Used by both read and toggle, so that a click removes the very entry that filled the heart.
std::optional<QString> youtubeMatch(FavoritesStore& favorites, const HeartSong& song)
{
    return favorites.youtubeFavoriteMatchID(P::videoReference(song.shown, song.active), song.shown.track,
                                            song.shown.artist);
}

bool isSyncing(const SpotifyLibraryStore* library)
{
    return library && library->connectionKind() == SpotifyLibraryStore::ConnectionKind::connected;
}

} // namespace

SourceHeart youtube(FavoritesStore& favorites)
{
    return {
        .read = [&favorites](const HeartSong& song) {
            const std::optional<QString> id = P::videoReference(song.shown, song.active);
            const std::optional<QString> match = youtubeMatch(favorites, song);
            return HeartReading{
                .isFavorite = match.has_value() || (id && favorites.isFavorite(*id, PlaybackSource::youtube)),
                // A title alone is enough: the click finds the video when it comes.
                .identified = id || match || !song.shown.track.trimmed().isEmpty(),
                .pending = song.shown.pending,
            };
        },
        .toggle = [&favorites](const HeartSong& song, bool) {
            // The match may be another upload of the song: with upload A in the favourites and B
            // playing, it is A's entry that has to go. Toggling by the playing video would not
            // name that entry, so toggleFavorite() is left for songs without a match.
            if (const std::optional<QString> match = youtubeMatch(favorites, song)) {
                favorites.removeFavorite(*match);
            } else {
                favorites.toggleFavorite(song.shown, song.active, PlaybackSource::youtube);
            }
        },
        .follow = {},
        .reask = {},
    };
}

SourceHeart music(FavoritesStore& favorites, MusicLovedCache& loved)
{
    return {
        .read = [&favorites, &loved](const HeartSong& song) {
            const std::optional<QString> id = P::musicReference(song.shown, song.active);
            // An empty title is never looked up, so a missing song cannot match by its texts.
            const bool inFavorites = !song.shown.track.isEmpty()
                && favorites.isMusicFavorite(id, song.shown.track, song.shown.artist);
            // Either the favourites or the app's loved mark fills the heart, but only with a
            // reference. A loved state not known yet counts as not loved.
            return HeartReading{
                .isFavorite = id && (inFavorites || loved.loved().value_or(false)),
                .identified = id.has_value(),
            };
        },
        .toggle = [&favorites, &loved](const HeartSong& song, bool isFavorite) {
            // The new state is written outright to both places instead of being toggled. If only
            // the loved mark fills the heart, a toggle would add the song to the favourites just
            // when the click meant to clear it.
            favorites.setMusicFavorite(song.shown, song.active, !isFavorite);
            loved.write(Normalizer::extractMusicID(song.shown.url), !isFavorite);
        },
        .follow = [&loved](QObject* context, std::function<void()> changed) {
            QObject::connect(&loved, &MusicLovedCache::changed, context, std::move(changed));
        },
        .reask = [&loved](const PlayerState& shown, bool selected) {
            // The cache is called even when the source is not selected, then with no ID rather
            // than the shown song's.
            loved.refresh(selected ? Normalizer::extractMusicID(shown.url) : std::nullopt);
        },
    };
}

SourceHeart spotify(FavoritesStore& favorites, SpotifyLibraryStore* library)
{
    // Built first because it serves twice: as the whole heart when there is no library, and as the
    // fallback copied into the functions below.
    SourceHeart inFavorites = byReference(favorites, PlaybackSource::spotify, P::spotifyReference, {});
    if (!library) {
        return inFavorites;
    }
    return {
        .read = [library, inFavorites](const HeartSong& song) {
            // The connection is tested at each call, so the heart moves between the library and
            // the favourites as the account connects or disconnects, without being made again.
            if (!isSyncing(library)) {
                return inFavorites.read(song);
            }
            const std::optional<QString> uri = P::spotifyReference(song.shown);
            // A track missing from the saved states reads as not saved; the savedStateChanged
            // signal followed below brings the correction.
            return HeartReading{
                .isFavorite = uri && library->savedState().value(*uri, false),
                .identified = uri.has_value(),
                .syncsToSpotify = true,
            };
        },
        .toggle = [library, inFavorites](const HeartSong& song, bool isFavorite) {
            if (!isSyncing(library)) {
                inFavorites.toggle(song, isFavorite);
            } else if (const std::optional<QString> uri = P::spotifyReference(song.shown)) {
                library->toggleSaved(*uri, song.shown.track, song.shown.artist, song.shown.artURL);
            }
        },
        .follow = [library](QObject* context, std::function<void()> changed) {
            // The callback is copied into the first connection and moved only into the last;
            // moving it earlier would leave the second with an empty function. A connection change
            // counts as well, since it switches which list read() consults.
            QObject::connect(library, &SpotifyLibraryStore::connectionChanged, context, changed);
            QObject::connect(library, &SpotifyLibraryStore::savedStateChanged, context, std::move(changed));
        },
        .reask = [library](const PlayerState& shown, bool selected) {
            if (selected && isSyncing(library)) {
                library->refreshSavedState(shown.url);
            }
        },
    };
}

SourceHeart localFiles(FavoritesStore& favorites, LocalFilesStore& store)
{
    // Serves as both the reference and the track for a toggle, so the heart goes by the player's
    // own track and the reading ignores the display state.
    const auto current = [&store] { return store.player().currentTrackForUI(); };
    SourceHeart heart = byReference(
        favorites, PlaybackSource::localFiles,
        [current](const PlayerState&) { return P::trackReference(PlaybackSource::localFiles, current()); }, current);
    // byReference() leaves follow empty, so the player's signal is added here; without it a track
    // change in the player would not reach the heart by this route.
    heart.follow = [&store](QObject* context, std::function<void()> changed) {
        QObject::connect(&store.player(), &InAppPlayerStore::activeIdsChanged, context, std::move(changed));
    };
    return heart;
}

SourceHeart subsonic(SubsonicStore& store)
{
    return {
        .read = [&store](const HeartSong&) {
            // The song passed in is not used: the player's current track decides, and without one
            // the heart is neither filled nor identified. A click then does nothing either.
            const std::optional<Track> current = store.player().currentTrackForUI();
            return HeartReading{
                .isFavorite = current && store.library().isStarred(current->id),
                .identified = P::trackReference(PlaybackSource::subsonic, current).has_value(),
            };
        },
        .toggle = [&store](const HeartSong&, bool isFavorite) {
            if (const std::optional<Track> current = store.player().currentTrackForUI()) {
                store.library().setStarred(*current, !isFavorite);
            }
        },
        .follow = [&store](QObject* context, std::function<void()> changed) {
            // Two sources of change: the player moving to another track, and the library's stars
            // changing under the same one. The callback is copied first and moved last.
            QObject::connect(&store.player(), &InAppPlayerStore::activeIdsChanged, context, changed);
            QObject::connect(&store.library(), &SubsonicLibrary::libraryChanged, context, std::move(changed));
        },
        .reask = {},
    };
}

} // namespace larkspin::SourceHearts
