#include "ui/librarypage/LibraryPageModel.h"

#include "services/UpdaterController.h"
#include "core/TitleCleaner.h"
#include "core/async/NextTurn.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "logging/LogService.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySources.h"
#include "ui/librarypage/TrackRowPolicy.h"
#include "ui/librarypage/UpNextPolicy.h"

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace L = LibraryListPolicy;
namespace R = LibraryPageRows;

LibraryPageModel::LibraryPageModel(LibraryPageServices services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , libraries_(std::make_unique<LibrarySources>(
          LibrarySources::Stores{s_.youtube, s_.music, s_.subsonic, s_.spotify, s_.localFiles},
          LibrarySource::Context{s_.favorites, s_.nowPlaying, s_.clock,
                                 [this](const QString& message, const QString& category) { log(message, category); }}))
    , search_(*this)
    , openList_(*this)
    , libraryRows_(R::roles())
    , upNextRows_(R::roles())
    , browseRows_(R::roles())
{
    connectStores();
    if (s_.panelState.mode() == PanelState::Mode::playlist && s_.panelState.isPanelVisible()) {
        enterPage();
    }
}

LibraryPageModel::~LibraryPageModel()
{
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
    [](LibraryPageModel* self, QString key, std::stop_token stop) -> QCoro::Task<> {
        co_await self->s_.clock.sleep(queuedFlashDuration, stop);
        if (stop.stop_requested()) {
            co_return;
        }
        self->flashing_.remove(key);
        self->scheduleRefresh();
    }(this, key, flashStop_.get_token());
}

void LibraryPageModel::log(const QString& message, const QString& category) const
{
    if (s_.log) {
        s_.log(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

void LibraryPageModel::connectStores()
{
    const auto changed = [this] { scheduleRefresh(); };
    connect(&s_.panelState, &PanelState::modeChanged, this, &LibraryPageModel::modeChanged);
    connect(&s_.panelState, &PanelState::isPanelVisibleChanged, this, &LibraryPageModel::modeChanged);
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
    connect(&s_.localFiles, &LocalFilesStore::activePlaylistIdChanged, this, changed);
    connect(&s_.localFiles, &LocalFilesStore::activeTrackIdChanged, this, changed);
    if (s_.subsonic) {
        connect(&s_.subsonic->library(), &SubsonicLibrary::playlistsChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::selectedPlaylistChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::libraryChanged, this, changed);
        connect(&s_.subsonic->library(), &SubsonicLibrary::browseChanged, this, changed);
        connect(s_.subsonic, &SubsonicStore::activeIdsChanged, this, changed);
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
    const bool shown = s_.panelState.mode() == PanelState::Mode::playlist && s_.panelState.isPanelVisible();
    if (shown && !active_) {
        enterPage();
    } else if (!shown && active_) {
        leavePage();
    }
}

void LibraryPageModel::enterPage()
{
    active_ = true;
    emit artworkContextChanged();
    s_.favorites.triggerArtworkBackfill(QStringLiteral("playlist-view-appear"));
    library().pageEntered();
    consumeUpNextRequest();
    lastOpenPlaylistID_ = selectedPlaylist() ? std::optional(selectedPlaylist()->id) : std::nullopt;
    refresh();
}

void LibraryPageModel::leavePage()
{
    active_ = false;
    emit artworkContextChanged();
    // The page-local state lives while the page is on screen; nothing of it
    // waits on the clock once the panel is off screen or in another mode.
    search_.reset();
    openList_.reset();
    browseTask_.cancel();
    flashStop_.request_stop();
    flashStop_ = std::stop_source();
    flashing_.clear();
    for (const PlaybackSource each : allPlaybackSources()) {
        library(each).pageLeft();
    }
    dropTargetID_.clear();
    upNextOpen_ = false;
    pointerOverList_ = false;
    for (KeyedListModel* m : {&libraryRows_, openList_.rows(), &upNextRows_, search_.rows(), &browseRows_}) {
        m->setRows({});
    }
    emit searchTextChanged();
    emit globalSearchTextChanged();
    emit pageChanged();
}

void LibraryPageModel::sourceChanged()
{
    emit artworkContextChanged();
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
    s_.panelState.setUpNextRequested(false);
    clearSelection();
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
    if (!active_ || refreshQueued_) {
        return;
    }
    refreshQueued_ = true;
    onNextTurn(this, [this] {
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
    // The stores keep the list as it was opened; the favourites lists are
    // read live, so a reorder or a new favourite shows at once.
    if (open && (open->id == QLatin1String(P::youtubeFavoritesID) || open->id == QLatin1String(P::musicFavoritesID) ||
                 open->id == QLatin1String(P::spotifyFavoritesID) ||
                 open->id == QLatin1String(P::localFilesFavoritesID) ||
                 (open->id == QLatin1String(P::musicAppFavoritesID) && source() == PlaybackSource::music))) {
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

PlaybackSource LibraryPageModel::rowOrigin(const Playlist& playlist, const std::optional<Track>& track) const
{
    return P::rowOrigin(playlist.id, track, storePlaylistIDs(), source());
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
    return source() == PlaybackSource::subsonic && s_.subsonic &&
           s_.subsonic->library().browseLevel().kind != SubsonicLibrary::BrowseLevel::Kind::none;
}

P::Content LibraryPageModel::content() const
{
    return P::content({search_.text(), upNextOpen_, selectedPlaylist().has_value(), browsingSubsonic()});
}

QString LibraryPageModel::contentName() const
{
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
    return pointerOverList_ && P::blocksWindowDrag(content());
}

void LibraryPageModel::setPointerOverList(bool over)
{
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
    if (openID != lastOpenPlaylistID_) {
        openPlaylistChangedTo(openID);
    }
    const P::Content c = content();
    // Only the shown content's rows are kept: the others are empty, so a
    // hidden list costs nothing to keep current.
    if (c == P::Content::library) {
        refreshLibrary();
    } else {
        libraryRows_.setRows({});
    }
    if (c == P::Content::openPlaylist) {
        openList_.refresh();
    } else {
        openList_.clearRows();
    }
    if (c == P::Content::upNext) {
        refreshUpNext();
    } else {
        upNextRows_.setRows({});
    }
    if (c == P::Content::globalSearch) {
        search_.refreshRows();
    } else {
        search_.rows()->setRows({});
    }
    if (c == P::Content::subsonicBrowse) {
        refreshBrowse();
    } else {
        browseRows_.setRows({});
    }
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
    if (in.source == PlaybackSource::subsonic && s_.subsonic) {
        const auto& level = s_.subsonic->library().browseLevel();
        in.browsingSubsonic = level.kind != SubsonicLibrary::BrowseLevel::Kind::none;
        in.browseTitle = L::browseTitle(in.source, level.kind == SubsonicLibrary::BrowseLevel::Kind::artists,
                                        level.kind == SubsonicLibrary::BrowseLevel::Kind::albums, level.artistName);
    }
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
    if (!(next == header_)) {
        header_ = next;
        emit headerChanged();
    }
}

void LibraryPageModel::openPlaylistChangedTo(const std::optional<QString>& id)
{
    lastOpenPlaylistID_ = id;
    openList_.listChanged();
    dropTargetID_.clear();
    if (id && (*id == QLatin1String(P::youtubeFavoritesID) || *id == QLatin1String(P::musicFavoritesID) ||
               *id == QLatin1String(P::musicAppFavoritesID))) {
        s_.favorites.triggerArtworkBackfill(QStringLiteral("favorites-selected"));
    }
}

// ---- rows

std::optional<Playlist> LibraryPageModel::libraryPlaylist(const QString& id) const
{
    return library().playlist(id);
}

KeyedListModel::Row LibraryPageModel::playlistRow(const L::Row& r, const Playlist& playlist) const
{
    KeyedListModel::Row row = R::emptyRow(r.key, QStringLiteral("playlist"));
    const bool isMusic = source() == PlaybackSource::music;
    const P::Tile tile = P::playlistTile(playlist, isMusic);
    row[R::rPlaylistID] = playlist.id;
    row[R::rTitle] = P::playlistTitle(playlist);
    row[R::rTileSymbol] = tile.symbol;
    row[R::rTileOpacity] = tile.symbolOpacity;
    row[R::rArtURL] = tile.artworkURL;
    row[R::rTrailing] = r.trailing;
    row[R::rHasControls] = r.controls != L::PlayControls::none;

    const P::NowPlayingReading np = nowPlayingReading();
    bool playing = false;
    bool showStop = false;
    if (r.controls == L::PlayControls::spotifyList) {
        playing = P::playlistContainsNowPlaying(np, playlist) && np.state == QLatin1String("playing");
        const bool usable = !playlist.items.isEmpty() &&
                            !(source() == PlaybackSource::spotify && s_.spotify.isTransportUnavailable());
        row[R::rControlsEnabled] = usable;
        row[R::rControlsOpacity] = playlist.items.isEmpty() ? 0.35 : 1.0;
    } else if (r.controls != L::PlayControls::none) {
        const bool explicitly = P::playlistExplicitlyActive(np, playlist.id);
        playing = P::shouldToggleTransport(np, explicitly);
        showStop = explicitly;
    }
    row[R::rActive] = showStop;
    row[R::rShowStop] = showStop;
    row[R::rButtonSymbol] = playing ? QStringLiteral("pause") : QStringLiteral("play");
    row[R::rButtonHelp] = playing ? QStringLiteral("Pause playlist") : QStringLiteral("Play playlist");
    return row;
}

void LibraryPageModel::refreshLibrary()
{
    const PlaybackSource src = source();
    recentItems_ = recentItems();
    L::Inputs in;
    in.source = src;
    in.musicStatus = s_.music.status();
    in.canOpenMusicPrivacy = s_.music.canOpenPrivacySettings();
    in.upcomingCount = s_.queue.upcomingCount();
    in.recentsEnabled = s_.recents.isEnabled();
    in.recentCount = int(recentItems_.size());
    in.youtubeSignedIn = s_.youtube.isSignedIn();
    in.authError = s_.youtube.authError();
    in.youtubeLoading = s_.youtube.isLoading();
    in.musicLibraryLoading = s_.music.isLibraryLoading();
    const Playlist favourites = library().listedFavourites();
    in.favouritesCount = int(favourites.items.size());
    in.favouritesID = favourites.id;
    const QList<Playlist> lists = library().playlists();
    for (const Playlist& p : lists) {
        in.playlistIDs.append(p.id);
    }
    in.spotify = s_.spotify.connection();
    in.spotifyRateLimited = s_.spotify.isRateLimited();
    in.spotifyLibraryError = s_.spotify.libraryErrorMessage();
    in.spotifyAuthMessage = s_.spotify.lastAuthMessage();
    in.spotifyLikedLoading = s_.spotify.likedLoading();
    in.spotifyPlaylistsLoading = s_.spotify.playlistsLoading();
    for (const auto& p : s_.spotify.playlists()) {
        in.spotifyPlaylists.append({p.id, p.name, p.ownedByUser || p.collaborative});
    }

    const bool spotifyBlocked = src == PlaybackSource::spotify && s_.spotify.isTransportUnavailable();
    QList<KeyedListModel::Row> out;
    for (const L::Row& r : L::rows(in)) {
        if (r.kind == L::RowKind::playlist) {
            if (const auto p = libraryPlaylist(r.playlistID)) {
                out.append(playlistRow(r, *p));
            }
            continue;
        }
        if (r.kind == L::RowKind::recent) {
            const RecentTrack& recent = recentItems_[r.index];
            const PlaybackSource origin = P::recentOrigin(recent);
            Track t = P::recentAsTrack(recent, origin);
            // The row shows the entry as it was recorded.
            t.id = recent.id;
            t.videoID = recent.videoID;
            t.sourceURL.clear();
            KeyedListModel::Row row = R::trackRow(r.key, t, flashing_.contains(r.key));
            row[R::rKind] = QStringLiteral("recent");
            row[R::rCount] = r.index;
            row[R::rCanQueue] = s_.queue.canEnqueue(origin);
            row[R::rTrailing] = TrackRowPolicy::trailingReservation(false, row[R::rCanQueue].toBool());
            row[R::rRowEnabled] = !spotifyBlocked;
            out.append(row);
            continue;
        }
        KeyedListModel::Row row = R::emptyRow(r.key, R::kindName(r.kind));
        row[R::rText] = r.text;
        row[R::rStyle] = R::styleName(r.style);
        row[R::rSpinner] = r.spinner;
        row[R::rClearButton] = r.clearButton;
        row[R::rCount] = r.count;
        row[R::rPlaylistID] = r.playlistID;
        out.append(row);
    }
    libraryRows_.setRows(std::move(out));

    const std::optional<Track> next = in.upcomingCount > 0 ? s_.queue.peekNextTrack() : std::nullopt;
    nextTitle_ = next ? TitleCleaner::clean(next->title) : QString();
    nextArtURL_ = next ? (next->artworkURL.isEmpty() ? next->thumbnailURL : next->artworkURL) : QString();
}

bool LibraryPageModel::youtubeLoading() const
{
    return s_.youtube.isLoading();
}

void LibraryPageModel::setDropTargetID(const QString& id)
{
    if (dropTargetID_ != id) {
        dropTargetID_ = id;
        emit dropTargetChanged();
    }
}

bool LibraryPageModel::browseLoading() const
{
    return s_.subsonic && s_.subsonic->library().browseLoading();
}

QString LibraryPageModel::browseEmptyText() const
{
    if (!s_.subsonic || s_.subsonic->library().browseLoading()) {
        return {};
    }
    const auto& level = s_.subsonic->library().browseLevel();
    if (level.kind == SubsonicLibrary::BrowseLevel::Kind::artists && s_.subsonic->library().browseArtists().isEmpty()) {
        return L::browseEmptyText(false);
    }
    if (level.kind == SubsonicLibrary::BrowseLevel::Kind::albums && s_.subsonic->library().browseAlbums().isEmpty()) {
        return L::browseEmptyText(true);
    }
    return {};
}

void LibraryPageModel::refreshBrowse()
{
    QList<KeyedListModel::Row> out;
    if (s_.subsonic) {
        const auto& level = s_.subsonic->library().browseLevel();
        if (level.kind == SubsonicLibrary::BrowseLevel::Kind::artists) {
            for (const SubsonicArtistSummary& a : s_.subsonic->library().browseArtists()) {
                KeyedListModel::Row row = R::emptyRow(QStringLiteral("artist-") + a.id, QStringLiteral("artist"));
                row[R::rTitle] = L::artistTitle(a.name);
                row[R::rTileSymbol] = QStringLiteral("music.mic");
                out.append(row);
            }
        } else if (level.kind == SubsonicLibrary::BrowseLevel::Kind::albums) {
            for (const SubsonicAlbumSummary& a : s_.subsonic->library().browseAlbums()) {
                KeyedListModel::Row row = R::emptyRow(QStringLiteral("album-") + a.id, QStringLiteral("album"));
                row[R::rTitle] = L::albumTitle(a.name, a.title);
                row[R::rTileSymbol] = QStringLiteral("square.stack");
                out.append(row);
            }
        }
    }
    browseRows_.setRows(std::move(out));
}

} // namespace larkspin
