#pragma once

#include "app/shell/AppEnvironment.h"
#include "app/shell/PanelWiring.h"
#include "app/shell/ShellPlatform.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/SearchPanelsWiring.h"
#include "app/shell/SourceModule.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/SetupTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class AccentColorResolver;
class DesktopAnimations;
class DesktopSurfacesWiring;
class ArtworkService;
class MotionArtworkController;
class MotionArtworkWiring;
class RecentHistoryStore;
class PlaylistStore;
class QueueStore;
class QueueWiring;
class ShortcutWiring;
class LibraryPageModel;
class SetupWindowCoordinator;
class SettingsWindowWiring;
class LyricsWiring;
class MilestoneAboutWiring;
class MiniPlayerModel;
class PlaybackExtrasController;
class PlaybackExtrasWiring;
class PlaybackWiring;
class AppNotifications;
class NotchWiring;
class PanelWindowController;
class SecretStoreLock;
class SettingsStore;
class YouTubeAccountWiring;
class YouTubeBridgeWiring;
class SpotifyWiring;
class StatusItemWiring;
class SubsonicStore;
class SubsonicWiring;
class SystemNowPlayingModes;
class UpdateCrashWiring;
class UserDefaults;
class UserLibraryWiring;

// The composition root: creates and owns every long-lived object, wires them
// to each other and runs the start-up sequence. What decides lives in the
// objects it wires (the panel's window controller, the status item's
// presenter, the hot-key dispatcher, the lyrics feed, the settings windows'
// wiring). Callbacks it installs hold it through a QPointer and do nothing
// once it is gone. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // How long quitting waits for each scrobble queue's file to be written.
    static constexpr int scrobbleQueueWriteTimeoutMs = 1000;

    AppDelegate();
    explicit AppDelegate(AppEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; once.
    void applicationDidFinishLaunching();
    // A later launch handed over its arguments: URLs go to the router, and
    // a launch without any is a reopen.
    void handleHandOver(const QStringList& arguments);
    void openURLs(const QList<QUrl>& urls);
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();
    // The one way the application ends: the menu's Quit, Ctrl+Q and the
    // termination signals.
    void quit();

    // The run's clock (the platform's).
    Clock& clock() const { return *clock_; }
    // Owned objects.
    SettingsStore& settingsStore() const { return *settingsStore_; }
    PanelState& panelState() const { return *panelState_; }
    ArtworkService& artworkService() const { return *artwork_; }
    // Covers' accent colours, luminance and samples, for every surface.
    AccentColorResolver& accentColors() const { return *accentColors_; }
    AppNotifications& notifications() const { return *notifications_; }
    // The player panel's window and its showing, hiding and placement.
    PanelWindowController& panel() const { return *panel_; }
    // The player view's model; none before the panel is built.
    MiniPlayerModel* playerModel() const { return panelContent_.playerModel(); }
    // The library page's model; none before the panel is built.
    LibraryPageModel* libraryPage() const { return panelContent_.libraryPage(); }
    // The artwork layout's floating controls row; none before the panel is built.
    FloatingControlsWindowController* floatingRow() const { return panelContent_.floatingRow(); }
    // The quick-search panel, built on first use with its model, recogniser
    // and stores' adapters.
    QuickSearchPanelController& quickSearch() { return searchPanels_->quickSearch(); }

    // Lazy, in creation order. The Subsonic store is none when the
    // environment brings its own Subsonic player.
    SubsonicStore* subsonicStore();
    RecentHistoryStore& recentHistory();
    // Up Next over every source.
    QueueStore& queueStore();
    // The YouTube lists and the run of the one in play.
    PlaylistStore& youtubePlaylists();
    // The local files' store, the coordinator and the play log; launching
    // builds the coordinator on the turn after the status item shows.
    PlaybackWiring& playback() const { return *playback_; }
    // The speed, volume and mute of the source that plays.
    PlaybackExtrasController& playbackExtras() const;

    // The settings window, built on first use; the status item's menu and
    // the open-settings shortcut open it.
    void openSettings(SetupStartSection section);
    SetupWindowCoordinator& setupCoordinator();

    // The global shortcuts' manager, their registration and what each one does.
    ShortcutWiring& shortcuts() const { return *shortcuts_; }

    // The status item, its title and transport button.
    StatusItemWiring& statusItem() const { return *statusItem_; }

    // The notch player; none before launching has finished.
    NotchWiring* notch() const;

private:
    // Builds the panel on its first opening; false when it could not be built.
    bool ensurePanel();
    void installEditMenu();
    // Everything of launching after the status item, on the turn after it.
    void finishLaunching();
    // The desktop's animation setting, once the watchers are made.
    void followDesktopAnimations();
    // Without a tray nothing of the app would be on screen: says so once and
    // shows the panel. The bus may tell only after launching that there is
    // no tray, so this runs again when the item learns it.
    void showPanelWithoutTray();
    void installLaunchSubscriptions();
    void installQueueSubscriptions();
    void startServices();
    // Whether a source plays an advert now, as its driver says.
    bool adPlaying() const;
    bool reduceMotion() const;
    QSet<SetupSection> unfilledSettingsPages() const;
    void log(const QString& message, const QString& category) const;
    // Logs while the delegate exists.
    LogFunction logWhileAlive();
    // Asks the delegate while it exists; false once it is gone.
    std::function<bool()> askWhileAlive(bool (AppDelegate::*question)() const);
    // The artwork layout's album video; made with the panel.
    MotionArtworkController& motionArtwork();
    // The defaults the panel, the settings windows and the recent history share.
    UserDefaults& userDefaults() { return *userDefaults_; }
    // A callback that does nothing once the delegate is gone.
    template <typename... Args, typename F>
    std::function<void(Args...)> whileAlive(F f)
    {
        return [self = QPointer<AppDelegate>(this), f](Args... args) {
            if (self) {
                f(*self, args...);
            }
        };
    }

    // In the order the constructor makes them, each after what it holds by
    // reference, so that each goes before what it holds; the lazy ones, made
    // on first use, sit where they go.
    AppEnvironment env_;
    // The clock, the status item, the screens, the login item and the
    // hot-key registrar, the environment's or the desktop's, and the
    // desktop's animation setting.
    ShellPlatform platform_;
    Clock* const clock_;
    // The one network manager of the run (one connection pool and cookie
    // jar). Subsonic keeps its own: its trust decisions hang on the manager.
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<ArtworkService> artwork_;
    std::unique_ptr<AccentColorResolver> accentColors_;
    // The in-process notifications (favourites, hot keys, the bridge).
    std::unique_ptr<AppNotifications> notifications_;
    // The defaults the panel, the settings windows, the recent history and
    // the playback extras share.
    std::unique_ptr<UserDefaults> userDefaults_;
    // The secret store's lock, watched while a locked store keeps the
    // Subsonic sign-in unread; none without the system's services.
    std::unique_ptr<SecretStoreLock> secretStoreLock_;
    // The Subsonic server's sign-in, session and (lazy) store.
    std::unique_ptr<SubsonicWiring> subsonic_;
    std::unique_ptr<SettingsStore> settingsStore_;
    // The updater and the crash reports.
    std::unique_ptr<UpdateCrashWiring> updatesAndCrashes_;
    std::unique_ptr<PanelState> panelState_;
    std::unique_ptr<ShortcutWiring> shortcuts_;
    // The Spotify sign-in, library, queue and app.
    std::unique_ptr<SpotifyWiring> spotify_;
    // The local files' store, the coordinator, its drivers and the desktop's
    // now-playing player, and the play log the coordinator feeds.
    std::unique_ptr<PlaybackWiring> playback_;
    // The browser bridge, the browsers YouTube opens in and the defaults
    // where the bridge remembers the companion extension's browser.
    std::unique_ptr<YouTubeBridgeWiring> youtubeBridge_;
    // The panel's own questions (the YouTube disconnect), drawn over the
    // library page; hiding the panel or Escape answers "Cancel".
    DialogConfirmer panelConfirmer_;
    // The panel's window, its showing, hiding and placement.
    std::unique_ptr<PanelWindowController> panel_;
    // The usage milestones, the About window and the install location.
    std::unique_ptr<MilestoneAboutWiring> milestonesAbout_;
    std::unique_ptr<StatusItemWiring> statusItem_;

    bool launched_ = false;
    bool shownWithoutTray_ = false;
    // The desktop's animation setting; none before launching has finished
    // or unless asked for.
    DesktopAnimations* desktopAnimations_ = nullptr;

    // The Google account, its catalogue and the YouTube lists.
    std::unique_ptr<YouTubeAccountWiring> youtube_;
    // The favourites and the recent history.
    std::unique_ptr<UserLibraryWiring> userLibrary_;
    // Every source's pieces the rest of the app asks for. The coordinator,
    // made on the turn after launching, takes a driver of each and keeps
    // nothing of them; they go before it, as their queues play through it.
    SourceModules sources_;
    // The lyrics engine over the sources' providers and the catalogue's, and
    // its feed from the coordinator.
    std::unique_ptr<LyricsWiring> lyrics_;
    // The speed, volume and mute over the sources' backends, which it holds.
    std::unique_ptr<PlaybackExtrasWiring> playbackExtras_;
    // Up Next over every source.
    std::unique_ptr<QueueWiring> queue_;
    // The album video, which the panel drives.
    std::unique_ptr<MotionArtworkWiring> motionArtwork_;
    // The trackpad gestures, the heart, the desktop lyrics and the notch.
    std::unique_ptr<DesktopSurfacesWiring> surfaces_;
    // The player view's model, its heart, the library page and the panel's
    // scene.
    PanelWiring panelContent_;
    // The quick-search panel and the player panel's search pane.
    std::unique_ptr<SearchPanelsWiring> searchPanels_;
    // The settings windows, their pages and the first-run card.
    std::unique_ptr<SettingsWindowWiring> settingsWindows_;
    // The desktop media controls' shuffle, repeat and volume.
    std::unique_ptr<SystemNowPlayingModes> systemNowPlayingModes_;
};

} // namespace larkspin
