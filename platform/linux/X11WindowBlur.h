#pragma once

#include "platform/WindowBlur.h"

#include <memory>

namespace larkspin {

class Screens;

// Blur behind windows on X11, from a compositor that announces it: while it
// blurs, the root window's _NET_SUPPORTED lists
// _KDE_NET_WM_BLUR_BEHIND_REGION, and a window asks by carrying that
// property (an empty region: the whole window). The list is read at each
// question, so a compositor started or stopped later is seen; a list left
// behind by a compositor that is gone counts only while one runs. Needs a
// QGuiApplication on X11.
class X11WindowBlur final : public WindowBlur {
public:
    explicit X11WindowBlur(const Screens& screens) : screens_(screens) {}

    bool available() const override;
    void blurBehind(QWindow& window) override;

private:
    const Screens& screens_;
};

// The desktop's: X11's where Qt runs on X11, else none (Wayland's blur is
// not asked for, so its windows draw opaque).
std::unique_ptr<WindowBlur> makeDesktopWindowBlur(const Screens& screens);

} // namespace larkspin
