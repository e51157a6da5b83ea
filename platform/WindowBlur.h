#pragma once

class QWindow;

namespace larkspin {

// Whether the window system blurs what lies behind a translucent window, and
// the asking for it. Without that blur a translucent material shows whatever
// is behind it sharp, under its text: such a material draws opaque in its
// tint instead.
class WindowBlur {
public:
    virtual ~WindowBlur() = default;

    // Whether a window that asks has what lies behind it blurred.
    virtual bool available() const = 0;
    // Asks for the whole of `window` to be blurred behind; creates the
    // native window when it does not exist yet.
    virtual void blurBehind(QWindow& window) = 0;

    // Asks for blur behind `window` where there is blur; whether the
    // window's material may stay translucent.
    bool blurBehindIfAvailable(QWindow& window)
    {
        if (!available())
            return false;
        blurBehind(window);
        return true;
    }
};

} // namespace larkspin
