#pragma once

#include "artwork/ArtworkService.h"
#include "core/PlaybackSource.h"
#include "shortcuts/HotKeyChord.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/SourcePanelFacts.h"

#include <QObject>
#include <QVariantMap>

class QSettings;

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

class AppNotifications;
class Clock;
class FolderChooser;
class MusicFolderChoice;
class Opener;
class CoordinatorWiring;
class FavoritesStore;
class LocalFilesStore;
class LyricsProviding;
class MusicCatalogPlayback;
class MusicKitController;
class MusicLibraryAccess;
class MusicPlaylistRun;
class NowPlayingService;
class PlaybackExtrasBackend;
class PlaylistStore;
class PowerStatus;
class QuickSearchNowPlaying;
class ResultTarget;
class SettingsStore;
class SourceDriver;
class SourceQueue;
class SpotifyAppControl;
class SpotifyLibraryAccess;
class SpotifyLibraryStore;
class SubsonicCredentialsStore;
class SubsonicStore;
class YouTubeAPIService;
class YouTubeLibraryAccess;
class YouTubeSafariExtensionBridge;
class YouTubeSearchAllowance;
class YouTubeSignIn;

// What the library page reaches of each source; each source fills its own.
struct LibraryPageReach {
    LocalFilesStore* localFiles = nullptr;
    SubsonicStore* subsonic = nullptr; // none while Subsonic is not built
    YouTubeLibraryAccess* youtube = nullptr;
    MusicLibraryAccess* music = nullptr;
    SpotifyLibraryAccess* spotify = nullptr;
};

// What quick search reaches of each source; each source fills its own.
struct QuickSearchReach {
    LocalFilesStore* localFiles = nullptr;
    SubsonicStore* subsonic = nullptr; // none when the environment brings its own player
    SubsonicCredentialsStore* subsonicCredentials = nullptr;
    // Apple Music access as the controller reads it; none: unavailable.
    MusicKitController* musicKit = nullptr;
    MusicLibraryAccess* musicLibrary = nullptr;
    // Plays Apple Music rows in the app; none where the system cannot.
    MusicCatalogPlayback* musicCatalog = nullptr;
    // Plays a result list through the Music app; none where it is not installed.
    MusicPlaylistRun* musicRun = nullptr;
    SpotifyAppControl* spotifyApp = nullptr;
    SpotifyLibraryStore* spotifyLibrary = nullptr;
    PlaylistStore* youtubeAccount = nullptr;
    // Built on the first search: most sessions never search the catalogue.
    std::function<YouTubeAPIService&()> youtubeCatalogue;
    YouTubeSearchAllowance* youtubeAllowance = nullptr;
};

// What the settings windows reach of each source; each source fills its own.
struct SettingsReach {
    SpotifyAppControl* spotifyApp = nullptr;
    YouTubeSignIn* youtubeSignIn = nullptr;
    // The browser bridge as the setup's facts read it: none before the
    // services start it (the windows are handed a later one), and the
    // defaults where it remembers the companion extension's browser.
    YouTubeSafariExtensionBridge* youtubeBridge = nullptr;
    QSettings* bridgeDefaults = nullptr;
    // Opens a web address in the Chromium browser.
    std::function<void(const QString& url)> openInChrome;
};

// One settings window's pages, which each source adds its own to.
struct SettingsPages {
    QVariantMap& pages;
    // Owns the pages: the window's view.
    QObject& owner;
    SettingsStore& settings;
    Clock& clock;
    Opener& opener;
    // Asks the user for a folder.
    FolderChooser& folderChooser;
    // What the floating-player page, which sets the sources side by side,
    // reads of them; filled as the sources add their pages.
    LocalFilesStore* localFiles = nullptr;
    MusicFolderChoice* folderChoice = nullptr;
    SpotifyAppControl* spotifyApp = nullptr;
};

