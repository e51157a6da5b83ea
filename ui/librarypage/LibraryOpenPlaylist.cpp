// The library page's open playlist: its song rows (made as the list reads
// them), the filter and the server's matches for it, drops, paging and the
// rows' actions.

#include "ui/librarypage/LibraryOpenPlaylist.h"

#include "library/FavoritesStore.h"
#include "nowplaying/NowPlayingService.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"
#include "ui/librarypage/TrackRowPolicy.h"

#include <memory>

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace R = LibraryPageRows;

namespace {

// What the open playlist's rows are made from, as the refresh that listed
// them read it, so a row made later shows what it would have shown then.
// The favourites store alone is asked when a row is made: its answer per
// song is a search of every favourite, and a change to it lists the rows
// again anyway.
struct OpenListRows {
    // Runs parallel to entries, so one index serves both. It stays empty while the playlist loads,
    // which leaves the list without rows.
    QStringList keys;
    QList<P::TrackEntry> entries;
    P::NowPlayingReading np;
    P::StorePlaylistIDs stores;
    QString playlistID;
    PlaybackSource source = PlaybackSource::youtube;
    QSet<QString> flashing;
    bool reorder = false;
    bool favourites = false;
    bool transportBlocked = false;
    // The sources the queue accepted at refresh time, gathered once so that making a row need not
    // ask the queue.
    QSet<PlaybackSource> queueable;
};

} // namespace

LibraryOpenPlaylist::LibraryOpenPlaylist(LibraryPageModel& page)
    : page_(page)
    , rows_(R::roles())
{
}

const LibraryPageServices& LibraryOpenPlaylist::s() const
{
    return page_.services();
}

// Drops the filter when another list is opened. The change signal is sent only if there was text
// to clear.
void LibraryOpenPlaylist::listChanged()
{
    // A filter and its server matches belong to the list they were typed for.
    serverSearchTask_.cancel();
    if (!searchText_.isEmpty()) {
        searchText_.clear();
        emit page_.searchTextChanged();
    }
    serverMatches_.clear();
}

// Empties the list and stops a running page load, but keeps the filter text.
void LibraryOpenPlaylist::clearRows()
{
    rows_.setRows({});
    pagingTask_.cancel();
}

// Stops both waits and forgets the filter without a signal, unlike listChanged.
void LibraryOpenPlaylist::reset()
{
    serverSearchTask_.cancel();
    pagingTask_.cancel();
    searchText_.clear();
    serverMatches_.clear();
}

