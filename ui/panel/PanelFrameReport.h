#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class QQuickWindow;

namespace larkspin {

// For the measuring scripts: with LARKSPIN_REPORT_PANEL_FRAMES set, writes
// "panel frames: N", the running count of frames the panel's window has
// drawn, to standard error after each frame. Without it, watching does
// nothing. The QML module's singleton "PanelFrameReport"; main thread.
class PanelFrameReport : public QObject {
    Q_OBJECT
public:
    explicit PanelFrameReport(bool enabled, QObject* parent = nullptr);

    // Counts the frames of `window` from now on (of no window when null).
    Q_INVOKABLE void watch(QQuickWindow* window);

private:
    bool enabled_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection connection_;
    std::atomic<long long> frames_{0};
};

} // namespace larkspin
