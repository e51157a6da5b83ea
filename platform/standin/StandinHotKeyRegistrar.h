#pragma once

#include "platform/HotKeyRegistrar.h"

namespace larkspin {

// A desktop without global hot keys (Wayland, or no X11 connection): every
// registration is refused as not supported.
class StandinHotKeyRegistrar : public HotKeyRegistrar {
    Q_OBJECT
public:
    using HotKeyRegistrar::HotKeyRegistrar;

    bool isSupported() const override { return false; }
    int registerHotKey(std::uint32_t, int, int) override { return notSupported; }
    void unregisterHotKey(std::uint32_t) override {}
};

} // namespace larkspin
