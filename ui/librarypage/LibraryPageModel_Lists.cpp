// The library page's open playlist (its rows, filter, server matches, drops
// and paging), its Up Next pane and its Subsonic browse levels.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"
#include "ui/librarypage/TrackRowPolicy.h"
#include "ui/librarypage/UpNextPolicy.h"

#include <QHash>

#include <memory>

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace U = UpNextPolicy;

namespace {

// Row value positions, as LibraryPageModel::rowRoles() names them.
// Asked for every value of every row: each name is looked up once, by the
// address of its literal.
int role(const char* name)
{
    static QHash<const char*, int> known;
    if (const auto it = known.constFind(name); it != known.cend()) {
        return *it;
    }
    static const QStringList names = LibraryPageModel::rowRoles();
    return *known.insert(name, int(names.indexOf(QString::fromLatin1(name))));
}

// What the open playlist's rows are made from, as the refresh that listed
// them read it, so a row made later shows what it would have shown then.
// The favourites store alone is asked when a row is made: its answer per
// song is a search of every favourite, and a change to it lists the rows
// again anyway.
struct OpenListRows {
    QStringList keys;
    QList<P::TrackEntry> entries;
    P::NowPlayingReading np;
    P::StorePlaylistIDs stores;
    QString playlistID;
    PlaybackSource source = PlaybackSource::youtube;
    QSet<QString> flashing;
    bool reorder = false;
    bool favourites = false;
    bool spotifyBlocked = false;
    QSet<PlaybackSource> queueable;
};

} // namespace

// ---- open playlist

