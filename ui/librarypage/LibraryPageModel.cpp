/*
 * Keeps the library page in step with its stores, the panel and the active source. Store signals
 * arrive at scheduleRefresh(), which merges a burst of them into one refresh() on the next turn;
 * refresh() then rebuilds the header, picks the content to show and lets that content's part fill
 * its rows while the other lists are emptied or left alone. active_ gates this work: enterPage()
 * sets it and refreshes directly, and leavePage() clears it, stops the parts' waits and drops the
 * page-local state. The content and the selected playlist are read live on each call, whereas the
 * rows and header_ are only as fresh as the last refresh.
 */
#include "ui/librarypage/LibraryPageModel.h"

#include "lifecycle/UpdaterController.h"
#include "core/async/NextTurn.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "logging/LogService.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/profile/SourceProfile.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySources.h"

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace L = LibraryListPolicy;

// Members initialise in declaration order: s_ first, so libraries_ can be built from it, then the
// parts. The parts receive a page still under construction; upNextOpen_, flashing_ and the other
// page-local members are declared after them, so a part's constructor must not read those through
// the page.
LibraryPageModel::LibraryPageModel(LibraryPageServices services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , libraries_(std::make_unique<LibrarySources>(
          LibrarySources::Stores{s_.youtube, s_.music, s_.subsonic, s_.spotify, s_.localFiles},
          LibrarySource::Context{s_.favorites, s_.nowPlaying, s_.clock,
                                 [this](const QString& message, const QString& category) { log(message, category); }}))
    , search_(*this)
    , openList_(*this)
    , plays_(*this)
    , upNext_(*this)
    , browse_(*this)
    , list_(*this)
{
    connectStores();
    // The panel may already show the page when the model is built. No mode or visibility signal
    // would follow then, so the page is entered here.
    if (s_.panelState.mode() == PanelState::Mode::playlist && s_.panelState.isPanelVisible()) {
        enterPage();
    }
}

LibraryPageModel::~LibraryPageModel()
{
    // A checkmark wait holds a raw pointer to the page. Once stopped, it tests its own token after
    // waking and returns without touching the page.
    flashStop_.request_stop();
}

void LibraryPageModel::flashQueued(const QString& key)
{
    // Each queue action ends its own checkmark 0.9 s later; a second one
    // meanwhile does not prolong it.
    if (flashing_.contains(key)) {
        return;
    }
    flashing_.insert(key);
    scheduleRefresh();
    // The lambda captures nothing on purpose. It is a temporary that is gone once this statement
    // ends, while the coroutine goes on waiting; parameters are copied into the coroutine's frame,
    // captures would dangle. With actions on one row at 0 ms and 500 ms, the second returns early
    // above and the checkmark goes at 900 ms.
    [](LibraryPageModel* self, QString key, std::stop_token stop) -> QCoro::Task<> {
        co_await self->s_.clock.sleep(queuedFlashDuration, stop);
        // Checked before self is used, since the page may be gone. After a mere leavePage() it
        // also keeps an old wait from removing a checkmark set for the same key on the next visit.
        if (stop.stop_requested()) {
            co_return;
        }
        self->flashing_.remove(key);
        self->scheduleRefresh();
    }(this, key, flashStop_.get_token());
}

void LibraryPageModel::log(const QString& message, const QString& category) const
{
    // An empty std::function throws when called, so the shared log service takes over when no log
    // was given.
    if (s_.log) {
        s_.log(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

void LibraryPageModel::connectStores()
{
    const auto changed = [this] { scheduleRefresh(); };
    // Mode and visibility change separately but share one slot, which looks at the two together.
    connect(&s_.panelState, &PanelState::modeChanged, this, &LibraryPageModel::modeChanged);
    connect(&s_.panelState, &PanelState::isPanelVisibleChanged, this, &LibraryPageModel::modeChanged);
    // Off screen the request is left set, and enterPage() picks it up later.
    connect(&s_.panelState, &PanelState::upNextRequestedChanged, this, [this] {
        if (active_) {
            consumeUpNextRequest();
        }
    });
    connect(&s_.panelState, &PanelState::isPinnedChanged, this, changed);
    connect(&s_.settings, &SettingsStore::playbackSourceChanged, this, &LibraryPageModel::sourceChanged);
    connect(&s_.settings, &SettingsStore::artworkSourceChanged, this, [this] {
        emit artworkContextChanged();
        scheduleRefresh();
    });
    connect(&s_.nowPlaying, &NowPlayingService::displayStateChanged, this, changed);
    connect(&s_.favorites, &FavoritesStore::itemsChanged, this, changed);
    connect(&s_.favorites, &FavoritesStore::sessionRemovedIDsChanged, this, changed);
    connect(&s_.recents, &RecentHistoryStore::itemsChanged, this, changed);
    connect(&s_.recents, &RecentHistoryStore::isEnabledChanged, this, changed);
    connect(&s_.localFiles, &LocalFilesStore::playlistsChanged, this, changed);
    connect(&s_.localFiles, &LocalFilesStore::selectedPlaylistChanged, this, changed);
    connect(&s_.localFiles.player(), &InAppPlayerStore::activeIdsChanged, this, changed);
    // The Subsonic store is a pointer that may be null, unlike the stores held by reference, so
    // its signals are connected only when it exists.
    if (s_.subsonic) {
        connect(&s_.subsonic->library(), &SubsonicLibrary::playlistsChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::selectedPlaylistChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::libraryChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::browseChanged, this, changed);
        connect(&s_.subsonic->player(), &InAppPlayerStore::activeIdsChanged, this, changed);
    }
    connect(&s_.youtube, &YouTubeLibraryAccess::changed, this, changed);
    connect(&s_.music, &MusicLibraryAccess::changed, this, changed);
    connect(&s_.spotify, &SpotifyLibraryAccess::changed, this, changed);
    connect(&s_.queue, &UpNextAccess::changed, this, changed);
    if (s_.updater) {
        connect(s_.updater, &UpdaterController::changed, this, changed);
    }
}

// ---- lifecycle

void LibraryPageModel::modeChanged()
{
    // Acts only when the combined state differs from active_. If the panel is hidden first and its
    // mode changes afterwards, the first signal leaves the page and the second does nothing.
    const bool shown = s_.panelState.mode() == PanelState::Mode::playlist && s_.panelState.isPanelVisible();
    if (shown && !active_) {
        enterPage();
    } else if (!shown && active_) {
        leavePage();
    }
}

void LibraryPageModel::enterPage()
{
    // Set before anything else: artworkContext() reports it to the rows, and scheduleRefresh()
    // ignores requests while it is false.
    active_ = true;
    emit artworkContextChanged();
    s_.favorites.triggerArtworkBackfill(QStringLiteral("playlist-view-appear"));
    library().pageEntered();
    consumeUpNextRequest();
    // Recorded after the Up Next request, which clears the selection, and before refresh(). The
    // list already open on entry therefore does not count as a change, and openPlaylistChangedTo()
    // does not run for it.
    lastOpenPlaylistID_ = selectedPlaylist() ? std::optional(selectedPlaylist()->id) : std::nullopt;
    refresh();
}

void LibraryPageModel::leavePage()
{
    // Cleared first, so a scheduleRefresh() call made during the steps below queues nothing.
    active_ = false;
    emit artworkContextChanged();
    // The page-local state lives while the page is on screen; nothing of it
    // waits on the clock once the panel is off screen or in another mode.
    search_.reset();
    openList_.reset();
    browse_.reset();
    // A stop source cannot be re-armed once stopped. The running checkmark waits end with the old
    // one, and the next visit's waits need a new one.
    flashStop_.request_stop();
    flashStop_ = std::stop_source();
    flashing_.clear();
    // Every source is told, not just the active one: sourceChanged() does not call pageLeft() on
    // the source it switches from, so several may have been used during one visit.
    for (const PlaybackSource each : allPlaybackSources()) {
        library(each).pageLeft();
    }
    dropTargetID_.clear();
    upNextOpen_ = false;
    pointerOverList_ = false;
    // Emptied by hand because refresh() does not run for a page that is off screen.
    for (KeyedListModel* m : {list_.rows(), openList_.rows(), upNext_.rows(), search_.rows(), browse_.rows()}) {
        m->setRows({});
    }
    emit searchTextChanged();
    emit globalSearchTextChanged();
    emit pageChanged();
}

void LibraryPageModel::sourceChanged()
{
    emit artworkContextChanged();
    // Runs on a source change even while the page is off screen; only the refresh is skipped then.
    setUpNextOpen(false);
    library().becameActive();
    scheduleRefresh();
}

LibraryPageModel::ArtworkContext LibraryPageModel::artworkContext() const
{
    return ArtworkContext{s_.artworkLookup, &s_.clock, source(),
                          s_.settings.artworkSource() == ArtworkSource::youtube, active_};
}

void LibraryPageModel::requestFavouriteArtwork(const Track& track)
{
    s_.favorites.requestArtworkRefresh(track, source());
}

void LibraryPageModel::consumeUpNextRequest()
{
    if (!s_.panelState.upNextRequested()) {
        return;
    }
    // Cleared before the request is acted on, so it is served once. Should the change signal
    // re-enter this method, the check above ends that call.
    s_.panelState.setUpNextRequested(false);
    plays_.clearSelection();
    setUpNextOpen(true);
}

void LibraryPageModel::setUpNextOpen(bool open)
{
    if (upNextOpen_ == open) {
        return;
    }
    upNextOpen_ = open;
    scheduleRefresh();
}

void LibraryPageModel::scheduleRefresh()
{
    // Five store signals in one turn give one refresh: the first sets refreshQueued_ and the other
    // four return here.
    if (!active_ || refreshQueued_) {
        return;
    }
    refreshQueued_ = true;
    onNextTurn(this, [this] {
        // Reset before refresh() runs, so a change raised during the refresh queues another one
        // instead of being lost. active_ is tested again because the page may have left since the
        // request.
        refreshQueued_ = false;
        if (active_) {
            refresh();
        }
    });
}

// ---- reading the stores

PlaybackSource LibraryPageModel::source() const
{
    return s_.settings.playbackSource();
}

LibrarySource& LibraryPageModel::library() const
{
    return libraries_->of(source());
}

LibrarySource& LibraryPageModel::library(PlaybackSource source) const
{
    return libraries_->of(source);
}

bool LibraryPageModel::spotifyConnected() const
{
    return s_.spotify.connection() == SpotifyLibraryAccess::Connection::connected;
}

std::optional<Playlist> LibraryPageModel::selectedPlaylist() const
{
    std::optional<Playlist> open = library().selectedPlaylist();
    // Null for a source that has no merged favourites list, hence the test before the comparison
    // below.
    const char* merged = profileOf(source()).libraryMergedFavouritesID;
    // The stores keep the list as it was opened; the favourites lists are
    // read live, so a reorder or a new favourite shows at once.
    if (open && (open->id == QLatin1String(P::youtubeFavoritesID) || open->id == QLatin1String(P::musicFavoritesID) ||
                 open->id == QLatin1String(P::spotifyFavoritesID) ||
                 open->id == QLatin1String(P::localFilesFavoritesID) ||
                 (merged && open->id == QLatin1String(merged)))) {
        // If the lookup finds no live list, the copy kept from opening is returned, so the
        // playlist does not appear closed.
        if (auto live = libraryPlaylist(open->id)) {
            return live;
        }
    }
    return open;
}

QList<RecentTrack> LibraryPageModel::recentItems() const
{
    return P::recentItems(s_.recents.items(), source());
}

Playlist LibraryPageModel::favoritesPlaylist() const
{
    return library().favourites();
}

P::StorePlaylistIDs LibraryPageModel::storePlaylistIDs() const
{
    // Spotify's playlists have no set here, and the Subsonic set stays empty when there is no
    // Subsonic store.
    P::StorePlaylistIDs ids;
    for (const Playlist& p : s_.music.playlists()) {
        ids.music.insert(p.id);
    }
    if (s_.subsonic) {
        for (const Playlist& p : s_.subsonic->playlists()) {
            ids.subsonic.insert(p.id);
        }
    }
    for (const Playlist& p : s_.localFiles.playlists()) {
        ids.localFiles.insert(p.id);
    }
    for (const Playlist& p : s_.youtube.playlists()) {
        ids.youtube.insert(p.id);
    }
    return ids;
}

P::NowPlayingReading LibraryPageModel::nowPlayingReading() const
{
    P::NowPlayingReading in;
    in.source = source();
    in.url = s_.nowPlaying.displayState().url;
    in.state = s_.nowPlaying.displayState().state;
    // Each source's own run marks its rows and lists.
    library().readActive(in);
    return in;
}

// ---- page and header

bool LibraryPageModel::browsingSubsonic() const
{
    // The profile is checked first, so a browse level left open in Subsonic does not count while a
    // source without a server library is active.
    return profileOf(source()).serverLibrary && s_.subsonic &&
           s_.subsonic->library().browseLevel().kind != SubsonicLibrary::BrowseLevel::Kind::none;
}

P::Content LibraryPageModel::content() const
{
    return P::content({search_.text(), upNextOpen_, selectedPlaylist().has_value(), browsingSubsonic()});
}

QString LibraryPageModel::contentName() const
{
    // Indexed by the enum's integer value, so the order must match P::Content. A new enumerator
    // needs its name at the same position, or the lookup returns a wrong name or reads past the
    // end.
    static const char* const names[] = {"globalSearch", "upNext", "openPlaylist", "subsonicBrowse", "library"};
    return QString::fromLatin1(names[int(content())]);
}

bool LibraryPageModel::showsSearchField() const
{
    const P::Content c = content();
    return c == P::Content::library || c == P::Content::globalSearch;
}

QString LibraryPageModel::sourceName() const
{
    return toString(source());
}

bool LibraryPageModel::windowDragBlocked() const
{
    return active_ && pointerOverList_ && P::blocksWindowDrag(content());
}

void LibraryPageModel::setPointerOverList(bool over)
{
    // A list's hover can be reported after the page went (its view is torn
    // down after the mode changes): a page off screen has no list under the
    // pointer, and the panel's background must stay draggable.
    over = over && active_;
    if (pointerOverList_ != over) {
        pointerOverList_ = over;
        emit pageChanged();
    }
}

bool LibraryPageModel::updateAvailable() const
{
    return s_.updater && s_.updater->updateAvailable();
}

QString LibraryPageModel::searchPlaceholder() const
{
    return GlobalSearchPolicy::placeholder(source(), spotifyConnected());
}

void LibraryPageModel::refresh()
{
    refreshHeader();
    const std::optional<Playlist> open = selectedPlaylist();
    const std::optional<QString> openID = open ? std::optional(open->id) : std::nullopt;
    // Handled before any rows are listed. Otherwise the newly opened list would be filtered once
    // with the text typed over the previous one.
    if (openID != lastOpenPlaylistID_) {
        openPlaylistChangedTo(openID);
    }
    const P::Content c = content();
    // Only the shown content's rows are kept current: the others are empty,
    // so a hidden list costs nothing to keep current; the library list under
    // the search keeps its rows as they were, refreshed when it shows again.
    if (c == P::Content::library) {
        list_.refresh();
    } else if (!P::keepsHiddenLibraryRows(c)) {
        list_.rows()->setRows({});
    }
    if (c == P::Content::openPlaylist) {
        openList_.refresh();
    } else {
        openList_.clearRows();
    }
    if (c == P::Content::upNext) {
        upNext_.refresh();
    } else {
        upNext_.rows()->setRows({});
    }
    if (c == P::Content::globalSearch) {
        search_.refreshRows();
    } else {
        search_.rows()->setRows({});
    }
    if (c == P::Content::subsonicBrowse) {
        browse_.refresh();
    } else {
        browse_.rows()->setRows({});
    }
    // Sent on every refresh without comparing values, unlike headerChanged, which goes out only
    // when the header differs.
    emit pageChanged();
    emit libraryChanged();
    emit browseChanged();
    emit searchChanged();
}

void LibraryPageModel::refreshHeader()
{
    P::HeaderInputs in;
    in.source = source();
    in.upNextOpen = upNextOpen_;
    if (const auto open = selectedPlaylist()) {
        in.openPlaylistTitle = open->title;
    }
    if (profileOf(in.source).serverLibrary && s_.subsonic) {
        const auto& level = s_.subsonic->library().browseLevel();
        in.browsingSubsonic = level.kind != SubsonicLibrary::BrowseLevel::Kind::none;
        in.browseTitle = L::browseTitle(in.source, level.kind == SubsonicLibrary::BrowseLevel::Kind::artists,
                                        level.kind == SubsonicLibrary::BrowseLevel::Kind::albums, level.artistName);
    }
    // The queue is read only while its pane is open; otherwise the two queue inputs keep their
    // defaults.
    if (upNextOpen_) {
        const QueueSnapshot snapshot = s_.queue.snapshot();
        in.queueCanClear = snapshot.capabilities().canClear;
        in.queueItemCount = int(snapshot.items().size());
    }
    in.youtubeSignedIn = s_.youtube.isSignedIn();
    in.pinned = s_.panelState.isPinned();
    in.recentsEnabled = s_.recents.isEnabled();
    in.updateAvailable = updateAvailable();
    const P::Header next = P::header(in);
    // Most store changes leave the header as it was, so comparing spares its bindings a needless
    // update.
    if (!(next == header_)) {
        header_ = next;
        emit headerChanged();
    }
}

void LibraryPageModel::openPlaylistChangedTo(const std::optional<QString>& id)
{
    // Stored first, so the next refresh() sees the same id and does not reset the filter again. An
    // empty id means the playlist was closed, which also drops the filter and the drop target.
    lastOpenPlaylistID_ = id;
    openList_.listChanged();
    dropTargetID_.clear();
    // Only these three favourites lists ask for missing artwork on opening; the Spotify and local
    // files favourites do not.
    if (id && (*id == QLatin1String(P::youtubeFavoritesID) || *id == QLatin1String(P::musicFavoritesID) ||
               *id == QLatin1String(P::musicAppFavoritesID))) {
        s_.favorites.triggerArtworkBackfill(QStringLiteral("favorites-selected"));
    }
}

// ---- rows

std::optional<Playlist> LibraryPageModel::libraryPlaylist(const QString& id) const
{
    // Looks in the active source's library only, so an id belonging to another source is not
    // searched for there.
    return library().playlist(id);
}

bool LibraryPageModel::youtubeLoading() const
{
    return s_.youtube.isLoading();
}

void LibraryPageModel::setDropTargetID(const QString& id)
{
    // Setting the same row again, as a drag moving within it may do, emits nothing.
    if (dropTargetID_ != id) {
        dropTargetID_ = id;
        emit dropTargetChanged();
    }
}

} // namespace larkspin
