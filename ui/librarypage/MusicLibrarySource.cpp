/*
 * Serves the Music source to the library page through MusicLibraryAccess. Lists are read from it
 * on demand, with the Favourites list merged with the app's own favourites. Playing goes either
 * straight to a track in a playlist or through a custom playlist set first. Search and
 * search-result playback are coroutines that check their stop token after each wait, before they
 * report anything.
 */
#include "ui/librarypage/MusicLibrarySource.h"

#include "library/FavoritesStore.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"

namespace larkspin {

namespace P = LibraryPagePolicy;

namespace {

// A list with a title and no tracks, stamped with the current time, to stand for a system list
// that Music has not delivered yet.
Playlist placeholder(const QString& id, const QString& title, double now)
{
    Playlist p;
    p.id = id;
    p.title = title;
    p.fetchedAt = now;
    return p;
}

} // namespace

MusicLibrarySource::MusicLibrarySource(MusicLibraryAccess& music, Context context)
    : LibrarySource(PlaybackSource::music, std::move(context))
    , music_(music)
{
}

QList<Playlist> MusicLibrarySource::playlists() const
{
    return music_.playlists();
}

Playlist MusicLibrarySource::listedFavourites() const
{
    // The dereference needs an answer for this id. listedPlaylists() gives one whenever it is
    // asked for the id, if need be from a placeholder.
    return *playlist(QString::fromLatin1(P::musicAppFavoritesID));
}

// Starts from the base class's answer, then puts in its own entry for each of the two system lists
// that was asked for. insert() replaces an entry the base class may have made under the same id.
QHash<QString, Playlist> MusicLibrarySource::listedPlaylists(const QStringList& ids) const
{
    QHash<QString, Playlist> out = LibrarySource::listedPlaylists(ids);
    const QString favouritesID = QString::fromLatin1(P::musicAppFavoritesID);
    const QString libraryID = QString::fromLatin1(P::musicLibraryID);
    const bool wantsFavourites = ids.contains(favouritesID);
    const bool wantsLibrary = ids.contains(libraryID);
    if (!wantsFavourites && !wantsLibrary) {
        return out;
    }
    // The Music app's own lists of these ids, or placeholders until it has them.
    Playlist system = placeholder(favouritesID, QStringLiteral("Favourites"), nowSeconds());
    Playlist library = placeholder(libraryID, QStringLiteral("Library"), nowSeconds());
    // The flags make the first list with an id win; a later duplicate is passed over.
    bool systemFound = false;
    bool libraryFound = false;
    const QList<Playlist> lists = music_.playlists();
    for (const Playlist& p : lists) {
        if (!systemFound && p.id == favouritesID) {
            system = p;
            systemFound = true;
        } else if (!libraryFound && p.id == libraryID) {
            library = p;
            libraryFound = true;
        }
    }
    if (wantsFavourites) {
        // With no Favourites list from Music yet, the merge runs on the empty placeholder, so the
        // app's own favourites still take part.
        out.insert(favouritesID, P::mergedMusicFavorites(system, favourites()));
    }
    if (wantsLibrary) {
        out.insert(libraryID, library);
    }
    return out;
}

std::optional<Playlist> MusicLibrarySource::selectedPlaylist() const
{
    return music_.selectedPlaylist();
}

void MusicLibrarySource::select(const Playlist& playlist)
{
    music_.select(playlist);
}

void MusicLibrarySource::clearSelection()
{
    music_.clearSelection();
}

bool MusicLibrarySource::isLoading(const Playlist& open) const
{
    // An open playlist that already has tracks does not count as loading, even while the store is
    // busy.
    return music_.isLoading() && open.items.isEmpty();
}

void MusicLibrarySource::pageEntered()
{
    // Loads only when there are no playlists, so coming back to the page does not fetch a filled
    // list again.
    if (music_.playlists().isEmpty()) {
        music_.loadPlaylists();
    }
}

void MusicLibrarySource::readActive(LibraryPagePolicy::NowPlayingReading& reading) const
{
    reading.activeTrackId = music_.activeTrackId();
    reading.activePlaylistId = music_.activePlaylistId();
}

void MusicLibrarySource::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    logTrackSet(playlist, track, playlistIndex);
    music_.play(track, playlist, playlistIndex);
}

QCoro::Task<> MusicLibrarySource::playPlaylist(Playlist playlist, std::stop_token)
{
    logQueueStart(playlist);
    music_.playPlaylist(playlist);
    co_return;
}

void MusicLibrarySource::playQueue(const Playlist& list, int start)
{
    // The list is set as the custom playlist before play() names it. start must be a valid index,
    // as items[start] is not checked.
    music_.setCustomPlaylist(list);
    music_.play(list.items[start], list, start);
}

QCoro::Task<> MusicLibrarySource::playSearchResult(Playlist results, int index,
                                                   std::function<void(std::optional<QString>)> showLine,
                                                   std::stop_token stop)
{
    // index must lie within the results. The list and the callback are taken by value because the
    // coroutine may outlive its caller's copies.
    const Track track = results.items[index];
    // Apple Music's own rows play through it, with the results as the queue.
    if (track.id.startsWith(QLatin1String("amcat:")) || track.id.startsWith(QLatin1String("amlib:"))) {
        const std::optional<QString> line = co_await music_.playRow(track, results.items);
        if (stop.stop_requested()) {
            co_return;
        }
        // An empty line is passed on as no line, so showLine gets either real text or nullopt.
        showLine(line && !line->isEmpty() ? line : std::nullopt);
        co_return;
    }
    log(QStringLiteral("music route=applescript play index=") + QString::number(index) + QStringLiteral(" count=") +
            QString::number(results.items.size()) + QStringLiteral(" reason=search-result"),
        QStringLiteral("music"));
    // Other results become a custom playlist that starts at the chosen row; showLine is not called
    // on this path.
    playQueue(results, index);
}

bool MusicLibrarySource::reorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    music_.applyUserReorder(playlistID, orderedTrackIDs);
    return true;
}

void MusicLibrarySource::exitPlaylist()
{
    music_.deactivatePlayback(QStringLiteral("manual-exit"));
}

std::optional<QString> MusicLibrarySource::searchLine() const
{
    return GlobalSearchPolicy::appleMusicSearchLine(music_.status(), music_.canPlayCatalogContent());
}

// Answers in two steps: library matches are merged in and announced first, then the catalogue is
// asked. The user sees the first without waiting for the second.
QCoro::Task<> MusicLibrarySource::searchNetwork(QString query, SearchAnswer answer, std::stop_token stop)
{
    const MusicLibraryAccess::LibrarySearch lib = co_await music_.searchLibrary(query);
    // A stopped search must not write through the answer's pointers, which a newer search may be
    // using.
    if (stop.stop_requested()) {
        co_return;
    }
    *answer.results = TrackPicks::all(GlobalSearchPolicy::mergeSearch(answer.results->picked(), lib.tracks));
    if (lib.fallbackLine) {
        *answer.message = lib.fallbackLine;
    }
    answer.changed();
    // The catalogue search is given the merged list, with the library matches already in it.
    const MusicLibraryAccess::CatalogueSearch outcome = co_await music_.searchCatalog(query, 20, answer.results->picked());
    if (stop.stop_requested()) {
        co_return;
    }
    if (outcome.failureLine) {
        // The first message stays: if the library search left a fallback line, a catalogue failure
        // does not replace it.
        if (!*answer.message) {
            *answer.message = outcome.failureLine;
        }
    } else {
        *answer.online = outcome.rows;
    }
}

} // namespace larkspin
