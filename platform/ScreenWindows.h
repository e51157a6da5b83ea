#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>

#include <cmath>
#include <optional>

namespace larkspin {

// One top-level window the window manager keeps, as the window system lists it.
struct ScreenWindow {
    enum class Type { normal, desktop, dock, other };

    quint64 id = 0;
    qint64 ownerPID = 0;  // 0 when the window does not say
    QRect frame;          // with the window manager's decorations; the window system's own pixels (top left, y down)
    int workspace = -1;   // -1 on every workspace
    bool onCurrentWorkspace = true;
    bool hidden = false;  // minimised or otherwise not shown
    bool fullScreenState = false;
    bool active = false;  // the window that has the focus
    Type type = Type::normal;
    double opacity = 1;

    bool operator==(const ScreenWindow&) const = default;
};

// A window list's frame in Qt's coordinates (logical pixels) as they run on
// one screen: the screen's Qt geometry `screen` and its device pixel ratio.
// Qt keeps a screen's top left where the window system has it and divides
// distances from there, so a frame on that screen, or beside it, keeps its
// place against the screen's edges. A ratio that is not a positive number
// counts as 1.
inline QRectF logicalFrame(const QRect& frame, const QRect& screen, double devicePixelRatio)
{
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QPointF origin(screen.topLeft());
    return {origin + (QPointF(frame.topLeft()) - origin) / ratio, QSizeF(frame.size()) / ratio};
}

// The window manager's list of windows, bottom to top. list() may run on any
// thread (an implementation keeps its own connection to the window system).
// On the main thread: changed() when a window maps, unmaps, moves, resizes
// or changes its state, or the stacking order, the active window or the
// workspace changes; othersChanged() only for what can make another
// process's window fill a screen or stop filling it: the stacking order of
// the others' windows, the active window or the workspace changed, or
// another process's window changed its state or its size (this process's
// own windows never, nor a move alone; every othersChanged() comes with a
// changed()); currentWorkspaceChanged() when the user switches workspaces.
class ScreenWindows : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenWindows() override = default;

    // None when the list cannot be read (no window system, no window manager).
    virtual std::optional<QList<ScreenWindow>> list() const = 0;

signals:
    void changed();
    void othersChanged();
    void currentWorkspaceChanged();
};

} // namespace larkspin
