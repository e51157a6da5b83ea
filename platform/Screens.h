#pragma once

namespace larkspin {

// What the desktop's display server does with windows, as far as the
// panel's drawing depends on it.
class Screens {
public:
    virtual ~Screens() = default;

    // Whether a compositor blends windows with what lies behind them. Without
    // one, the transparent parts of a window show black.
    virtual bool compositing() const = 0;
};

} // namespace larkspin
