/*
 * Presents Spotify to the library page by turning the page's calls into calls on one shared
 * SpotifyLibraryAccess. Opening a list records which kind it is and starts its load; the open list
 * is then rebuilt from that record and the access object's present state each time it is asked
 * for, so no copy of it is kept here. Playing goes either to a queue or to a lone song, and both
 * are refused while the transport is unavailable. Search depends on the connection: local matches
 * without one, the Web API with one.
 */
#include "ui/librarypage/SpotifyLibrarySource.h"

#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"

#include <QSet>

namespace larkspin {

namespace P = LibraryPagePolicy;

SpotifyLibrarySource::SpotifyLibrarySource(SpotifyLibraryAccess& spotify, Context context)
    : LibrarySource(PlaybackSource::spotify, std::move(context))
    , spotify_(spotify)
{
}

bool SpotifyLibrarySource::connected() const
{
    return spotify_.connection() == SpotifyLibraryAccess::Connection::connected;
}

QList<Playlist> SpotifyLibrarySource::playlists() const
{
    // The Web API's playlists are rows of their own in the library list.
    return {};
}

// Ids are sorted into the two fixed lists, answered at once, and the rest, which are looked up
// among the Web API playlists. An id that matches nothing is simply absent from the result.
QHash<QString, Playlist> SpotifyLibrarySource::listedPlaylists(const QStringList& ids) const
{
    QHash<QString, Playlist> out;
    QSet<QString> web;
    for (const QString& id : ids) {
        if (id == QLatin1String(P::spotifyFavoritesID)) {
            out.insert(id, favourites());
        } else if (id == QLatin1String(P::spotifyLikedID)) {
            out.insert(id, spotify_.likedPlaylist());
        } else {
            web.insert(id);
        }
    }
    // With only fixed ids asked for, the Web API playlists need not be fetched or walked.
    if (web.isEmpty()) {
        return out;
    }
    const QString prefix = QString::fromLatin1(P::spotifyWebPlaylistPrefix);
    const QList<SpotifyLibraryAccess::WebPlaylist> lists = spotify_.playlists();
    for (const auto& p : lists) {
        // Page ids are the prefix followed by the Web API's own id, so playlist 42 is keyed as
        // prefix plus 42. select() takes the same form apart, and the two must stay in step.
        const QString id = prefix + p.id;
        // The first Web API playlist of an id is the one shown.
        if (web.contains(id) && !out.contains(id)) {
            // A row for the list only: it carries no items, as the tracks are loaded when select()
            // opens the playlist.
            Playlist row;
            row.id = id;
            row.title = p.name;
            row.thumbnailURL = p.imageURL;
            row.fetchedAt = nowSeconds();
            out.insert(id, row);
        }
    }
    return out;
}

std::optional<Playlist> SpotifyLibrarySource::selectedPlaylist() const
{
    switch (selection_) {
    case Selection::none:
        return std::nullopt;
    case Selection::favourites:
        return favourites();
    case Selection::liked:
        return spotify_.likedPlaylist();
    case Selection::webPlaylist:
        // The playlist is found afresh on each call, so one that has left the access object's list
        // reads as nothing selected, although selection_ still says webPlaylist.
        for (const auto& p : spotify_.playlists()) {
            if (p.id == webPlaylistID_) {
                return spotify_.playlistModel(p);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The liked id is compared whole before the prefix is tried, and whatever matches neither opens
// the favourites. Only the liked and Web API lists start a load.
void SpotifyLibrarySource::select(const Playlist& playlist)
{
    if (playlist.id == QLatin1String(P::spotifyLikedID)) {
        selection_ = Selection::liked;
        spotify_.loadLikedSongsIfNeeded();
    } else if (playlist.id.startsWith(QLatin1String(P::spotifyWebPlaylistPrefix))) {
        selection_ = Selection::webPlaylist;
        // Dropping the prefix leaves the bare id that the access object's playlists carry.
        webPlaylistID_ = playlist.id.mid(qsizetype(qstrlen(P::spotifyWebPlaylistPrefix)));
        // The load needs the access object's own playlist entry, not the page's row. If none has
        // this id the selection stands but nothing is loaded.
        for (const auto& p : spotify_.playlists()) {
            if (p.id == webPlaylistID_) {
                spotify_.loadPlaylistTracksIfNeeded(p);
                break;
            }
        }
    } else {
        selection_ = Selection::favourites;
    }
}

void SpotifyLibrarySource::clearSelection()
{
    selection_ = Selection::none;
}

// Rows already present win over a running load, so a list that is still growing is not reported as
// loading; loadsMore() covers that case for Liked Songs.
bool SpotifyLibrarySource::isLoading(const Playlist& open) const
{
    return open.items.isEmpty() && (spotify_.playlistTracksLoading() || spotify_.likedLoading());
}

bool SpotifyLibrarySource::loadsMore(const Playlist& open) const
{
    // With 50 liked songs held of a total of 120 this is true; once 120 are held it is false.
    // Other lists never report more to come.
    return open.id == QLatin1String(P::spotifyLikedID) && spotify_.likedPlaylist().items.size() < spotify_.likedTotal();
}

void SpotifyLibrarySource::pageLeft()
{
    // The id is read only while selection_ is webPlaylist, and select() sets both together, so
    // clearSelection() can leave the id behind while this drops it too.
    selection_ = Selection::none;
    webPlaylistID_.clear();
}

bool SpotifyLibrarySource::isTransportUnavailable() const
{
    return spotify_.isTransportUnavailable();
}

// The caller's index is not used: the row is looked up by track id, and the first row with that id
// is where the queue starts.
void SpotifyLibrarySource::playTrack(const Track& track, const Playlist& playlist, std::optional<int>)
{
    if (spotify_.isTransportUnavailable()) {
        return;
    }
    // A song of a list plays with the list as the queue; a lone song alone.
    if (playlist.items.size() >= 2) {
        for (int k = 0; k < playlist.items.size(); ++k) {
            if (playlist.items[k].id == track.id) {
                spotify_.startQueue(playlist.items, k, playlist.title);
                return;
            }
        }
    }
    // Reached for a list of fewer than two songs, or when the track is not in the list. The queue
    // is cleared first so that the lone song does not play with an earlier list still queued.
    spotify_.clearQueue(QStringLiteral("single-track-tap"));
    spotify_.playTrack(track);
}

QCoro::Task<> SpotifyLibrarySource::playPlaylist(Playlist, std::stop_token)
{
    // A Spotify list plays from its first row's control, as a song of the list.
    co_return;
}

void SpotifyLibrarySource::playQueue(const Playlist& list, int start)
{
    // This path does not go through playTrack(), so it needs the transport check itself.
    if (spotify_.isTransportUnavailable()) {
        return;
    }
    spotify_.startQueue(list.items, start, list.title);
}

QCoro::Task<> SpotifyLibrarySource::playSearchResult(Playlist results, int index,
                                                     std::function<void(std::optional<QString>)>, std::stop_token)
{
    // The empty playlist has fewer than two items, which sends playTrack() down its lone-song
    // path: a hit plays by itself and the other results are not queued. The index must be a valid
    // row of results.
    playTrack(results.items[index], Playlist{}, std::nullopt);
    co_return;
}

void SpotifyLibrarySource::exitPlaylist()
{
    // Spotify's lists show no stop: the program's queue ends with Up Next's Clear.
}

TrackPicks SpotifyLibrarySource::searchLocally(const QString& query, const QList<Track>& recents)
{
    // Connected, the Web API's search is the search.
    if (connected()) {
        return {};
    }
    // Favourites are put ahead of the recents in the list handed to the matcher.
    return TrackPicks::all(GlobalSearchPolicy::localMatches(favourites().items + recents, query));
}

// The connect line appears under the same condition that makes searchLocally() search here, so the
// two change together when the connection does.
std::optional<QString> SpotifyLibrarySource::searchLine() const
{
    if (connected()) {
        return std::nullopt;
    }
    return QString::fromLatin1(GlobalSearchPolicy::spotifyConnectLine);
}

void SpotifyLibrarySource::searchCleared()
{
    // The empty query goes through the same call as a real one in searchNetwork(), replacing the
    // last query there.
    spotify_.search(QString());
}

// The SearchAnswer is left untouched: the query is handed to the access object and the coroutine
// ends without waiting for results.
QCoro::Task<> SpotifyLibrarySource::searchNetwork(QString query, SearchAnswer, std::stop_token)
{
    spotify_.search(query);
    co_return;
}

} // namespace larkspin
