#pragma once

#include "core/FrameRect.h"

#include <QObject>

#include <optional>

class QWindow;

namespace larkspin {

// The window the floating controls row hangs under, as the row's controller
// sees it: its frame, whether it shows, its level and its screen. Frames are
// in bottom-left screen coordinates.
class FloatingRowParent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual FrameRect frame() const = 0;
    virtual bool isVisible() const = 0;
    virtual int level() const = 0;
    // The usable area of its screen (the primary screen's when it has none
    // yet); none without any screen.
    virtual std::optional<FrameRect> screenVisibleFrame() const = 0;
    // Whether the desktop blends windows over what lies behind them; without
    // that a transparent window shows black.
    virtual bool isComposited() const = 0;
    // The window itself, which the row's window names as the one it belongs
    // to; none for a stand-in.
    virtual QWindow* window() const { return nullptr; }

signals:
    // Moved or resized.
    void frameChanged();
    // Shown or hidden.
    void visibilityChanged();
};

// The row's own window: borderless, never taking the focus, a child of the
// window it hangs under.
class FloatingRowWindow {
public:
    virtual ~FloatingRowWindow() = default;

    virtual FrameRect frame() const = 0;
    virtual void setFrame(const FrameRect& frame) = 0;
    // Ordered front (its content may still be faded out).
    virtual bool isVisible() const = 0;
    virtual void setLevel(int level) = 0;
    // The window it is a child of; none while it is nobody's.
    virtual const FloatingRowParent* parentWindow() const = 0;
    // Makes it a child of `parent`, above it; none: of no window.
    virtual void setParentWindow(FloatingRowParent* parent) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

} // namespace larkspin
