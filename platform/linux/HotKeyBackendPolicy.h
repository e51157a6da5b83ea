#pragma once

#include <QString>

#include <optional>

// Which way this desktop's global hot keys go: X11 grabs where the app
// runs on an X server of its own session, the desktop portal's global
// shortcuts where a Wayland compositor keeps the keys (an X11 grab under
// XWayland hears only keys sent to X windows), else none.
namespace larkspin::HotKeyBackendPolicy {

enum class Backend { x11Grabs, portal, none };

struct Facts {
    // The platform Qt runs on (QGuiApplication::platformName()).
    QString platformName;
    // The login session is a Wayland one, whatever Qt runs on.
    bool waylandSession = false;
    // Whether Qt's X connection is open.
    bool x11Connection = false;
    // The portal's GlobalShortcuts version; nothing where none offers it.
    std::optional<unsigned> portalVersion;
};

Backend choose(const Facts& facts);

// Whether the portal needs asking at all (the question waits on the bus).
bool needsPortal(const Facts& facts);

// A Wayland session by its session type or its compositor's socket.
bool isWaylandSession(const QString& sessionType, const QString& waylandDisplay);

} // namespace larkspin::HotKeyBackendPolicy
