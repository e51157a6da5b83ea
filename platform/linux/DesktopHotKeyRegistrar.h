#pragma once

#include "platform/HotKeyRegistrar.h"

#include <memory>

namespace larkspin {

// The registrar for this desktop, as HotKeyBackendPolicy chooses it: X11
// grabs, the desktop portal's global shortcuts on the session bus, or the
// stand-in that refuses every registration.
std::unique_ptr<HotKeyRegistrar> makeDesktopHotKeyRegistrar(QObject* parent = nullptr);

} // namespace larkspin
