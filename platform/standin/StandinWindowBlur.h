#pragma once

#include "platform/WindowBlur.h"

namespace larkspin {

// A window system that blurs nothing behind windows, or one this system
// cannot ask (Wayland, the off-screen platform).
class StandinWindowBlur final : public WindowBlur {
public:
    bool available() const override { return false; }
    void blurBehind(QWindow&) override {}
};

} // namespace larkspin
