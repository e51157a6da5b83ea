#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "desktoplyrics/DesktopStageWindow.h"

#include <QRegion>

#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

// A stage's window on an X11 desktop. No X11 window reliably stays between
// the desktop and the other windows (a managed desktop-type window gets a
// frame, and some window managers keep unmanaged windows on top), so the
// stage is an unmanaged, transparent window above everything that lets every
// click through, and shows only where the desktop would: the frames of the
// ordinary windows over it are cut out of its shape (setCutOuts). Whoever
// stacks windows must raise it again when another window comes up (the
// factory does). Main thread only.
class X11DesktopStageWindow final : public DesktopStageWindow {
    Q_OBJECT
public:
    X11DesktopStageWindow(std::uint32_t displayID, const FrameRect& frame, Clock& clock);
    ~X11DesktopStageWindow() override;

    std::uint32_t displayID() const override { return displayID_; }
    // Where the window is going: a glide's end while it runs.
    FrameRect frame() const override { return frame_; }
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
    // Back above every other window.
    void raise();
    QQuickWindow& quickWindow() const { return *window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveTo(const FrameRect& frame);
    void glideStep();
    void applyShape();
    void fitHosted();
    void updateOcclusion();

    std::uint32_t displayID_;
    Clock& clock_;
    std::unique_ptr<QQuickWindow> window_;
    FrameRect frame_;
    // Where the window stands now, on its way to frame_ during a glide.
    FrameRect shownFrame_;
    struct Glide {
        FrameRect from;
        Clock::TimePoint start;
    };
    std::optional<Glide> glide_;
    Clock::TimerHandle tick_;
    QList<FrameRect> cutOuts_;
    // The shape the window system has (none: the whole rectangle).
    std::optional<QRegion> appliedShape_;
    bool orderedIn_ = false;
    // Exposed at least once since it was ordered in: before the window
    // system answers the map, nothing is known about what shows.
    bool exposedSinceOrderedIn_ = false;
    bool occluded_ = false;
};

} // namespace larkspin
