#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/LibraryPagePolicy.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class FavoritesStore;
class LibrarySource;
class LibrarySources;
class LocalFilesStore;
class MusicLibraryAccess;
class NowPlayingService;
class PanelState;
class RowArtworkLookup;
class RecentHistoryStore;
class SettingsStore;
class SpotifyLibraryAccess;
class SubsonicStore;
class UpNextAccess;
class UpdaterController;
class YouTubeLibraryAccess;

// The library page of the player panel (its playlist mode): the page-local
// state (the open playlist's filter and server matches, the global search,
// the Up Next pane, the Spotify selection, drop targets), the content rule,
// the per-source selection, the lists as keyed row models, and every action
// of the page's rows: opening, playing on the row's own source, queueing,
// removing and reordering. The rules are LibraryPagePolicy and its sibling
// policies; this class reads the stores into them and acts. Waiting work (the
// 0.3 s server search, the 300 ms network tier, the pending play) runs in
// TaskSlots on the injected clock, and all of it stops when the panel leaves
// playlist mode or goes off screen. Main thread; every collaborator outlives it.
class LibraryPageModel : public QObject {
    Q_OBJECT
    // Page.
    Q_PROPERTY(QString content READ contentName NOTIFY pageChanged)
    Q_PROPERTY(bool showsSearchField READ showsSearchField NOTIFY pageChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY pageChanged)
    Q_PROPERTY(bool windowDragBlocked READ windowDragBlocked NOTIFY pageChanged)
    // Header.
    Q_PROPERTY(bool backShown READ backShown NOTIFY headerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(bool clearUpNextShown READ clearUpNextShown NOTIFY headerChanged)
    Q_PROPERTY(bool musicRefreshShown READ musicRefreshShown NOTIFY headerChanged)
    Q_PROPERTY(bool youtubeRefreshShown READ youtubeRefreshShown NOTIFY headerChanged)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY headerChanged)
    Q_PROPERTY(QString pinHelp READ pinHelp NOTIFY headerChanged)
    Q_PROPERTY(QString recentSymbol READ recentSymbol NOTIFY headerChanged)
    Q_PROPERTY(QString recentHelp READ recentHelp NOTIFY headerChanged)
    Q_PROPERTY(QString settingsHelp READ settingsHelp NOTIFY headerChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY headerChanged)
    // Lists.
    Q_PROPERTY(larkspin::KeyedListModel* libraryRows READ libraryRows CONSTANT)
    Q_PROPERTY(larkspin::KeyedListModel* trackRows READ trackRows CONSTANT)
    Q_PROPERTY(larkspin::KeyedListModel* upNextRows READ upNextRows CONSTANT)
    Q_PROPERTY(larkspin::KeyedListModel* searchRows READ searchRows CONSTANT)
    Q_PROPERTY(larkspin::KeyedListModel* browseRows READ browseRows CONSTANT)
    // Open playlist.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString openState READ openState NOTIFY openPlaylistChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY openPlaylistChanged)
    Q_PROPERTY(bool showsPaging READ showsPaging NOTIFY openPlaylistChanged)
    Q_PROPERTY(QString truncationNote READ truncationNote NOTIFY openPlaylistChanged)
    Q_PROPERTY(bool showsLoadMore READ showsLoadMore NOTIFY openPlaylistChanged)
    Q_PROPERTY(bool loadMoreBusy READ loadMoreBusy NOTIFY openPlaylistChanged)
    Q_PROPERTY(QString dropTargetID READ dropTargetID WRITE setDropTargetID NOTIFY dropTargetChanged)
    // Library list.
    Q_PROPERTY(bool youtubeLoading READ youtubeLoading NOTIFY libraryChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY libraryChanged)
    Q_PROPERTY(QString nextArtURL READ nextArtURL NOTIFY libraryChanged)
    // Up Next.
    Q_PROPERTY(QString upNextEmptyText READ upNextEmptyText NOTIFY upNextChanged)
    // Global search.
    Q_PROPERTY(QString globalSearchText READ globalSearchText WRITE setGlobalSearchText NOTIFY globalSearchTextChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY pageChanged)
    Q_PROPERTY(bool searchBusy READ searchBusy NOTIFY searchChanged)
    // Subsonic browse.
    Q_PROPERTY(bool browseLoading READ browseLoading NOTIFY browseChanged)
    Q_PROPERTY(QString browseEmptyText READ browseEmptyText NOTIFY browseChanged)

public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        SettingsStore& settings;
        PanelState& panelState;
        NowPlayingService& nowPlaying;
        FavoritesStore& favorites;
        RecentHistoryStore& recents;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic; // none while Subsonic is not built
        YouTubeLibraryAccess& youtube;
        MusicLibraryAccess& music;
        SpotifyLibraryAccess& spotify;
        UpNextAccess& queue;
        UpdaterController* updater;
        Clock& clock;
        // The catalogue look-ups of the song rows' covers; none: each row shows its own.
        RowArtworkLookup* artworkLookup;
        // Brings up the settings window at its settings section.
        std::function<void()> openSettings;
        Log log; // LogService when empty
    };

    static constexpr Clock::Duration serverSearchDelay{300};
    static constexpr Clock::Duration networkTierDelay{300};
    static constexpr int serverSearchLimit = LibraryPagePolicy::serverSearchLimit;
    static constexpr Clock::Duration queuedFlashDuration{900};

    explicit LibraryPageModel(Services services, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    // The names every row model carries, in order (the first is the key).
    static QStringList rowRoles();

    // What a song row's cover improvement reads of the page; it changes with
    // artworkContextChanged.
    struct ArtworkContext {
        RowArtworkLookup* lookup = nullptr;
        Clock* clock = nullptr;
        PlaybackSource source = PlaybackSource::youtube;
        bool youtubeArtworkPreferred = false;
        bool active = false; // on screen: rows may look up and wait
    };
    ArtworkContext artworkContext() const;
    // A favourites row asks the store to refresh its favourite's artwork.
    void requestFavouriteArtwork(const Track& track);

    // Page.
    LibraryPagePolicy::Content content() const;
    QString contentName() const;
    bool showsSearchField() const;
    QString sourceName() const;
    bool windowDragBlocked() const;
    bool isActive() const { return active_; }

    // Header.
    bool backShown() const { return header_.back; }
    QString title() const { return header_.title; }
    bool clearUpNextShown() const { return header_.clearUpNext; }
    bool musicRefreshShown() const { return header_.musicRefresh; }
    bool youtubeRefreshShown() const { return header_.youtubeRefresh; }
    QString pinSymbol() const { return header_.pinSymbol; }
    QString pinHelp() const { return header_.pinHelp; }
    QString recentSymbol() const { return header_.recentSymbol; }
    QString recentHelp() const { return header_.recentHelp; }
    QString settingsHelp() const { return header_.settingsHelp; }
    bool updateAvailable() const;

    KeyedListModel* libraryRows() { return &libraryRows_; }
    KeyedListModel* trackRows() { return &trackRows_; }
    KeyedListModel* upNextRows() { return &upNextRows_; }
    KeyedListModel* searchRows() { return &searchRows_; }
    KeyedListModel* browseRows() { return &browseRows_; }

    // Open playlist.
    std::optional<Playlist> selectedPlaylist() const;
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString openState() const { return openState_; }
    QString emptyText() const { return emptyText_; }
    bool showsPaging() const { return showsPaging_; }
    QString truncationNote() const { return truncationNote_; }
    bool showsLoadMore() const { return showsLoadMore_; }
    bool loadMoreBusy() const { return loadMoreBusy_; }
    const QString& dropTargetID() const { return dropTargetID_; }
    void setDropTargetID(const QString& id);
    const QList<Track>& serverMatches() const { return serverMatches_; }
    const QList<LibraryPagePolicy::TrackEntry>& entries() const { return entries_; }

    // Library list.
    bool youtubeLoading() const;
    QString nextTitle() const { return nextTitle_; }
    QString nextArtURL() const { return nextArtURL_; }
    QList<RecentTrack> recentItems() const;
    Playlist favoritesPlaylist() const;

    QString upNextEmptyText() const { return upNextEmptyText_; }
    bool upNextOpen() const { return upNextOpen_; }

    // Global search.
    const QString& globalSearchText() const { return globalSearchText_; }
    void setGlobalSearchText(const QString& text);
    QString searchPlaceholder() const;
    bool searchBusy() const { return globalSearchLoading_ || globalOnlineLoading_; }
    const QList<Track>& globalSearchResults() const { return globalSearchResults_; }
    const QList<Track>& globalOnlineResults() const { return globalOnlineResults_; }
    const std::optional<QString>& globalSearchMessage() const { return globalSearchMessage_; }
    bool globalSearchLoading() const { return globalSearchLoading_; }

    bool browseLoading() const;
    QString browseEmptyText() const;

    // ---- the page's selection and play operations (also for tests)
    void selectPlaylist(const Playlist& playlist);
    void clearSelection();
    PlaybackSource rowOrigin(const Playlist& playlist, const std::optional<Track>& track) const;
    void pinActiveSource(PlaybackSource source);
    void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex);
    void playPlaylist(const Playlist& playlist);
    void playSearchResult(int index, const QList<Track>& results);
    void playSpotifyFavorite(const Track& track, const std::optional<Playlist>& playlist);
    void playRecent(const RecentTrack& recent);
    bool reorderPlaylistTrack(const QString& draggedID, const QString& beforeID, const Playlist& playlist);
    LibraryPagePolicy::NowPlayingReading nowPlayingReading() const;