// What the rest of the app asks of one source: its panel facts and seams,
// its heart, what the library page and quick search reach of it, how a quick
// search result of it plays, its settings pages, its Up Next seam, its
// side of the playback extras, how its rows' cover references load and the
// lyrics of its own songs. Each
// piece is made on first ask (the panel's on the panel's first opening, quick
// search's on its first use, the queue with Up Next), and a source without
// one answers none. The module outlives everything it hands out. Main thread.
class SourceModule {
public:
    // What a source reads of the rest of the app while the panel is built;
    // the coordinator exists by then.
    struct PanelContext {
        CoordinatorWiring& coordinator;
        SettingsStore& settings;
        FavoritesStore& favorites;
        Clock& clock;
        // The facts of the source the settings choose.
        std::function<SourcePanelFacts()> chosenFacts;
    };

    // What a source's driver reads of the rest of the app; the coordinator
    // makes the drivers, owns them and outlives what they read.
    struct DriverContext {
        SettingsStore& settings;
        AppNotifications& notifications;
        ArtworkService& artwork;
        // The battery's state, for the status lines that mention it.
        PowerStatus& powerStatus;
        // Names the keys of the layout in force where a status line names a shortcut.
        KeyLabelTranslator keyLabels;
    };

    virtual ~SourceModule() = default;

    virtual PlaybackSource source() const = 0;

    // The coordinator's driver of this source, made once with the
    // coordinator, with the stores it drives.
    virtual std::unique_ptr<SourceDriver> makeDriver(const DriverContext& context) = 0;

    // What the source tells the panel of itself, asked at every reading.
    virtual std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) = 0;
    // Adds the source's playlist seam, and what the player view asks of this
    // source alone, to the player's seams; the panel adds the facts.
    virtual void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) = 0;
    // The heart of its playing song; none: the source shows no heart.
    virtual std::optional<SourceHeart> heart(const PanelContext& context) = 0;
    // Hands the library page what it reaches of this source.
    virtual void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) = 0;

    // Hands quick search what it reaches of this source; the coordinator
    // exists by then.
    virtual void reachFromQuickSearch(QuickSearchReach& reach) = 0;
    // How a chosen quick search result of this source plays, over what the
    // sources handed `reach`.
    virtual std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying,
                                                       const QuickSearchReach& reach) = 0;

    // Hands the settings windows what they reach of this source.
    virtual void reachFromSettings(SettingsReach& reach) = 0;
    // Adds the pages of this source alone to a settings window's; the
    // coordinator and the stores the pages drive exist by then.
    virtual void addSettingsPages(SettingsPages& pages) = 0;

    // Where this source's speed and volume go and how its mute reads: made
    // with the module, and it follows the source's stores and services as
    // they come. The playback extras hold it and go before the module.
    virtual PlaybackExtrasBackend& extrasBackend() = 0;

    // Turns the cover references this source's rows carry into addresses;
    // none: its rows carry plain addresses. The root adds it to the artwork
    // service once, with the list of sources. It answers only this source's
    // references, and none while the store behind them is not built: a
    // lookup never builds it.
    virtual std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() = 0;

    // The lyrics of this source's own songs, which the engine asks before
    // the catalogue's; it answers for no other song. None: the source has
    // none of its own. Made at each ask; the root asks once.
    virtual std::shared_ptr<LyricsProviding> lyricsProvider() = 0;

    // Whether the source's player answers now, as the coordinator's driver
    // of it says (a browser tab: connected); a source that plays in the app
    // or through a program always does. The coordinator exists by then.
    virtual bool playerConnected(CoordinatorWiring& /*coordinator*/) const { return true; }
    // Whether the source plays an advert now, as its driver says.
    virtual bool playsAdvert(CoordinatorWiring& /*coordinator*/) const { return false; }

    // Up Next's seam of this source, made on the first ask; none: the source
    // has no queue of its own yet. The coordinator exists by then.
    virtual SourceQueue* queue(CoordinatorWiring& coordinator) = 0;
    // Up Next is in place: the source's own playback follows it, in `context`
    // while it lives; `transport` offers previous and next to Up Next. A
    // source that plays its queue in the app needs nothing of it.
    virtual void followQueue(NowPlayingService& /*nowPlaying*/, CoordinatorWiring& /*coordinator*/,
                             QObject* /*context*/, std::function<bool(PlayerAction)> /*transport*/)
    {
    }
};

// Every source of the run, in the order Up Next lists their queues.
using SourceModules = std::vector<std::unique_ptr<SourceModule>>;

} // namespace larkspin