void LibraryPageModel::refreshOpenPlaylist()
{
    const std::optional<Playlist> open = selectedPlaylist();
    if (!open) {
        return;
    }
    openPlaylist_ = open;
    const PlaybackSource src = source();
    if (serverMatchesPlaylistID_ != open->id || serverMatchesSource_ != src) {
        serverMatches_.clear();
    }
    entries_ = P::filteredTrackEntries(*open, searchText_, serverMatches_, s_.favorites.sessionRemovedIDs());

    const bool loading = library().isLoading(*open);
    openState_ = loading ? QStringLiteral("loading") : entries_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
    emptyText_ = P::emptyText(open->id, searchText_);

    auto made = std::make_shared<OpenListRows>();
    made->entries = entries_;
    made->np = nowPlayingReading();
    made->stores = storePlaylistIDs();
    made->playlistID = open->id;
    made->source = src;
    made->flashing = flashing_;
    made->reorder = P::canReorder(open->id, searchText_, src);
    made->favourites = P::isFavouritesList(open->id);
    made->spotifyBlocked = src == PlaybackSource::spotify && s_.spotify.isTransportUnavailable();
    for (const PlaybackSource s : allPlaybackSources()) {
        if (s_.queue.canEnqueue(s)) {
            made->queueable.insert(s);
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
    const QStringList keys = made->keys;
    const FavoritesStore& favorites = s_.favorites;
    trackRows_.setRows(keys, [made = std::shared_ptr<const OpenListRows>(std::move(made)), &favorites](qsizetype i) {
        const P::TrackEntry& e = made->entries[i];
        const QString& key = made->keys[i];
        KeyedListModel::Row row = trackRow(key, e.track, made->flashing.contains(key));
        const bool active = P::isTrackActive(made->np, e.track);
        const bool playing = active && made->np.state == QLatin1String("playing");
        const bool removable = made->favourites && (favorites.hasStoredFavorite(e.track.id) ||
                                                    favorites.hasStoredFavorite(e.track.videoID));
        const PlaybackSource origin = P::rowOrigin(made->playlistID, e.track, made->stores, made->source);
        const bool canQueue = !active && made->queueable.contains(origin);
        row[role("active")] = active;
        row[role("canRemove")] = removable;
        row[role("canQueue")] = canQueue;
        row[role("trailing")] = TrackRowPolicy::trailingReservation(removable, canQueue);
        row[role("rowEnabled")] = !made->spotifyBlocked;
        row[role("dragPayload")] = made->reorder ? e.track.id : QString();
        row[role("playlistID")] = e.track.id;
        row[role("buttonSymbol")] = playing ? QStringLiteral("pause") : QStringLiteral("play");
        row[role("buttonHelp")] = playing ? QStringLiteral("Pause track") : QStringLiteral("Play track");
        row[role("favouritesRow")] = made->favourites;
        return row;
    });

    const bool hasMore = s_.subsonic && s_.subsonic->libraryHasMore();
    const bool truncated = s_.subsonic && s_.subsonic->libraryTruncated();
    showsPaging_ = !loading && P::showsSubsonicPaging(src, hasMore, searchText_);
    if (!showsPaging_) {
        pagingTask_.cancel();
    }
    truncationNote_ = !loading && P::showsSubsonicTruncationNote(src, truncated, hasMore, searchText_)
                          ? P::truncationNote(int(entries_.size()))
                          : QString();
    showsLoadMore_ = !loading && src == PlaybackSource::spotify && open->id == QLatin1String(P::spotifyLikedID) &&
                     s_.spotify.likedPlaylist().items.size() < s_.spotify.likedTotal();
    loadMoreBusy_ = s_.spotify.likedLoading();
    emit openPlaylistChanged();
}

const P::TrackEntry* LibraryPageModel::entryForKey(const QString& key) const
{
    for (const P::TrackEntry& e : entries_) {
        if (e.id() == key) {
            return &e;
        }
    }
    return nullptr;
}

void LibraryPageModel::setSearchText(const QString& text)
{
    if (text == searchText_) {
        return;
    }
    searchText_ = text;
    emit searchTextChanged();
    scheduleServerSearch(text);
    scheduleRefresh();
}

void LibraryPageModel::scheduleServerSearch(const QString& text)
{
    serverSearchTask_.cancel();
    const QString query = text.trimmed();
    const std::optional<Playlist> open = selectedPlaylist();
    if (!open || !s_.subsonic || !P::runsServerSearch(source(), text)) {
        serverMatches_.clear();
        return;
    }
    const QString playlistID = open->id;
    const PlaybackSource src = source();
    serverSearchTask_.replace([this, query, playlistID, src](std::stop_token stop) {
        return runServerSearch(query, playlistID, src, stop);
    });
}

QCoro::Task<> LibraryPageModel::runServerSearch(QString query, QString playlistID, PlaybackSource src,
                                                std::stop_token stop)
{
    co_await s_.clock.sleep(serverSearchDelay, stop);
    if (stop.stop_requested() || !s_.subsonic) {
        co_return;
    }
    QList<Track> found = co_await s_.subsonic->searchLibrary(query, serverSearchLimit);
    if (stop.stop_requested()) {
        co_return;
    }
    serverMatches_ = std::move(found);
    serverMatchesPlaylistID_ = playlistID;
    serverMatchesSource_ = src;
    scheduleRefresh();
}

void LibraryPageModel::trackClicked(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_) {
        return;
    }
    if (entry->index >= openPlaylist_->items.size()) {
        // A server match past the list's items plays as a queue of the
        // matches, from the one picked; the list's own first song is not it.
        QList<Track> matches;
        int start = 0;
        for (const P::TrackEntry& e : entries_) {
            if (e.index >= openPlaylist_->items.size()) {
                if (e.id() == key) {
                    start = int(matches.size());
                }
                matches.append(e.track);
            }
        }
        playTask_.cancel();
        pinActiveSource(PlaybackSource::subsonic);
        log(QStringLiteral("queue track-set source=subsonic reason=server-match index=") + QString::number(start) +
            QStringLiteral(" count=") + QString::number(matches.size()));
        if (s_.subsonic) {
            s_.subsonic->playQueue(matches, start, QStringLiteral("Search"));
        }
        return;
    }
    const Playlist playlist = *openPlaylist_;
    playTrack(entry->track, playlist, entry->index);
}

void LibraryPageModel::trackButton(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry) {
        return;
    }
    if (P::isTrackActive(nowPlayingReading(), entry->track)) {
        s_.nowPlaying.send(PlayerAction::toggle);
        return;
    }
    trackClicked(key);
}

void LibraryPageModel::trackRemove(const QString& key)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_ || !P::isFavouritesList(openPlaylist_->id)) {
        return;
    }
    if (s_.favorites.hasStoredFavorite(entry->track.id)) {
        s_.favorites.removeFavorite(entry->track.id);
    } else if (s_.favorites.hasStoredFavorite(entry->track.videoID)) {
        s_.favorites.removeFavorite(entry->track.videoID);
    }
}

void LibraryPageModel::trackQueue(const QString& key, bool next)
{
    const P::TrackEntry* entry = entryForKey(key);
    if (!entry || !openPlaylist_) {
        return;
    }
    const PlaybackSource origin = rowOrigin(*openPlaylist_, entry->track);
    if (!s_.queue.canEnqueue(origin)) {
        return;
    }
    const Track track = entry->track;
    next ? s_.queue.enqueueNext(track, origin) : s_.queue.enqueueLast(track, origin);
    flashQueued(key);
}

bool LibraryPageModel::dropOnTrack(const QString& targetKey, const QString& payload)
{
    setDropTargetID({});
    const P::TrackEntry* target = entryForKey(targetKey);
    if (!target || !openPlaylist_ || !P::canReorder(openPlaylist_->id, searchText_, source())) {
        return false;
    }
    if (payload.isEmpty() || payload == target->track.id) {
        return false;
    }
    const Playlist playlist = *openPlaylist_;
    if (P::isFavouritesList(playlist.id)) {
        s_.favorites.moveFavorite(payload, target->track.id, source());
        return true;
    }
    return reorderPlaylistTrack(payload, target->track.id, playlist);
}

