// Feeds arbitrary bytes to the readers of the library's own files: the
// favourites, the recent history, the playlist orders and the cached YouTube
// lists, and runs what a load does with what they read. They must answer a
// value or nothing and never crash or hang.
#include "library/FavoritesPolicy.h"
#include "library/LibraryStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/RecentHistoryPolicy.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace larkspin;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto alive = [](const QString&) { return false; };

    const QList<Playlist> cached = LibraryStore::decodePlaylists(bytes, 0.0);
    for (const Playlist& list : cached) {
        (void)LibraryStore::fileNameFor(list.id);
        (void)LibraryStore::encode(list);
    }
    if (auto favourites = FavoritesPolicy::decode(bytes)) {
        const QList<FavoriteTrack> items = FavoritesPolicy::dedupe(
            FavoritesPolicy::repairTitles(FavoritesPolicy::normalizeEntries(favourites->elements, alive), cached),
            alive);
        (void)FavoritesPolicy::encode(items);
        (void)FavoritesPolicy::playlist(items, PlaybackSource::youtube, 0.0, alive);
        (void)FavoritesPolicy::youtubeMatchID(items, QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("Song"), {});
    }
    if (auto recents = RecentHistoryPolicy::decode(bytes)) {
        (void)RecentHistoryPolicy::encode(RecentHistoryPolicy::cleanedOnLoad(recents->elements, alive));
    }
    if (auto orders = PlaylistOrderPolicy::decode(bytes)) {
        for (const Playlist& list : cached) {
            (void)PlaylistOrderPolicy::apply(list, orders->value(list.id));
        }
        (void)PlaylistOrderPolicy::encode(*orders);
    }
    return 0;
}
