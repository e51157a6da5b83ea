#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <atomic>

namespace larkspin {

// For the measuring scripts: on standard error, how long each show of a
// window took from the click that asked for it to the first frame the window
// drew after it, and the wall-clock time of that frame, so that a script can
// time the whole road from its own click too. The app and its bare baseline
// report through it alike. It reads the real clocks on purpose: what it
// reports is how long the machine took, and no rule of the app waits on it.
// The app's injected clock would not serve: it counts whole milliseconds of
// wall time, and the frame's time is read on the render thread.
class PanelShowReport : public QObject {
    Q_OBJECT
public:
    explicit PanelShowReport(const char* program, QObject* parent = nullptr);

    // The click arrived; the window's next frame ends this show.
    void clickArrived();
    // The window whose frames end the shows; taken once, later calls with
    // the same window change nothing.
    void watch(QQuickWindow* window);

private:
    // Runs on the thread that renders the window.
    void frameDrawn();

    const char* program_;
    QPointer<QQuickWindow> window_;
    QElapsedTimer sinceClick_;
    std::atomic<bool> pending_{false};
    std::atomic<int> shows_{0};
};

} // namespace larkspin
