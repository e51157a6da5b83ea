#pragma once

#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>

namespace larkspin {

class FloatingPanel;

// How the panel's window comes onto the desktop and goes: a window the window
// system places at its frame, or, where the desktop gives windows no place of
// their own (Wayland), a layer of the desktop held at the tray's edge. Main
// thread.
class PanelSurface {
public:
    // A panel hanging from the tray: the point of the tray's click and the
    // frame planned under it (the desktop's coordinates, top-left origin).
    struct Hanging {
        QPoint tray;
        QRect frame;
    };

    virtual ~PanelSurface() = default;

    // Shows the panel, in front and focused; hanging: from the tray, else
    // floating.
    virtual void show(FloatingPanel& panel, std::optional<Hanging> hanging) = 0;
    // The panel stays on screen (fading out) but takes no more typing.
    virtual void releaseKeyboard(FloatingPanel& panel) = 0;
    virtual void hide(FloatingPanel& panel) = 0;
};

// The window system places the window at its frame (X11), or the desktop
// does as it likes (Wayland without the desktop's layers).
class WindowPanelSurface final : public PanelSurface {
public:
    void show(FloatingPanel& panel, std::optional<Hanging> hanging) override;
    void releaseKeyboard(FloatingPanel&) override {}
    void hide(FloatingPanel& panel) override;
};

// This session's: the desktop's top layer where a Wayland compositor offers
// it, else the window system's windows.
std::unique_ptr<PanelSurface> makePanelSurface();

} // namespace larkspin
