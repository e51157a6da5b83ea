/*
 * Shows the Subsonic server's artists, or one artist's albums, as keyed rows and opens the level
 * behind a clicked row. The level and its contents live in the store's library; refresh() copies
 * them into the row model, and a click is traced back to the library through the row's key.
 * Opening runs as a task in a single slot, which reset() cancels. Each entry point copes with
 * there being no store.
 */
#include "ui/librarypage/SubsonicBrowsePane.h"

#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageRows.h"

namespace larkspin {

namespace R = LibraryPageRows;

SubsonicBrowsePane::SubsonicBrowsePane(LibraryPageModel& page)
    : page_(page)
    , rows_(R::roles())
{
}

// Asked of the page at each use rather than kept, and null when the page has no Subsonic store, so
// callers must check it.
SubsonicStore* SubsonicBrowsePane::store() const
{
    return page_.services().subsonic;
}

void SubsonicBrowsePane::reset()
{
    // Only the task is cancelled; the rows stay as the last refresh() left them.
    task_.cancel();
}

bool SubsonicBrowsePane::loading() const
{
    return store() && store()->library().browseLoading();
}

QString SubsonicBrowsePane::emptyText() const
{
    // No text while loading, since an empty list then means only that the answer has not come.
    if (!store() || store()->library().browseLoading()) {
        return {};
    }
    // The flag passed below picks the wording: false for an empty artist list, true for an empty
    // album list. Levels of another kind have no text.
    const auto& level = store()->library().browseLevel();
    if (level.kind == SubsonicLibrary::BrowseLevel::Kind::artists && store()->library().browseArtists().isEmpty()) {
        return LibraryListPolicy::browseEmptyText(false);
    }
    if (level.kind == SubsonicLibrary::BrowseLevel::Kind::albums && store()->library().browseAlbums().isEmpty()) {
        return LibraryListPolicy::browseEmptyText(true);
    }
    return {};
}

void SubsonicBrowsePane::refresh()
{
    // The whole list is built first and set once. Without a store, or at a level that is neither
    // artists nor albums, it stays empty and so clears the rows.
    QList<KeyedListModel::Row> out;
    if (store()) {
        const auto& level = store()->library().browseLevel();
        if (level.kind == SubsonicLibrary::BrowseLevel::Kind::artists) {
            for (const SubsonicArtistSummary& a : store()->library().browseArtists()) {
                // The key is the kind's prefix plus the server's id. rowClicked() relies on this
                // form, and the prefix keeps an artist and an album with the same id apart.
                KeyedListModel::Row row = R::emptyRow(QStringLiteral("artist-") + a.id, QStringLiteral("artist"));
                row[R::rTitle] = LibraryListPolicy::artistTitle(a.name);
                row[R::rTileSymbol] = QStringLiteral("music.mic");
                out.append(row);
            }
        } else if (level.kind == SubsonicLibrary::BrowseLevel::Kind::albums) {
            for (const SubsonicAlbumSummary& a : store()->library().browseAlbums()) {
                KeyedListModel::Row row = R::emptyRow(QStringLiteral("album-") + a.id, QStringLiteral("album"));
                row[R::rTitle] = LibraryListPolicy::albumTitle(a.name, a.title);
                row[R::rTileSymbol] = QStringLiteral("square.stack");
                out.append(row);
            }
        }
    }
    rows_.setRows(std::move(out));
}

void SubsonicBrowsePane::openArtists()
{
    // The task holds the bare store pointer, so the store must outlive it.
    if (SubsonicStore* subsonic = store()) {
        task_.replace([subsonic](std::stop_token) { return subsonic->library().openArtists(); });
    }
}

void SubsonicBrowsePane::rowClicked(const QString& key)
{
    SubsonicStore* subsonic = store();
    if (!subsonic) {
        return;
    }
    if (key.startsWith(QLatin1String("artist-"))) {
        // The prefix is 7 characters long, so artist-42 gives 42; album- below is 6. Changing a
        // prefix in refresh() means changing these numbers too.
        const QString id = key.mid(7);
        // The id is looked up in the present list to get its name. A key that is no longer listed
        // opens nothing.
        for (const SubsonicArtistSummary& a : subsonic->library().browseArtists()) {
            if (a.id == id) {
                const QString name = LibraryListPolicy::artistTitle(a.name);
                // The id and name are captured by value because the task can outlast this loop and
                // its reference to the list entry.
                task_.replace([subsonic, id, name](std::stop_token) { return subsonic->library().openArtist(id, name); });
                return;
            }
        }
    } else if (key.startsWith(QLatin1String("album-"))) {
        const QString id = key.mid(6);
        for (const SubsonicAlbumSummary& a : subsonic->library().browseAlbums()) {
            if (a.id == id) {
                // The opened level gets its title from a different rule than the row, which uses
                // albumTitle().
                const QString title = LibraryListPolicy::albumOpenTitle(a.name, a.title);
                task_.replace([subsonic, id, title](std::stop_token) { return subsonic->library().openAlbum(id, title); });
                return;
            }
        }
    }
}

} // namespace larkspin
