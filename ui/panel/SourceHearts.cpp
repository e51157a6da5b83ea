#include "ui/panel/SourceHearts.h"

#include "library/FavoritesStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"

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
        .read = [&favorites, source, reference](const PlayerState& shown) {
            const std::optional<QString> id = reference(shown);
            return HeartReading{.isFavorite = id && favorites.isFavorite(*id, source), .identified = id.has_value()};
        },
        .toggle = [&favorites, source, current](const PlayerState& shown, bool) {
            favorites.toggleFavorite(shown, current ? current() : std::nullopt, source);
        },
        .follow = {},
    };
}

std::optional<QString> youtubeMatch(FavoritesStore& favorites, const PlayerState& shown)
{
    return favorites.youtubeFavoriteMatchID(P::videoReference(shown), shown.track, shown.artist);
}

} // namespace

SourceHeart youtube(FavoritesStore& favorites)
{
    return {
        .read = [&favorites](const PlayerState& shown) {
            const std::optional<QString> id = P::videoReference(shown);
            const std::optional<QString> match = youtubeMatch(favorites, shown);
            return HeartReading{
                .isFavorite = match.has_value() || (id && favorites.isFavorite(*id, PlaybackSource::youtube)),
                // A title alone is enough: the click finds the video when it comes.
                .identified = id || match || !shown.track.trimmed().isEmpty(),
                .pending = shown.pending,
            };
        },
        .toggle = [&favorites](const PlayerState& shown, bool) {
            if (const std::optional<QString> match = youtubeMatch(favorites, shown)) {
                favorites.removeFavorite(*match);
            } else {
                favorites.toggleFavorite(shown, std::nullopt, PlaybackSource::youtube);
            }
        },
        .follow = {},
    };
}

SourceHeart music(FavoritesStore& favorites)
{
    return {
        .read = [&favorites](const PlayerState& shown) {
            const std::optional<QString> id = P::musicReference(shown);
            // The Music app's loved flag is not readable here; the store decides.
            return HeartReading{
                .isFavorite = id && !shown.track.isEmpty() && favorites.isMusicFavorite(id, shown.track, shown.artist),
                .identified = id.has_value(),
            };
        },
        .toggle = [&favorites](const PlayerState& shown, bool isFavorite) {
            favorites.setMusicFavorite(shown, std::nullopt, !isFavorite);
        },
        .follow = {},
    };
}

SourceHeart spotify(FavoritesStore& favorites)
{
    return byReference(favorites, PlaybackSource::spotify, P::spotifyReference, {});
}

SourceHeart localFiles(FavoritesStore& favorites, LocalFilesStore& store)
{
    const auto current = [&store] { return store.currentTrackForUI(); };
    SourceHeart heart = byReference(
        favorites, PlaybackSource::localFiles,
        [current](const PlayerState&) { return P::trackReference(PlaybackSource::localFiles, current()); }, current);
    heart.follow = [&store](QObject* context, std::function<void()> changed) {
        QObject::connect(&store, &LocalFilesStore::activeTrackIdChanged, context, std::move(changed));
    };
    return heart;
}

SourceHeart subsonic(SubsonicStore& store)
{
    return {
        .read = [&store](const PlayerState&) {
            const std::optional<Track> current = store.currentTrackForUI();
            return HeartReading{
                .isFavorite = current && store.library().isStarred(current->id),
                .identified = P::trackReference(PlaybackSource::subsonic, current).has_value(),
            };
        },
        .toggle = [&store](const PlayerState&, bool isFavorite) {
            if (const std::optional<Track> current = store.currentTrackForUI()) {
                store.library().setStarred(*current, !isFavorite);
            }
        },
        .follow = [&store](QObject* context, std::function<void()> changed) {
            QObject::connect(&store, &SubsonicStore::activeIdsChanged, context, changed);
            QObject::connect(&store.library(), &SubsonicLibrary::libraryChanged, context, std::move(changed));
        },
    };
}

} // namespace larkspin::SourceHearts