// Reads the open playlist and everything its rows depend on, then hands the list model the keys
// and a function that makes a row on demand. With no playlist open it leaves the previous state as
// it is.
void LibraryOpenPlaylist::refresh()
{
    const std::optional<Playlist> open = page_.selectedPlaylist();
    if (!open) {
        return;
    }
    openPlaylist_ = open;
    const PlaybackSource src = page_.source();
    // Matches are tagged with the list and source they were found for. If either differs now, they
    // are dropped before they can be mixed into the wrong list.
    if (serverMatchesPlaylistID_ != open->id || serverMatchesSource_ != src) {
        serverMatches_.clear();
    }
    entries_ = P::filteredTrackEntries(*open, searchText_, serverMatches_, s().favorites.sessionRemovedIDs());

    const bool loading = page_.library().isLoading(*open);
    // Loading wins over empty, so a list that has not arrived yet is not reported as having no
    // songs.
    openState_ = loading ? QStringLiteral("loading") : entries_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
    emptyText_ = P::emptyText(open->id, searchText_);

    auto made = std::make_shared<OpenListRows>();
    made->entries = entries_;
    made->np = page_.nowPlayingReading();
    made->stores = page_.storePlaylistIDs();
    made->playlistID = open->id;
    made->source = src;
    made->flashing = page_.flashing();
    made->reorder = P::canReorder(open->id, searchText_, src);
    made->favourites = P::isFavouritesList(open->id);
    made->transportBlocked = page_.library().isTransportUnavailable();
    for (const PlaybackSource each : allPlaybackSources()) {
        if (s().queue.canEnqueue(each)) {
            made->queueable.insert(each);
        }
    }

    // Only the keys now: each row's values are made when the list first
    // reads it, so opening 5,000 songs costs the rows on screen.
    if (!loading) {
        made->keys.reserve(entries_.size());
        for (const P::TrackEntry& e : entries_) {
            made->keys.append(e.id());
        }
    }
    // Copied out first because the capture below moves from made, and the order in which call
    // arguments are evaluated is not fixed. The copy is cheap, as Qt shares the data.
    const QStringList keys = made->keys;
    const FavoritesStore& favorites = s().favorites;
    // The function shares ownership of the snapshot, so rows can still be made after this call
    // returns. The favourites store is held by reference and must outlive the rows.
    rows_.setRows(keys, [made = std::shared_ptr<const OpenListRows>(std::move(made)), &favorites](qsizetype i) {
        const P::TrackEntry& e = made->entries[i];
        const QString& key = made->keys[i];
        KeyedListModel::Row row = R::trackRow(key, e.track, made->flashing.contains(key));
        const bool active = P::isTrackActive(made->np, e.track);
        const bool playing = active && made->np.state == QLatin1String("playing");
        // A favourite may be stored under the song's ID or its video ID, so both are tried.
        // trackRemove follows the same order.
        const bool removable = made->favourites && (favorites.hasStoredFavorite(e.track.id) ||
                                                    favorites.hasStoredFavorite(e.track.videoID));
        const PlaybackSource origin = P::rowOrigin(made->playlistID, e.track, made->stores, made->source);
        // The song now playing is not offered for the queue.
        const bool canQueue = !active && made->queueable.contains(origin);
        row[R::rActive] = active;
        row[R::rCanRemove] = removable;
        row[R::rCanQueue] = canQueue;
        row[R::rTrailing] = TrackRowPolicy::trailingReservation(removable, canQueue);
        row[R::rRowEnabled] = !made->transportBlocked;
        // An empty payload marks a row that cannot be dragged, as when the list does not allow
        // reordering.
        row[R::rDragPayload] = made->reorder ? e.track.id : QString();
        // In these rows this cell carries the song's ID, not that of the playlist.
        row[R::rPlaylistID] = e.track.id;
        row[R::rButtonSymbol] = playing ? QStringLiteral("pause") : QStringLiteral("play");
        row[R::rButtonHelp] = playing ? QStringLiteral("Pause track") : QStringLiteral("Play track");
        row[R::rFavouritesRow] = made->favourites;
        return row;
    });

    const bool hasMore = s().subsonic && s().subsonic->library().libraryHasMore();
    const bool truncated = s().subsonic && s().subsonic->library().libraryTruncated();
    showsPaging_ = !loading && P::showsSubsonicPaging(src, hasMore, searchText_);
    // A page load has no place once the paging row is gone, for example after a filter is typed or
    // the last page arrives.
    if (!showsPaging_) {
        pagingTask_.cancel();
    }
    truncationNote_ = !loading && P::showsSubsonicTruncationNote(src, truncated, hasMore, searchText_)
                          ? P::truncationNote(int(entries_.size()))
                          : QString();
    showsLoadMore_ = !loading && page_.library(src).loadsMore(*open);
    loadMoreBusy_ = s().spotify.likedLoading();
    emit page_.openPlaylistChanged();
}

// Finds the entry behind a row key by a linear search, or null. The pointer leads into entries_,
// so it holds only until the next refresh replaces them.
const P::TrackEntry* LibraryOpenPlaylist::entryForKey(const QString& key) const
{
    for (const P::TrackEntry& e : entries_) {
        if (e.id() == key) {
            return &e;
        }
    }
    return nullptr;
}

// Takes the filter text as typed. The refresh filters the loaded songs without waiting for the
// server, whose matches come with a later refresh.
void LibraryOpenPlaylist::setSearchText(const QString& text)
{
    if (text == searchText_) {
        return;
    }
    searchText_ = text;
    emit page_.searchTextChanged();
    scheduleServerSearch(text);
    page_.scheduleRefresh();
}

// Starts a delayed server search for the filter, replacing the one before it. Matches already
// shown stay until the new ones land, unless the new text or source calls for no server search.
void LibraryOpenPlaylist::scheduleServerSearch(const QString& text)
{
    serverSearchTask_.cancel();
    const QString query = text.trimmed();
    const std::optional<Playlist> open = page_.selectedPlaylist();
    if (!open || !s().subsonic || !P::runsServerSearch(page_.source(), text)) {
        serverMatches_.clear();
        return;
    }
    // The list and source are noted now, so that the answer is tagged with what the user was
    // looking at when typing.
    const QString playlistID = open->id;
    const PlaybackSource src = page_.source();
    serverSearchTask_.replace([this, query, playlistID, src](std::stop_token stop) {
        return runServerSearch(query, playlistID, src, stop);
    });
}

// Waits, searches, then stores the matches with their tags. The parameters are taken by value
// because a coroutine outlives the call that started it.
QCoro::Task<> LibraryOpenPlaylist::runServerSearch(QString query, QString playlistID, PlaybackSource src,
                                                std::stop_token stop)
{
    co_await s().clock.sleep(LibraryPageModel::serverSearchDelay, stop);
    // Typing again during the delay ends the search here, before the server is asked. The store is
    // checked again since it may have changed meanwhile.
    if (stop.stop_requested() || !s().subsonic) {
        co_return;
    }
    QList<Track> found = co_await s().subsonic->library().searchLibrary(query, LibraryPageModel::serverSearchLimit);
    // A stop during the request cannot call the answer back, so a late one is thrown away instead
    // of overwriting newer matches.
    if (stop.stop_requested()) {
        co_return;
    }
    serverMatches_ = std::move(found);
    serverMatchesPlaylistID_ = playlistID;
    serverMatchesSource_ = src;
    page_.scheduleRefresh();
}

