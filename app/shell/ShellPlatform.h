#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class AppleScriptRunner;
class BatteryPower;
class Clock;
class DesktopAnimations;
class DesktopContrast;
class HotKeyRegistrar;
class LowPowerMode;
class LoginItem;
class LoginSession;
class Opener;
class Screens;
class ScreenSaverState;
class SleepWake;
class SongRecognizerEngine;
class StatusItem;
class WindowBlur;

// The desktop pieces the shell stands on: the clock, the status item, the
// screens, the blur behind windows, the login item and the hot-key registrar. Each is the one the
// caller brings, else the desktop's own, made here and owned to the end.
// Beside them, the desktop's watchers (its animation and contrast settings,
// the power-saving mode, the battery, the login session, the screen saver,
// sleep and wake), made on the first ask or by makeWatchers(), and what this
// system lacks: the Music app, AppleScript and a song matcher.
class ShellPlatform {
public:
    struct Supplied {
        Clock* clock = nullptr;                     // the system clock when null
        StatusItem* statusItem = nullptr;           // the desktop's tray (ours or Qt's) when null
        Screens* screens = nullptr;                 // the display server's when null
        WindowBlur* windowBlur = nullptr;           // the display server's (X11's, else none) when null
        LoginItem* loginItem = nullptr;             // the XDG autostart entry when null
        // The desktop's (X11 grabs, the portal's global shortcuts, else none) when null.
        HotKeyRegistrar* hotKeyRegistrar = nullptr;
        bool desktopAnimations = false;             // whether to read the desktop's animation setting
        bool desktopContrast = false;               // whether to read the desktop's contrast setting
        bool powerProfiles = false;                 // whether to ask the system's power-profiles daemon
        SleepWake* sleepWake = nullptr;             // logind's (on the system bus when sessionWatchers) when null
        bool sessionWatchers = false;               // whether to ask UPower, logind and the screen saver
        // Where the desktop's pieces tell what went wrong with them.
        std::function<void(const QString& message, const QString& category)> log;
        AppleScriptRunner* appleScriptRunner = nullptr; // the stand-in when null
        Opener* opener = nullptr;                       // the desktop's handlers when null
        // The name of a session bus connection made beforehand, which the
        // status item and the session's watchers use; the process's session
        // bus when empty.
        QString sessionBus;
    };

    explicit ShellPlatform(Supplied supplied);
    ~ShellPlatform();

    Clock& clock() const { return *clock_; }
    StatusItem& statusItem() const { return *statusItem_; }
    Screens& screens() const { return *screens_; }
    WindowBlur& windowBlur() const { return *windowBlur_; }
    LoginItem& loginItem() const { return *loginItem_; }
    // The watchers below, each asking the bus about the desktop as it is
    // made; once, on the first ask of any of them or here, whichever comes
    // first. Launching makes them on the turn after the status item shows.
    void makeWatchers();
    // The desktop's animation setting, read through the portal; none unless
    // asked for.
    DesktopAnimations* desktopAnimations();
    // The desktop's contrast setting, followed through the portal; none
    // unless asked for.
    DesktopContrast* desktopContrast();
    // The power-profiles daemon's power saving; never on unless asked for.
    LowPowerMode& lowPowerMode();
    // UPower, logind and the desktop's screen saver; unless asked for they
    // know nothing (no battery answer, no session facts, never blanked).
    BatteryPower& batteryPower();
    LoginSession& loginSession();
    ScreenSaverState& screenSaver();
    // Opens addresses and files with the desktop's programs; made on first use.
    Opener& opener();
    // The system's sleep and wake; logind's hears nothing unless asked for.
    SleepWake& sleepWake();
    // Made on first use: the desktop's registrar connects to the display
    // server only when the hot-key manager is made.
    HotKeyRegistrar& hotKeyRegistrar();
    // No Music app runs on Linux: every surface takes its not-installed road.
    bool musicAppInstalled() const { return false; }
    // Runs AppleScript texts; the stand-in fails every run as if no app ran.
    AppleScriptRunner& appleScriptRunner() const { return *appleScriptRunner_; }
    // The stand-in that answers "unsupported": recognition is not available here.
    SongRecognizerEngine& songRecognizer() const { return *songRecognizer_; }
    bool songRecognitionAvailable() const;

private:
    // What the watchers are to ask, kept for when they are made.
    struct Watching {
        bool desktopAnimations = false;
        bool desktopContrast = false;
        bool powerProfiles = false;
        bool sessionWatchers = false;
        QString sessionBus;
    };

    Watching watching_;
    bool watchersMade_ = false;
    std::unique_ptr<Clock> ownedClock_;
    Clock* clock_ = nullptr;
    std::unique_ptr<StatusItem> ownedStatusItem_;
    StatusItem* statusItem_ = nullptr;
    std::unique_ptr<LoginItem> ownedLoginItem_;
    LoginItem* loginItem_ = nullptr;
    std::unique_ptr<Screens> ownedScreens_;
    Screens* screens_ = nullptr;
    std::unique_ptr<WindowBlur> ownedWindowBlur_;
    WindowBlur* windowBlur_ = nullptr;
    std::unique_ptr<DesktopAnimations> desktopAnimations_;
    std::unique_ptr<DesktopContrast> desktopContrast_;
    std::unique_ptr<LowPowerMode> lowPowerMode_;
    std::unique_ptr<BatteryPower> batteryPower_;
    std::unique_ptr<LoginSession> loginSession_;
    std::unique_ptr<ScreenSaverState> screenSaver_;
    Opener* opener_ = nullptr;
    std::unique_ptr<Opener> ownedOpener_;
    std::unique_ptr<SleepWake> ownedSleepWake_;
    SleepWake* sleepWake_ = nullptr;
    std::unique_ptr<AppleScriptRunner> ownedAppleScriptRunner_;
    AppleScriptRunner* appleScriptRunner_ = nullptr;
    std::unique_ptr<SongRecognizerEngine> songRecognizer_;
    // Last: it goes first, after the hot-key manager that holds grabs with it.
    std::unique_ptr<HotKeyRegistrar> ownedHotKeyRegistrar_;
    HotKeyRegistrar* hotKeyRegistrar_ = nullptr;
};

} // namespace larkspin
