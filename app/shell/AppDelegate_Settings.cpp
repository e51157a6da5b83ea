/*
 * Makes the wiring of the setup window on the first request and keeps it in settingsWindows_, so
 * every later request reaches the same coordinator. openSettings goes through setupCoordinator, so
 * showing a section may also be what builds the window's services. These are gathered from the
 * delegate's other wirings, which are dereferenced without a check and so must exist before the
 * first request.
 */
#include "app/shell/AppDelegate.h"

#include "app/shell/DesktopLyricsWiring.h"
#include "app/shell/DesktopOffer.h"
#include "app/shell/DesktopSurfacesWiring.h"
#include "app/shell/MilestoneAboutWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "app/shell/ShortcutWiring.h"
#include "app/shell/SettingsWindowWiring.h"
#include "app/shell/UpdateCrashWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "lifecycle/CrashReportingService.h"
#include "app/shell/YouTubeBridgeWiring.h"
#include "core/UserDefaults.h"
#include "settings/SettingsStore.h"
#include "ui/setup/SetupWindowCoordinator.h"

namespace larkspin {

RecentHistoryStore& AppDelegate::recentHistory()
{
    return userLibrary_->recents();
}

void AppDelegate::openSettings(SetupStartSection section)
{
    setupCoordinator().show(section);
}

SetupWindowCoordinator& AppDelegate::setupCoordinator()
{
    // On a first launch this can run before startServices, which then finds settingsWindows_ set
    // and attaches the bridge to it.
    if (settingsWindows_) {
        return settingsWindows_->coordinator();
    }
    // May be null. The settings then get a null energy status instead of a reference.
    DesktopLyricsWiring* desktopLyrics = surfaces_->desktopLyrics();
    settingsWindows_ = std::make_unique<SettingsWindowWiring>(SettingsWindowWiring::Services{
        .settings = *settingsStore_,
        .clock = *clock_,
        .userDefaults = userDefaults(),
        .opener = platform_.opener(),
        .updater = updatesAndCrashes_->updater(),
        .hotKeys = shortcuts_->manager(),
        .notifications = *notifications_,
        .artwork = *artwork_,
        .panel = *panel_,
        .programs = youtubeBridge_->browserLauncher(),
        .sources = sources_,
        .folderChooser = env_.folderChooser,
        .playback = *playback_,
        .userLibrary = *userLibrary_,
        .quit = whileAlive([](AppDelegate& d) { d.quit(); }),
        .log = logWhileAlive(),
        .unfilled = unfilledSettingsPages(),
        .windowBlur = platform_.windowBlur(),
        .musicAppInstalled = platform_.musicAppInstalled(),
        .songRecognition = platform_.songRecognitionAvailable(),
        .playbackExtras = playbackExtras(),
        .desktopLyricsEnergy = desktopLyrics ? &desktopLyrics->energyStatus() : nullptr,
        .statusItem = platform_.statusItem(),
        .crashReports = updatesAndCrashes_->crashReports().canReport(),
        .usageCounts = milestonesAbout_->usageCountsCanAct(),
    });
    return settingsWindows_->coordinator();
}

QSet<SetupSection> AppDelegate::unfilledSettingsPages() const
{
    // The first argument is true only when the environment brought its own Subsonic player; with
    // the delegate's own store it is false.
    return DesktopOffer::unfilledSettingsPages(env_.subsonicPlayback != nullptr, platform_.screens());
}

} // namespace larkspin
