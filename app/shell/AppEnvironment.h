#pragma once

#include "lifecycle/UpdaterController.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class AppleScriptRunner;
class BrowserLauncher;
class Clock;
class FolderChooser;
class HotKeyRegistrar;
class InAppPlayback;
class LoginItem;
class Opener;
class Screens;
class SleepWake;
class SpotifyAppControl;
class StatusItem;
class SystemNowPlaying;
class UpdateFramework;
class WindowBlur;

// What the application is made of: the desktop's pieces and services,
// each the desktop's own when left empty; tests replace parts of it.
struct AppEnvironment {
    Clock* clock = nullptr;               // the system clock when null
    StatusItem* statusItem = nullptr;     // the system tray when null
    Screens* screens = nullptr;           // the display server's when null
    WindowBlur* windowBlur = nullptr;     // the display server's when null
    QString settingsPath;                 // the settings file in the support folder when empty
    LoginItem* loginItem = nullptr;       // the XDG autostart entry when null
    // The Subsonic player the coordinator drives; the delegate's own
    // Subsonic store when null.
    InAppPlayback* subsonicPlayback = nullptr;
    // The Spotify client's player on the session bus when null.
    SpotifyAppControl* spotifyApp = nullptr;
    // The desktop's now-playing information; the session-bus player when
    // null and the services start, else none.
    SystemNowPlaying* systemNowPlaying = nullptr;
    // Sleep and wake announcements; logind on the system bus when null
    // and the services start, else none.
    SleepWake* sleepWake = nullptr;
    // Outside services: the secret store (installed first, at
    // construction), the browser bridge, the Chrome host registration,
    // the session-bus now-playing player.
    bool startServices = true;
    // Whether to reduce motion; the desktop's animation setting (read
    // through the portal when the services start) when empty.
    std::function<bool()> reduceMotion;
    std::function<void(const QString& message, const QString& category)> log;
    std::function<void()> quit; // QCoreApplication::quit when empty
    // Where the browser bridge listens; 0: the build's loopback port.
    quint16 bridgePort = 0;
    // Starts the browsers YouTube opens in; the desktop's programs when null.
    BrowserLauncher* browserLauncher = nullptr;
    // Global hot keys; the desktop's (X11 grabs, else none) when null.
    HotKeyRegistrar* hotKeyRegistrar = nullptr;
    // Asks the user for a folder; Qt's folder dialog when null.
    FolderChooser* folderChooser = nullptr;
    // What the keyboard layout prints on a key; the desktop's keymap when empty.
    std::function<std::optional<QString>(int keyCode)> keyLabels;
    // Runs AppleScript texts; the stand-in, which finds no app running,
    // when null. The program makes it first and prepares it.
    AppleScriptRunner* appleScriptRunner = nullptr;
    // Hands addresses to the desktop; its handlers (xdg-open) when null.
    Opener* opener = nullptr;
    // The software-update framework and the build's feed and key for it;
    // this system's stand-in and the build's settings when empty.
    std::function<std::unique_ptr<UpdateFramework>()> updateFramework;
    std::optional<UpdaterController::BuildSettings> updateSettings;
    // A first launch, before setup is completed, opens the first-run card.
    bool openFirstRunCard = true;
};

} // namespace larkspin
