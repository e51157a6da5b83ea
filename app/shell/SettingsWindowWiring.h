#pragma once

#include "app/shell/SourceModule.h"

#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QObject;
class QString;
class QUrl;

namespace larkspin {

class StatusItem;

class AccessibilityAnnouncer;
class AppNotifications;
class ArtworkService;
class BridgeSetupFacts;
class BrowserLauncher;
class CacheClearer;
class DesktopLyricsEnergyStatus;
class Clock;
class FileManagerRevealer;
class FolderChooser;
class GlobalHotKeyManager;
class HapticFeedback;
class MusicPermissions;
class OnboardingPlayback;
class Opener;
class PanelWindowController;
class PlaybackExtrasController;
class PlaybackWiring;
class SettingsStore;
class SetupModel;
class SetupView;
class SetupWindowCoordinator;
class SystemSettingsOpener;
class UpdaterController;
class UserDefaults;
class UserLibraryWiring;
class WindowBlur;
class YouTubeSafariExtensionBridge;
enum class SetupSection;
struct SettingsPageServices;

// The settings window and the first-run card over the application's stores:
// their QML engine, their models, their pages' services and the onboarding
// playback, made the first time a settings window is asked for. Main thread.
class SettingsWindowWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // What the windows reach; the stores behind a wiring are made on first
    // use, in the order the windows ask for them.
    struct Services {
        SettingsStore& settings;
        Clock& clock;
        UserDefaults& userDefaults;
        Opener& opener;
        UpdaterController& updater;
        GlobalHotKeyManager& hotKeys;
        AppNotifications& notifications;
        ArtworkService& artwork;
        PanelWindowController& panel;
        // Starts the desktop's programs: the file manager, where the
        // desktop's file-manager service does not show the program's file.
        BrowserLauncher& programs;
        // Every source: its pages, and what the other pages and the
        // first-run card reach of it (the browser bridge's facts too; the
        // services hand a later bridge on through attachBridge()).
        SourceModules& sources;
        // Asks the user for a folder; Qt's folder dialog when null.
        FolderChooser* folderChooser = nullptr;
        // The coordinator and the scrobbling services.
        PlaybackWiring& playback;
        // The favourites and the recent history.
        UserLibraryWiring& userLibrary;
        std::function<void()> quit;
        LogFunction log;
        // Pages this system never offers beyond the usual ones.
        QSet<SetupSection> unfilled;
        // Blur behind the first-run card, which keeps its glass see-through.
        WindowBlur& windowBlur;
        // The Music app is on this system; the card and the pages offer
        // Apple Music only then.
        bool musicAppInstalled = false;
        // The system has a song matcher.
        bool songRecognition = false;
        // Whose pinned speed the floating-player page turns.
        PlaybackExtrasController& playbackExtras;
        // What the desktop lyrics last saw of the energy situation, for the
        // Desktop page's note on the movement; none: no note.
        DesktopLyricsEnergyStatus* desktopLyricsEnergy = nullptr;
        // The status item, whose label the Tray page's options depend on.
        StatusItem& statusItem;
        // The General page's crash-reports switch can act.
        bool crashReports = false;
        // The usage-milestone reporter can send on this system: the General
        // page's usage-counts switch can act.
        bool usageCounts = false;
    };

    explicit SettingsWindowWiring(Services services);
    ~SettingsWindowWiring();

    SetupWindowCoordinator& coordinator() const { return *coordinator_; }
    // The browser bridge started after the windows were made.
    void attachBridge(YouTubeSafariExtensionBridge* bridge);

private:
    // The settings pages' models for one settings window, owned by its view.
    QVariantMap makeSettingsPages(SetupView& view);
    OnboardingPlayback& onboardingPlayback();
    QObject* makeOnboardingFlow(SetupView& view);
    // An engine for the settings windows, or for one guided card alone.
    std::unique_ptr<QQmlEngine> makeEngine();

    Services s_;
    // The windows' own QML engine, made with them; it goes last.
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<BridgeSetupFacts> setupBridge_;
    std::unique_ptr<MusicPermissions> musicPermissions_;
    std::unique_ptr<SystemSettingsOpener> settingsOpener_;
    std::unique_ptr<FileManagerRevealer> fileRevealer_;
    std::unique_ptr<FolderChooser> ownedFolderChooser_;
    std::unique_ptr<CacheClearer> cacheClearer_;
    std::unique_ptr<AccessibilityAnnouncer> announcer_;
    std::unique_ptr<HapticFeedback> haptics_;
    std::unique_ptr<SettingsPageServices> pageServices_;
    std::unique_ptr<SetupModel> setupModel_;
    // Outlives the settings windows, whose first-run card leaves it last.
    std::unique_ptr<OnboardingPlayback> onboardingPlayback_;
    std::unique_ptr<SetupWindowCoordinator> coordinator_;
};

} // namespace larkspin