public slots:
    // Header.
    void back();
    void clearUpNext();
    void refreshPlaylists();
    void disconnectYouTube();
    void togglePin();
    void toggleRecents();
    void openSettings();
    void close();

    // Library list.
    void openUpNext();
    void openPlaylist(const QString& playlistID);
    void playlistControl(const QString& playlistID);
    void exitPlaylist();
    void clearRecents();
    void recentClicked(int index);
    void recentQueue(int index, bool next);
    void authorizeAppleMusic();
    void signInGoogle();
    void cancelSignIn();
    void reconnectSpotify();
    void openSpotifyPlaylist(const QString& webPlaylistID);

    // Open playlist rows (by row key).
    void trackClicked(const QString& key);
    void trackButton(const QString& key);
    void trackRemove(const QString& key);
    void trackQueue(const QString& key, bool next);
    bool dropOnTrack(const QString& targetKey, const QString& payload);
    void setPagingVisible(bool visible);
    void loadMoreLiked();

    // Up Next rows.
    void upNextClicked(const QString& key);
    void upNextRemove(const QString& key);
    bool dropOnUpNext(const QString& targetKey, const QString& payload);

    // Global search rows.
    void searchResultClicked(const QString& key);
    void searchResultQueue(const QString& key, bool next);
    void toggleSpotifySaved(const QString& key);
    void searchYouTubeOnline();
    void clearGlobalSearch();

    // Subsonic browse.
    void openArtists();
    void browseRowClicked(const QString& key);

    // The pointer is over one of the page's list regions.
    void setPointerOverList(bool over);
    // Escape with the page focused.
    void exitCommand();

