#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/notch/NotchEase.h"
#include "ui/notch/NotchHostedPill.h"
#include "ui/notch/NotchWindow.h"

#include <QPointer>
#include <QRegion>

#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

// The notch window on an X11 desktop: a managed tool window without frame or
// focus, above the others and on every workspace, kept out of task bars and
// pagers. Its bounding shape is the pill as drawn (the item named
// "notchPill", with its shownTopRadius and shownCornerRadius), so nothing of
// the window shows beside it, whatever frame the window manager puts around
// it and whether or not anything composites; its input shape is the input
// region inside that, so clicks beside the pill reach the window below, also
// while the pill shrinks. Without such an item both follow the input region,
// except in a see-through window (the seasonal decorations around the pill),
// which shows whole, stays out of the window manager's hands and takes no
// click at all.
// Main thread only.
class X11NotchWindow final : public QObject, public NotchWindow {
    Q_OBJECT
public:
    enum class Shape { cut, seeThrough };
    X11NotchWindow(Clock& clock, const QRectF& initial, Shape shape = Shape::cut);
    ~X11NotchWindow() override;

    // Where the window is going: an animation's end while it runs.
    QRectF frame() const override { return ease_.target(); }
    bool isVisible() const override;
    void setFrame(const QRectF& frame, bool animated) override;
    void orderFront() override;
    void setInputRegion(const QRectF& region) override;
    bool owns(const QWindow* window) const override;

    // Puts the pill's root item into the window, filling it from now on; the
    // window owns it.
    void host(QQuickItem* item);
    QQuickWindow& quickWindow() const { return *window_; }

private:
    void moveTo(const QRectF& frame);
    void applyDesktopHints();
    void applyShapes();

private slots:
    // The pill's place, size or corners changed: the shapes follow.
    void pillMoved();

private:

    Clock& clock_;
    std::unique_ptr<QQuickWindow> window_;
    NotchEase ease_;
    NotchHostedPill hosted_;
    QPointer<QQuickItem> pill_;
    // A shape change waits for the end of the event loop's turn, so that a
    // frame's several property changes cut the shapes once.
    bool shapesPending_ = false;
    // None until the owner says: the whole window takes the pointer.
    std::optional<QRectF> inputRegion_;
    bool hintsApplied_ = false;
    Shape shape_;
};

} // namespace larkspin
