#include "app/shell/PanelShowReport.h"

#include <chrono>
#include <cstdio>

namespace larkspin {

PanelShowReport::PanelShowReport(const char* program, QObject* parent)
    : QObject(parent)
    , program_(program)
{
}

void PanelShowReport::clickArrived()
{
    sinceClick_.start();
    pending_ = true;
}

void PanelShowReport::watch(QQuickWindow* window)
{
    if (!window || window_ == window) {
        return;
    }
    window_ = window;
    // Direct: with a render thread the frame is done there, and a queued
    // report would add the main thread's wait to the figure.
    connect(window, &QQuickWindow::frameSwapped, this, [this] { frameDrawn(); }, Qt::DirectConnection);
}

void PanelShowReport::frameDrawn()
{
    if (!pending_.exchange(false)) {
        return;
    }
    const double ms = double(sinceClick_.nsecsElapsed()) / 1e6;
    const auto at = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "%s: panel drawn after %.2f ms (show %d, at %lld us)\n", program_, ms, ++shows_,
                 (long long)at);
}

} // namespace larkspin
