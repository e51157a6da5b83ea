#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "desktoplyrics/DesktopStageWindow.h"
#include "ui/desktoplyrics/DesktopStageWindowPolicy.h"
#include "ui/desktoplyrics/StageGlide.h"

#include <QRegion>

#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

// A stage's window on an X11 desktop: transparent, undecorated, never
// focused, letting every click through to what lies below. Below the other
// windows, it is a managed window the window manager keeps under every
// ordinary one, on every workspace and out of task bars and pagers, and the
// cut-outs ask nothing of it; ordered out, it stays mapped where it lies,
// drawing nothing, since mapped again it could come over other programs'
// menus, tooltips and lockers. Above them (where no window manager keeps
// windows below), it is unmanaged and shows only where the desktop would:
// the frames of the ordinary windows over it are cut out of its shape
// (setCutOuts), and whoever stacks windows must raise it again when another
// window comes up (the factory does). Main thread only.
class X11DesktopStageWindow final : public DesktopStageWindow {
    Q_OBJECT
public:
    using Layering = DesktopStageWindowPolicy::Layering;

    X11DesktopStageWindow(std::uint32_t displayID, const FrameRect& frame, Clock& clock, Layering layering);
    ~X11DesktopStageWindow() override;

    std::uint32_t displayID() const override { return displayID_; }
    // Where the window is going: a glide's end while it runs.
    FrameRect frame() const override { return glide_.target(); }
    void place(const FrameRect& frame, double scale, bool glide) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void close() override;
    quint64 windowNumber() const override;
    QString level() const override;
    void setCutOuts(const QList<FrameRect>& frames) override;
    bool isOccluded() const override { return occluded_; }

    // Puts the drawing into the window, filling it from now on.
    void host(QQuickItem& item);
    bool isOrderedIn() const { return orderedIn_; }
    Layering layering() const { return layering_; }
    // Back above every other window; only a stage above them is raised.
    void raise();
    QQuickWindow& quickWindow() const { return *window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveTo(const FrameRect& frame);
    void applyShape();
    void applyInputShape();
    void fitHosted();
    void updateOcclusion();

    std::uint32_t displayID_;
    Clock& clock_;
    Layering layering_;
    std::unique_ptr<QQuickWindow> window_;
    StageGlide glide_;
    QList<FrameRect> cutOuts_;
    // The shape the window system has (none: the whole rectangle).
    std::optional<QRegion> appliedShape_;
    bool orderedIn_ = false;
    // Exposed at least once since it was ordered in: before the window
    // system answers the map, nothing is known about what shows.
    bool exposedSinceOrderedIn_ = false;
    // The empty input shape has been given again since the window last
    // mapped, which a window manager's frame follows.
    bool inputShapeSinceMapped_ = false;
    bool occluded_ = false;
};

} // namespace larkspin
