#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/async/Clock.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryGlobalSearch.h"
#include "ui/librarypage/LibraryListPane.h"
#include "ui/librarypage/LibraryOpenPlaylist.h"
#include "ui/librarypage/LibraryPlayActions.h"
#include "ui/librarypage/LibraryListPolicy.h"
#include "ui/librarypage/LibraryPagePolicy.h"
#include "ui/librarypage/LibraryUpNextPane.h"
#include "ui/librarypage/SubsonicBrowsePane.h"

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

// What the library page reads and drives; every one outlives the page.
struct LibraryPageServices {
    using Log = std::function<void(const QString& message, const QString& category)>;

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

// The library page of the player panel (its playlist mode), as QML sees it:
// the page-local state (the Up Next pane being open, drop targets, the
// pointer, the queue checkmarks), the content rule and the header. Its parts
// do the rest: the library list, the open playlist, Up Next, the Subsonic
// browse levels and the global search (each with its row model), and the
// selection and play actions; each source's library is a LibrarySource. The
// rules are LibraryPagePolicy and its sibling policies. Waiting work (the
// 0.3 s server search, the 300 ms network tier, the pending play) runs in
// TaskSlots on the injected clock, and the parts' waits stop when the panel
// leaves playlist mode or goes off screen. Main thread; every store outlives it.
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
    static constexpr Clock::Duration serverSearchDelay{300};
    static constexpr Clock::Duration networkTierDelay{300};
    static constexpr int serverSearchLimit = LibraryPagePolicy::serverSearchLimit;
    static constexpr Clock::Duration queuedFlashDuration{900};

    explicit LibraryPageModel(LibraryPageServices services, QObject* parent = nullptr);
    ~LibraryPageModel() override;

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

    KeyedListModel* libraryRows() { return list_.rows(); }
    KeyedListModel* trackRows() { return openList_.rows(); }
    KeyedListModel* upNextRows() { return upNext_.rows(); }
    KeyedListModel* searchRows() { return search_.rows(); }
    KeyedListModel* browseRows() { return browse_.rows(); }

    // Open playlist.
    std::optional<Playlist> selectedPlaylist() const;
    const QString& searchText() const { return openList_.searchText(); }
    void setSearchText(const QString& text) { openList_.setSearchText(text); }
    QString openState() const { return openList_.openState(); }
    QString emptyText() const { return openList_.emptyText(); }
    bool showsPaging() const { return openList_.showsPaging(); }
    QString truncationNote() const { return openList_.truncationNote(); }
    bool showsLoadMore() const { return openList_.showsLoadMore(); }
    bool loadMoreBusy() const { return openList_.loadMoreBusy(); }
    const QString& dropTargetID() const { return dropTargetID_; }
    void setDropTargetID(const QString& id);
    const QList<Track>& serverMatches() const { return openList_.serverMatches(); }

    // Library list.
    bool youtubeLoading() const;
    QString nextTitle() const { return list_.nextTitle(); }
    QString nextArtURL() const { return list_.nextArtURL(); }
    QList<RecentTrack> recentItems() const;
    Playlist favoritesPlaylist() const;

    QString upNextEmptyText() const { return upNext_.emptyText(); }
    bool upNextOpen() const { return upNextOpen_; }

    // Global search.
    const QString& globalSearchText() const { return search_.text(); }
    void setGlobalSearchText(const QString& text) { search_.setText(text); }
    QString searchPlaceholder() const;
    bool searchBusy() const { return search_.busy(); }
    const QList<Track>& globalOnlineResults() const { return search_.onlineResults(); }
    const std::optional<QString>& globalSearchMessage() const { return search_.message(); }

    bool browseLoading() const { return browse_.loading(); }
    QString browseEmptyText() const { return browse_.emptyText(); }

    // ---- the page's parts
    LibraryPlayActions& plays() { return plays_; }
    LibraryGlobalSearch& search() { return search_; }
    LibraryPagePolicy::NowPlayingReading nowPlayingReading() const;

    // ---- what the parts read and ask of the page
    const LibraryPageServices& services() const { return s_; }
    PlaybackSource source() const;
    // The active source's library, or a source's own.
    LibrarySource& library() const;
    LibrarySource& library(PlaybackSource source) const;
    bool spotifyConnected() const;
    LibraryPagePolicy::StorePlaylistIDs storePlaylistIDs() const;
    // Lists the shown content again on the next turn.
    void scheduleRefresh();
    // The row's queue action shows its checkmark for a moment.
    void flashQueued(const QString& key);
    bool isFlashing(const QString& key) const { return flashing_.contains(key); }
    const QSet<QString>& flashing() const { return flashing_; }
    void log(const QString& message, const QString& category = QStringLiteral("queue")) const;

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
    void recentClicked(int index) { list_.recentClicked(index); }
    void recentQueue(int index, bool next) { list_.recentQueue(index, next); }
    void authorizeAppleMusic();
    void signInGoogle();
    void cancelSignIn();
    void reconnectSpotify();
    void openSpotifyPlaylist(const QString& webPlaylistID);

    // Open playlist rows (by row key).
    void trackClicked(const QString& key) { openList_.trackClicked(key); }
    void trackButton(const QString& key) { openList_.trackButton(key); }
    void trackRemove(const QString& key) { openList_.trackRemove(key); }
    void trackQueue(const QString& key, bool next) { openList_.trackQueue(key, next); }
    bool dropOnTrack(const QString& targetKey, const QString& payload) { return openList_.dropOnTrack(targetKey, payload); }
    void setPagingVisible(bool visible) { openList_.setPagingVisible(visible); }
    void loadMoreLiked() { openList_.loadMoreLiked(); }

    // Up Next rows.
    void upNextClicked(const QString& key) { upNext_.clicked(key); }
    void upNextRemove(const QString& key) { upNext_.remove(key); }
    bool dropOnUpNext(const QString& targetKey, const QString& payload) { return upNext_.drop(targetKey, payload); }

    // Global search rows.
    void searchResultClicked(const QString& key) { search_.resultClicked(key); }
    void searchResultQueue(const QString& key, bool next) { search_.resultQueue(key, next); }
    void toggleSpotifySaved(const QString& key) { search_.toggleSpotifySaved(key); }
    void searchYouTubeOnline() { search_.searchYouTubeOnline(); }
    void clearGlobalSearch() { search_.clear(); }

    // Subsonic browse.
    void openArtists() { browse_.openArtists(); }
    void browseRowClicked(const QString& key) { browse_.rowClicked(key); }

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
    void modeChanged();
    void enterPage();
    void leavePage();
    void sourceChanged();
    void consumeUpNextRequest();
    void refresh();
    void refreshHeader();
    void setUpNextOpen(bool open);
    void openPlaylistChangedTo(const std::optional<QString>& id);

    std::optional<Playlist> libraryPlaylist(const QString& id) const;
    bool browsingSubsonic() const;

    LibraryPageServices s_;
    std::unique_ptr<LibrarySources> libraries_;
    bool active_ = false;
    bool refreshQueued_ = false;
    LibraryPagePolicy::Header header_;

    LibraryGlobalSearch search_;
    LibraryOpenPlaylist openList_;
    LibraryPlayActions plays_;
    LibraryUpNextPane upNext_;
    SubsonicBrowsePane browse_;
    LibraryListPane list_;

    // Page-local state.
    QString dropTargetID_;
    bool upNextOpen_ = false;
    bool pointerOverList_ = false;
    std::optional<QString> lastOpenPlaylistID_;
    // Rows whose queue action shows its checkmark; each ends on the clock.
    QSet<QString> flashing_;
    std::stop_source flashStop_;
};

} // namespace larkspin
