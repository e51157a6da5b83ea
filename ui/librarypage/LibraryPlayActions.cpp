// The library page's selection and play actions: opening and closing a
// list of the active source, pinning a row's source, and playing a song, a
// list, a search result, a Spotify favourite or a recent on the row's own
// source's library.

#include "ui/librarypage/LibraryPlayActions.h"

#include "library/RecentTrack.h"
#include "settings/SettingsStore.h"
#include "ui/librarypage/LibraryGlobalSearch.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

namespace P = LibraryPagePolicy;

namespace {

// Wraps a loose list of songs as a playlist, so that a library can play it like a stored one.
// `now` is in seconds, while the page's clock counts milliseconds, hence the division by 1000.0 at
// the callers: 1500 ms becomes 1.5.
Playlist transientPlaylist(const char* id, const QString& title, const QList<Track>& items, double now)
{
    Playlist p;
    p.id = QString::fromLatin1(id);
    p.title = title;
    p.fetchedAt = now;
    p.items = items;
    return p;
}

} // namespace

LibraryPlayActions::LibraryPlayActions(LibraryPageModel& page)
    : page_(page)
{
}

const LibraryPageServices& LibraryPlayActions::s() const
{
    return page_.services();
}

// The policy decides from the list's id, the song if there is one, the ids of the stores'
// playlists and the source selected now. Call it before pinActiveSource, which may change that
// last input.
PlaybackSource LibraryPlayActions::rowOrigin(const Playlist& playlist, const std::optional<Track>& track) const
{
    return P::rowOrigin(playlist.id, track, page_.storePlaylistIDs(), page_.source());
}

// ---- selection

void LibraryPlayActions::selectPlaylist(const Playlist& playlist)
{
    // Goes to the active source's library, unlike the play actions, which look up a library by the
    // row's source.
    page_.library().select(playlist);
    page_.scheduleRefresh();
}

void LibraryPlayActions::clearSelection()
{
    page_.library().clearSelection();
    page_.scheduleRefresh();
}

void LibraryPlayActions::pinActiveSource(PlaybackSource to)
{
    const PlaybackSource from = page_.source();
    // Already selected: neither a log line nor a settings write.
    if (from == to) {
        return;
    }
    page_.log(QStringLiteral("playlist tap pinned source ") + toString(from) + QStringLiteral(" -> ") + toString(to));
    s().settings.setPlaybackSource(to);
}

// ---- play operations

void LibraryPlayActions::playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    // A list still resolving from an earlier pick must not start playing over this song.
    playTask_.cancel();
    const PlaybackSource origin = rowOrigin(playlist, track);
    pinActiveSource(origin);
    // Asks for the library by `origin` rather than for the active one, so the song reaches the
    // right source whatever the page reports as active at this moment.
    page_.library(origin).playTrack(track, playlist, playlistIndex);
}

void LibraryPlayActions::playPlaylist(const Playlist& playlist)
{
    playTask_.cancel();
    // No song is picked when a whole list is played, so the origin rests on the list and the
    // page's state alone.
    const PlaybackSource origin = rowOrigin(playlist, std::nullopt);
    pinActiveSource(origin);
    LibrarySource* on = &page_.library(origin);
    // The list is captured by value because the task can outlast this call, while `on` is a plain
    // pointer and its library must outlive the task. The stop token lets the library notice that a
    // later pick has taken over.
    playTask_.replace([on, playlist](std::stop_token stop) { return on->playPlaylist(playlist, stop); });
}