// Plays the clicked song within its playlist, or among the server's matches if it is not one of
// the loaded items.
void LibraryOpenPlaylist::trackClicked(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_) {
        return;
    }
    // Loaded songs carry their position in the list. An index at or beyond the item count marks a
    // server match.
    if (entry->index >= openPlaylist_->items.size()) {
        // A server match past the list's items plays as a queue of the
        // matches, from the one picked; the list's own first song is not it.
        QList<Track> matches;
        // With 100 loaded items and matches at 100, 101 and 102, picking 101 collects three songs
        // and sets start to 1.
        int start = 0;
        for (const P::TrackEntry& e : entries_) {
            if (e.index >= openPlaylist_->items.size()) {
                if (e.id() == key) {
                    start = int(matches.size());
                }
                matches.append(e.track);
            }
        }
        page_.plays().playServerMatches(matches, start);
        return;
    }
    // A copy, so the playback call keeps a stable playlist even if a refresh replaces
    // openPlaylist_ during it.
    const Playlist playlist = *openPlaylist_;
    page_.plays().playTrack(entry->track, playlist, entry->index);
}

// On the song already active the button toggles play and pause. On another it does the same as
// clicking the row.
void LibraryOpenPlaylist::trackButton(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry) {
        return;
    }
    if (P::isTrackActive(page_.nowPlayingReading(), entry->track)) {
        s().nowPlaying.send(PlayerAction::toggle);
        return;
    }
    trackClicked(key);
}

// Works only in a favourites list. One stored ID is removed per call, with the song's own ID
// taking precedence over the video ID.
void LibraryOpenPlaylist::trackRemove(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_ || !P::isFavouritesList(openPlaylist_->id)) {
        return;
    }
    if (s().favorites.hasStoredFavorite(entry->track.id)) {
        s().favorites.removeFavorite(entry->track.id);
    } else if (s().favorites.hasStoredFavorite(entry->track.videoID)) {
        s().favorites.removeFavorite(entry->track.videoID);
    }
}

void LibraryOpenPlaylist::trackQueue(const QString& key, bool next)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_) {
        return;
    }
    // In a mixed list the songs may have different origins, so the origin is worked out per song
    // and not taken from the page's source.
    const PlaybackSource origin = page_.plays().rowOrigin(*openPlaylist_, entry->track);
    if (!s().queue.canEnqueue(origin)) {
        return;
    }
    // Copied because entry points into entries_, which a refresh set off by the queue change could
    // replace.
    const Track track = entry->track;
    next ? s().queue.enqueueNext(track, origin) : s().queue.enqueueLast(track, origin);
    page_.flashQueued(key);
}

// Moves the dragged song, named by the song ID in the payload, to the place of the target row.
// Returns false when the drop is refused.
bool LibraryOpenPlaylist::dropOnTrack(const QString& targetKey, const QString& payload)
{
    // Cleared before any check, so a refused drop leaves no target marked either.
    page_.setDropTargetID({});
    const P::TrackEntry* target = entryForKey(targetKey);
    if (!target || !openPlaylist_ || !P::canReorder(openPlaylist_->id, searchText_, page_.source())) {
        return false;
    }
    // A song dropped on itself changes nothing and is not treated as a move.
    if (payload.isEmpty() || payload == target->track.id) {
        return false;
    }
    const Playlist playlist = *openPlaylist_;
    // Favourites keep their order in their own store; other playlists are reordered through the
    // page's play actions.
    if (P::isFavouritesList(playlist.id)) {
        s().favorites.moveFavorite(payload, target->track.id, page_.source());
        return true;
    }
    return page_.plays().reorderPlaylistTrack(payload, target->track.id, playlist);
}

// Loads the next page when the paging row comes into view, and cancels the load when it leaves or
// paging no longer applies.
void LibraryOpenPlaylist::setPagingVisible(bool visible)
{
    if (!visible || !showsPaging_ || !s().subsonic) {
        pagingTask_.cancel();
        return;
    }
    // The row may report itself visible repeatedly while a page loads, and a second load must not
    // replace the first.
    if (pagingTask_.isRunning()) {
        return;
    }
    SubsonicStore* subsonic = s().subsonic;
    pagingTask_.replace([subsonic](std::stop_token) { return subsonic->library().loadMoreLibrary(); });
}

void LibraryOpenPlaylist::loadMoreLiked()
{
    s().spotify.loadMoreLikedSongs();
}

} // namespace larkspin