void LibraryPageModel::setPagingVisible(bool visible)
{
    if (!visible || !showsPaging_ || !s_.subsonic) {
        pagingTask_.cancel();
        return;
    }
    if (pagingTask_.isRunning()) {
        return;
    }
    SubsonicStore* subsonic = s_.subsonic;
    pagingTask_.replace([subsonic](std::stop_token) { return subsonic->loadMoreLibrary(); });
}

void LibraryPageModel::loadMoreLiked()
{
    s_.spotify.loadMoreLikedSongs();
}

// ---- Up Next

void LibraryPageModel::refreshUpNext()
{
    snapshot_ = s_.queue.snapshot();
    const QList<QueueItem> visible = U::visibleItems(*snapshot_);
    const U::PendingRun run{s_.queue.pendingRun(), s_.queue.pendingRunSource()};
    const bool playing = s_.nowPlaying.displayState().state == QLatin1String("playing");
    QList<KeyedListModel::Row> rows;
    for (const QueueItem& item : visible) {
        KeyedListModel::Row row = trackRow(item.id(), item.track(), flashing_.contains(item.id()));
        const bool current = U::isCurrent(*snapshot_, item);
        const bool removable = snapshot_->capabilities().canRemove && !current;
        const U::RowButton button = U::rowButton(current, playing);
        row[role("active")] = current;
        row[role("label")] = U::sectionLabel(*snapshot_, item, run).value_or(QString());
        row[role("canRemove")] = removable;
        row[role("removeSymbol")] = QStringLiteral("minus.circle");
        row[role("removeLabel")] = QStringLiteral("Remove from Up Next");
        row[role("trailing")] = TrackRowPolicy::trailingReservation(removable, false);
        row[role("buttonSymbol")] = button.symbol;
        row[role("buttonHelp")] = button.help;
        row[role("dragPayload")] = U::dragPayload(*snapshot_, item);
        row[role("playlistID")] = item.id();
        rows.append(std::move(row));
    }
    upNextRows_.setRows(std::move(rows));
    const QString empty = visible.isEmpty() ? U::emptyText(*snapshot_) : QString();
    if (empty != upNextEmptyText_) {
        upNextEmptyText_ = empty;
    }
    emit upNextChanged();
}

std::optional<QueueItem> LibraryPageModel::queueItemForKey(const QString& key) const
{
    if (!snapshot_) {
        return std::nullopt;
    }
    for (const QueueItem& item : snapshot_->items()) {
        if (item.id() == key) {
            return item;
        }
    }
    return std::nullopt;
}

void LibraryPageModel::upNextClicked(const QString& key)
{
    const auto item = queueItemForKey(key);
    if (!item) {
        return;
    }
    if (U::isCurrent(*snapshot_, *item)) {
        s_.nowPlaying.send(PlayerAction::toggle);
    } else {
        s_.queue.jump(*item);
    }
}

void LibraryPageModel::upNextRemove(const QString& key)
{
    const auto item = queueItemForKey(key);
    if (item && snapshot_->capabilities().canRemove && !U::isCurrent(*snapshot_, *item)) {
        s_.queue.remove(*item);
    }
}

bool LibraryPageModel::dropOnUpNext(const QString& targetKey, const QString& payload)
{
    setDropTargetID({});
    const auto target = queueItemForKey(targetKey);
    if (!target) {
        return false;
    }
    const auto move = U::dropMove(*snapshot_, *target, payload);
    return move && s_.queue.move(move->first, move->second);
}

// ---- Subsonic browse

void LibraryPageModel::openArtists()
{
    if (SubsonicStore* subsonic = s_.subsonic) {
        browseTask_.replace([subsonic](std::stop_token) { return subsonic->openArtists(); });
    }
}

void LibraryPageModel::browseRowClicked(const QString& key)
{
    SubsonicStore* subsonic = s_.subsonic;
    if (!subsonic) {
        return;
    }
    if (key.startsWith(QLatin1String("artist-"))) {
        const QString id = key.mid(7);
        for (const SubsonicArtistSummary& a : subsonic->browseArtists()) {
            if (a.id == id) {
                const QString name = LibraryListPolicy::artistTitle(a.name);
                browseTask_.replace([subsonic, id, name](std::stop_token) { return subsonic->openArtist(id, name); });
                return;
            }
        }
    } else if (key.startsWith(QLatin1String("album-"))) {
        const QString id = key.mid(6);
        for (const SubsonicAlbumSummary& a : subsonic->browseAlbums()) {
            if (a.id == id) {
                const QString title = LibraryListPolicy::albumOpenTitle(a.name, a.title);
                browseTask_.replace([subsonic, id, title](std::stop_token) { return subsonic->openAlbum(id, title); });
                return;
            }
        }
    }
}

} // namespace larkspin