signals:
    void pageChanged();
    void headerChanged();
    void openPlaylistChanged();
    void searchTextChanged();
    void dropTargetChanged();
    void libraryChanged();
    void upNextChanged();
    void globalSearchTextChanged();
    void searchChanged();
    void browseChanged();
    void artworkContextChanged();

private:
    void connectStores();
    void flashQueued(const QString& key);
    void modeChanged();
    void enterPage();
    void leavePage();
    void sourceChanged();
    void consumeUpNextRequest();
    void scheduleRefresh();
    void refresh();
    void refreshHeader();
    void refreshLibrary();
    void refreshOpenPlaylist();
    void refreshUpNext();
    void refreshSearchPane();
    void refreshBrowse();
    void setUpNextOpen(bool open);
    void openPlaylistChangedTo(const std::optional<QString>& id);

    static KeyedListModel::Row trackRow(const QString& key, const Track& track, bool flashing);
    KeyedListModel::Row playlistRow(const LibraryListPolicy::Row& row, const Playlist& playlist) const;
    std::optional<Playlist> libraryPlaylist(const QString& id) const;
    const LibraryPagePolicy::TrackEntry* entryForKey(const QString& key) const;
    std::optional<QueueItem> queueItemForKey(const QString& key) const;
    std::optional<std::pair<Track, QList<Track>>> searchResultForKey(const QString& key) const;
    LibraryPagePolicy::StorePlaylistIDs storePlaylistIDs() const;
    PlaybackSource source() const;
    // The active source's library, or a source's own.
    LibrarySource& library() const;
    LibrarySource& library(PlaybackSource source) const;
    bool spotifyConnected() const;
    bool browsingSubsonic() const;
    void log(const QString& message, const QString& category = QStringLiteral("queue")) const;

    void scheduleServerSearch(const QString& text);
    QCoro::Task<> runServerSearch(QString query, QString playlistID, PlaybackSource source, std::stop_token stop);
    void scheduleGlobalSearch(const QString& text);
    QCoro::Task<> runNetworkTier(PlaybackSource source, QString query, std::stop_token stop);
    QCoro::Task<> runYouTubeOnline(QString query, std::stop_token stop);
    void requestAppleMusicAccessForSearchIfNeeded();

    Services s_;
    std::unique_ptr<LibrarySources> libraries_;
    bool active_ = false;
    bool refreshQueued_ = false;
    LibraryPagePolicy::Header header_;

    KeyedListModel libraryRows_;
    KeyedListModel trackRows_;
    KeyedListModel upNextRows_;
    KeyedListModel searchRows_;
    KeyedListModel browseRows_;

    // Page-local state.
    QString searchText_;
    QList<Track> serverMatches_;
    // The list and source the matches were searched for: dropped when either changes.
    QString serverMatchesPlaylistID_;
    PlaybackSource serverMatchesSource_ = PlaybackSource::youtube;
    TaskSlot serverSearchTask_;
    QString globalSearchText_;
    QList<Track> globalSearchResults_;
    QList<Track> globalOnlineResults_;
    TaskSlot globalSearchTask_;
    bool globalSearchLoading_ = false;
    std::optional<QString> globalSearchMessage_;
    bool globalOnlineLoading_ = false;
    TaskSlot onlineSearchTask_;
    bool appleMusicPromptRequested_ = false;
    QString dropTargetID_;
    bool upNextOpen_ = false;
    bool pointerOverList_ = false;
    // The one pending play (YouTube resolve, Subsonic load, Apple Music row): the last pick wins.
    TaskSlot playTask_;
    TaskSlot pagingTask_;
    TaskSlot browseTask_;
    TaskSlot accessTask_;
    std::optional<QString> lastOpenPlaylistID_;
    // Rows whose queue action shows its checkmark; each ends on the clock.
    QSet<QString> flashing_;
    std::stop_source flashStop_;

    // The content's derived values.
    QList<LibraryPagePolicy::TrackEntry> entries_;
    std::optional<Playlist> openPlaylist_;
    QString openState_;
    QString emptyText_;
    bool showsPaging_ = false;
    QString truncationNote_;
    bool showsLoadMore_ = false;
    bool loadMoreBusy_ = false;
    QString nextTitle_;
    QString nextArtURL_;
    QString upNextEmptyText_;
    std::optional<QueueSnapshot> snapshot_;
    QList<RecentTrack> recentItems_;
    QList<Track> spotifyResultsShown_;
};

} // namespace larkspin
