/*
 * Keeps the constant facts about the playback sources in a table built at compile time and looks
 * them up by enum value. A field that a row does not name keeps its default, so emptyQueue is
 * noQueue in the rows other than spotify. The static_assert ties the row order to the enum,
 * because profileOf indexes without searching.
 */
#include "core/SourceProfile.h"

#include <array>

namespace larkspin {

namespace {

// In the enum's declaration order, which profileOf relies on.
constexpr std::array<SourceProfile, 5> kProfiles = {{
    {
        .source = PlaybackSource::youtube,
        .caseName = QLatin1String("youtube"),
        .favoritesListId = QLatin1String("favorites-local"),
        .ownsUnclaimedFavorites = true,
        .playlistMode = true,
        .upNextOverPlaylist = true,
    },
    {
        .source = PlaybackSource::music,
        .caseName = QLatin1String("music"),
        .favoritePrefix = QLatin1String("music:"),
        .favoritesListId = QLatin1String("favorites-music"),
        .playlistMode = true,
        .tracksByPersistentID = true,
    },
    {
        .source = PlaybackSource::subsonic,
        .playsInApp = true,
        .caseName = QLatin1String("subsonic"),
        .hearts = FavoriteHearts::onServer,
        .favoritePrefix = QLatin1String("subsonic:"),
        .formerFavoriteName = QLatin1String("navidrome"),
    },
    {
        .source = PlaybackSource::spotify,
        .emptyQueue = QueueLimitation::spotifyOwnsQueue,
        .caseName = QLatin1String("spotify"),
        .hearts = FavoriteHearts::byReference,
        .favoritePrefix = QLatin1String("spotify:"),
        .favoritesListId = QLatin1String("favorites-spotify"),
        .playlistsInPanel = false,
    },
    {
        .source = PlaybackSource::localFiles,
        .playsInApp = true,
        .caseName = QLatin1String("localFiles"),
        .hearts = FavoriteHearts::byReference,
        .favoritePrefix = QLatin1String("localfile:"),
        .favoritesListId = QLatin1String("localfiles-favorites"),
    },
}};

// Evaluated at compile time by the static_assert below. Swapping two rows stops the build, and so
// does dropping the last one: the element left empty would have source 0 where 4 is expected.
constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 0; i < kProfiles.size(); ++i) {
        if (static_cast<std::size_t>(kProfiles[i].source) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inDeclarationOrder(), "one profile per source, in the enum's order");

} // namespace

// source must be an enumerator with a row, as the index is not checked. The reference stays valid
// for the whole run.
const SourceProfile& profileOf(PlaybackSource source)
{
    return kProfiles[static_cast<std::size_t>(source)];
}

} // namespace larkspin
