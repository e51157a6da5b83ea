#include "platform/linux/DesktopHotKeyRegistrar.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/HotKeyBackendPolicy.h"
#include "platform/linux/PortalHotKeyRegistrar.h"
#include "platform/linux/XcbHotKeyRegistrar.h"
#include "platform/standin/StandinHotKeyRegistrar.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace larkspin {

std::unique_ptr<HotKeyRegistrar> makeDesktopHotKeyRegistrar(QObject* parent)
{
    using namespace HotKeyBackendPolicy;
    Facts facts;
    // Qt knows the platform name once a QGuiApplication exists, so that must be constructed before
    // this call.
    facts.platformName = QGuiApplication::platformName();
    facts.waylandSession =
        isWaylandSession(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    facts.x11Connection = qtX11Connection() != nullptr;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The portal is asked over the bus just when the policy says its answer matters.
    if (needsPortal(facts)) {
        facts.portalVersion = PortalHotKeyRegistrar::offeredVersion(bus);
    }
    switch (choose(facts)) {
    case Backend::x11Grabs: return std::make_unique<XcbHotKeyRegistrar>(parent);
    // Dereferences portalVersion, so choose() may answer portal only when a version was found.
    case Backend::portal: return std::make_unique<PortalHotKeyRegistrar>(bus, *facts.portalVersion, parent);
    case Backend::none: break;
    }
    return std::make_unique<StandinHotKeyRegistrar>(parent);
}

} // namespace larkspin
