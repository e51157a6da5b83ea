#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "desktoplyrics/DesktopStageWindow.h"
#include "ui/desktoplyrics/StageGlide.h"

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

class WaylandLayerSurface;

// A stage's window on a Wayland desktop: a surface on the desktop's bottom
// layer, between the wallpaper and every window, which the compositor keeps
// there however the windows are stacked. It takes no click (an empty input
// region) and never the keyboard. Ordered out, it stays on its layer drawing
// nothing, as Qt would make its surface anew at the next show. Main thread.
class WaylandDesktopStageWindow final : public DesktopStageWindow {
    Q_OBJECT
public:
    WaylandDesktopStageWindow(std::uint32_t displayID, const FrameRect& frame, Clock& clock,
                              std::function<void(const QString& line)> log = {});
    ~WaylandDesktopStageWindow() override;

    std::uint32_t displayID() const override { return displayID_; }
    // Where the window is going: a glide's end while it runs.
    FrameRect frame() const override { return glide_.target(); }
    void place(const FrameRect& frame, double scale, bool glide) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void close() override;
    quint64 windowNumber() const override;
    QString level() const override;
    // The compositor shows the windows over the stage by itself.
    void setCutOuts(const QList<FrameRect>&) override {}
    // A compositor tells no client what of it shows.
    bool isOccluded() const override { return false; }

    // Puts the drawing into the window, filling it from now on.
    void host(QQuickItem& item);
    bool isOrderedIn() const { return orderedIn_; }
    QQuickWindow& quickWindow() const { return *window_; }

private:
    void moveTo(const FrameRect& frame);
    void fitHosted();

    std::uint32_t displayID_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<WaylandLayerSurface> layer_;
    StageGlide glide_;
    bool orderedIn_ = false;
};

} // namespace larkspin