void LibraryPlayActions::playSearchResult(int index, const QList<Track>& results)
{
    // Checked before the cancel below, so an index outside the results leaves a waiting play
    // running.
    if (index < 0 || index >= results.size()) {
        return;
    }
    playTask_.cancel();
    const PlaybackSource src = page_.source();
    pinActiveSource(src);
    page_.log(QStringLiteral("queue track-set source=") + toString(src) + QStringLiteral(" reason=search-result index=") +
        QString::number(index) + QStringLiteral(" count=") + QString::number(results.size()));
    // The whole result list becomes the queue, not just the picked song; `index` says where to
    // start in it.
    const Playlist search = transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), results,
                                              double(s().clock.nowMs()) / 1000.0);
    LibrarySource* on = &page_.library(src);
    LibraryPageModel* page = &page_;
    // Lets the library report a line about the play, possibly after a wait, through the search's
    // message; the refresh is what brings it onto the page. An empty optional passes through too
    // and sets no line.
    const auto showLine = [page](std::optional<QString> line) {
        page->search().setMessage(std::move(line));
        page->scheduleRefresh();
    };
    // Everything is captured by value, since `results` belongs to the caller and may be gone
    // before the task ends.
    playTask_.replace([on, search, index, showLine](std::stop_token stop) {
        return on->playSearchResult(search, index, showLine, stop);
    });
}

void LibraryPlayActions::playServerMatches(const QList<Track>& matches, int start)
{
    playTask_.cancel();
    pinActiveSource(PlaybackSource::subsonic);
    page_.log(QStringLiteral("queue track-set source=subsonic reason=server-match index=") + QString::number(start) +
        QStringLiteral(" count=") + QString::number(matches.size()));
    // Needs no task: playQueue is a plain call, so nothing is left waiting in the slot afterwards.
    page_.library(PlaybackSource::subsonic)
        .playQueue(transientPlaylist(P::searchPlaylistID, QStringLiteral("Search"), matches,
                                     double(s().clock.nowMs()) / 1000.0),
                   start);
}

void LibraryPlayActions::playSpotifyFavorite(const Track& track, const std::optional<Playlist>& playlist)
{
    pinActiveSource(PlaybackSource::spotify);
    // Without a list the song goes out with an empty Playlist, and no index is given in either
    // case.
    page_.library(PlaybackSource::spotify).playTrack(track, playlist.value_or(Playlist{}), std::nullopt);
}

void LibraryPlayActions::playRecent(const RecentTrack& recent)
{
    playTask_.cancel();
    const PlaybackSource origin = P::recentOrigin(recent);
    // One queue runs on one source, so only recents of the picked song's source go in. With
    // recents A (YouTube), B (Spotify) and C (YouTube), picking C gives the queue A, C and a start
    // of 1.
    QList<RecentTrack> same;
    for (const RecentTrack& r : page_.recentItems()) {
        if (P::recentOrigin(r) == origin) {
            same.append(r);
        }
    }
    // Counted in the filtered list, not in the page's recents. The first matching id wins, and 0
    // stays when the picked song is no longer among them.
    int start = 0;
    for (int i = 0; i < same.size(); ++i) {
        if (same[i].id == recent.id) {
            start = i;
            break;
        }
    }
    QList<Track> tracks;
    for (const RecentTrack& r : same) {
        tracks.append(P::recentAsTrack(r, origin));
    }
    // True only when no recent of this source is left (0 >= 0); returning here keeps the selected
    // source as it was.
    if (start >= tracks.size()) {
        return;
    }
    pinActiveSource(origin);
    const Playlist recents = transientPlaylist(P::recentsPlaylistID, QStringLiteral("Recently played"), tracks,
                                               double(s().clock.nowMs()) / 1000.0);
    page_.library(origin).playQueue(recents, start);
}

bool LibraryPlayActions::reorderPlaylistTrack(const QString& draggedID, const QString& beforeID, const Playlist& playlist)
{
    // The policy gives no order when the move cannot be made, and then no library is asked. A
    // false from here can also come from the library, as sources that keep their own order refuse.
    const auto ids = P::reorderedTrackIDs(playlist, draggedID, beforeID);
    if (!ids) {
        return false;
    }
    return page_.library().reorder(playlist.id, *ids);
}

} // namespace larkspin
