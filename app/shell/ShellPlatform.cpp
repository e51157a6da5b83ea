#include "app/shell/ShellPlatform.h"

#include "core/AppConfig.h"
#include "core/InstallLayout.h"
#include "core/async/SystemClock.h"
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/FreedesktopScreenSaver.h"
#include "platform/linux/LogindLoginSession.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/LogindSleepWake.h"
#include "platform/linux/PortalDesktopAnimations.h"
#include "platform/linux/PortalDesktopContrast.h"
#include "platform/linux/PowerProfilesLowPowerMode.h"
#include "platform/linux/SniStatusItem.h"
#include "platform/linux/StatusNotifierHostWatch.h"
#include "platform/linux/SwitchingStatusItem.h"
#include "platform/linux/TrayIcons.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/UPowerBatteryPower.h"
#include "platform/linux/X11WindowBlur.h"
#include "platform/linux/XdgApplicationEntry.h"
#include "platform/linux/DesktopHotKeyRegistrar.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/standin/StandinAppleScriptRunner.h"
#include "platform/standin/StandinSongRecognizerEngine.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace larkspin {

namespace {

QDBusConnection sessionBusNamed(const QString& name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

ShellPlatform::ShellPlatform(Supplied supplied)
    : watching_{.desktopAnimations = supplied.desktopAnimations,
                .desktopContrast = supplied.desktopContrast,
                .powerProfiles = supplied.powerProfiles,
                .sessionWatchers = supplied.sessionWatchers,
                .sessionBus = supplied.sessionBus}
    , opener_(supplied.opener)
    , sleepWake_(supplied.sleepWake)
    , hotKeyRegistrar_(supplied.hotKeyRegistrar)
{
    if (supplied.clock) {
        clock_ = supplied.clock;
    } else {
        ownedClock_ = std::make_unique<SystemClock>();
        clock_ = ownedClock_.get();
    }
    if (supplied.statusItem) {
        statusItem_ = supplied.statusItem;
    } else {
        // Our own StatusNotifierItem where a host shows one (it can carry the
        // title as a label), Qt's tray elsewhere, made only once it stands in.
        const QDBusConnection bus = sessionBusNamed(supplied.sessionBus);
        // Both roads draw the icon's pictures from one set, made once.
        const auto icons = std::make_shared<TrayIcons>();
        ownedStatusItem_ = std::make_unique<SwitchingStatusItem>(
            [icons]() -> std::unique_ptr<StatusItem> {
                return std::make_unique<TrayStatusItem>(AppConfig::displayName(), icons);
            },
            std::make_unique<SniStatusItem>(AppConfig::displayName(), AppConfig::bundleIdentifier(), bus, *clock_,
                                            icons),
            std::make_unique<StatusNotifierHostWatch>(bus), [log = supplied.log](const QString& message) {
                if (log) {
                    log(message, QStringLiteral("statusbar"));
                }
            });
        statusItem_ = ownedStatusItem_.get();
    }
    if (supplied.screens) {
        screens_ = supplied.screens;
    } else {
        ownedScreens_ = std::make_unique<DisplayServerScreens>();
        screens_ = ownedScreens_.get();
    }
    windowBlur_ = supplied.windowBlur;
    if (!windowBlur_) {
        ownedWindowBlur_ = makeDesktopWindowBlur(*screens_);
        windowBlur_ = ownedWindowBlur_.get();
    }
    loginItem_ = supplied.loginItem;
    if (!loginItem_) {
        const QString program = QCoreApplication::applicationFilePath();
        auto autostart = std::make_unique<XdgAutostartLoginItem>(AppConfig::bundleIdentifier(),
                                                                 AppConfig::displayName(), program);
        // An installed copy starts at login and opens links in place of the
        // build tree that set them up, which may be gone; a build tree's run
        // leaves both to whoever wrote them. A failure leaves an entry as it
        // was, which is no worse than before.
        if (const InstallLayout layout = InstallLayouts::ofThisProgram(); layout.installed) {
            autostart->claimForThisProgram();
            XdgApplicationEntry(InstallLayouts::entryFileName()).yieldToInstalled(layout.entryPath, program);
        }
        ownedLoginItem_ = std::move(autostart);
        loginItem_ = ownedLoginItem_.get();
    }
    appleScriptRunner_ = supplied.appleScriptRunner;
    if (!appleScriptRunner_) {
        ownedAppleScriptRunner_ = std::make_unique<StandinAppleScriptRunner>();
        appleScriptRunner_ = ownedAppleScriptRunner_.get();
    }
    songRecognizer_ = std::make_unique<StandinSongRecognizerEngine>();
}

void ShellPlatform::makeWatchers()
{
    if (watchersMade_) {
        return;
    }
    watchersMade_ = true;
    // Each asks the bus as it is made (a connection to the system bus, its
    // signals' matches, a first read), and none of it serves the status
    // item: the launch makes them on the turn after it shows.
    const QDBusConnection session = sessionBusNamed(watching_.sessionBus);
    if (watching_.desktopAnimations) {
        desktopAnimations_ = std::make_unique<PortalDesktopAnimations>(session);
    }
    if (watching_.desktopContrast) {
        desktopContrast_ = std::make_unique<PortalDesktopContrast>(session);
    }
    // A connection that was never made answers nothing: power saving stays off.
    const QDBusConnection noBus(QStringLiteral("larkspin-no-bus"));
    lowPowerMode_ = std::make_unique<PowerProfilesLowPowerMode>(watching_.powerProfiles ? QDBusConnection::systemBus()
                                                                                        : noBus);
    batteryPower_ = std::make_unique<UPowerBatteryPower>(watching_.sessionWatchers ? QDBusConnection::systemBus()
                                                                                   : noBus);
    loginSession_ = std::make_unique<LogindLoginSession>(watching_.sessionWatchers ? QDBusConnection::systemBus()
                                                                                   : noBus);
    screenSaver_ = std::make_unique<FreedesktopScreenSaver>(watching_.sessionWatchers ? session : noBus);
    if (!sleepWake_) {
        ownedSleepWake_ = std::make_unique<LogindSleepWake>(watching_.sessionWatchers ? QDBusConnection::systemBus()
                                                                                      : noBus);
        sleepWake_ = ownedSleepWake_.get();
    }
}

DesktopAnimations* ShellPlatform::desktopAnimations()
{
    makeWatchers();
    return desktopAnimations_.get();
}

DesktopContrast* ShellPlatform::desktopContrast()
{
    makeWatchers();
    return desktopContrast_.get();
}

LowPowerMode& ShellPlatform::lowPowerMode()
{
    makeWatchers();
    return *lowPowerMode_;
}

BatteryPower& ShellPlatform::batteryPower()
{
    makeWatchers();
    return *batteryPower_;
}

LoginSession& ShellPlatform::loginSession()
{
    makeWatchers();
    return *loginSession_;
}

ScreenSaverState& ShellPlatform::screenSaver()
{
    makeWatchers();
    return *screenSaver_;
}

SleepWake& ShellPlatform::sleepWake()
{
    // A sleep and wake the caller brings needs no watchers made.
    if (!sleepWake_) {
        makeWatchers();
    }
    return *sleepWake_;
}

Opener& ShellPlatform::opener()
{
    if (!opener_) {
        ownedOpener_ = std::make_unique<DesktopOpener>();
        opener_ = ownedOpener_.get();
    }
    return *opener_;
}

bool ShellPlatform::songRecognitionAvailable() const
{
    return songRecognizer_->authorizationStatus() != SongRecognizerEngine::Authorization::unsupported;
}

ShellPlatform::~ShellPlatform() = default;

HotKeyRegistrar& ShellPlatform::hotKeyRegistrar()
{
    if (!hotKeyRegistrar_) {
        ownedHotKeyRegistrar_ = makeDesktopHotKeyRegistrar();
        hotKeyRegistrar_ = ownedHotKeyRegistrar_.get();
    }
    return *hotKeyRegistrar_;
}

} // namespace larkspin
