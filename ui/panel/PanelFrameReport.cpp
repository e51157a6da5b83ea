#include "ui/panel/PanelFrameReport.h"

#include <QQuickWindow>

#include <cstdio>

namespace larkspin {

PanelFrameReport::PanelFrameReport(bool enabled, QObject* parent)
    : QObject(parent)
    , enabled_(enabled)
{
}

void PanelFrameReport::watch(QQuickWindow* window)
{
    if (!enabled_ || window == window_) {
        return;
    }
    disconnect(connection_);
    window_ = window;
    if (!window) {
        return;
    }
    // Frames may be swapped on the render thread: count them there.
    connection_ = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] { std::fprintf(stderr, "panel frames: %lld\n", ++frames_); }, Qt::DirectConnection);
}

} // namespace larkspin
