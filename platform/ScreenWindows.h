#pragma once

#include <QList>
#include <QObject>
#include <QRect>

#include <optional>

namespace larkspin {

// One top-level window the window manager keeps, as the window system lists it.
struct ScreenWindow {
    enum class Type { normal, desktop, dock, other };

    quint64 id = 0;
    qint64 ownerPID = 0;  // 0 when the window does not say
    QRect frame;          // with the window manager's decorations; the window system's own coordinates (top left, y down)
    int workspace = -1;   // -1 on every workspace
    bool onCurrentWorkspace = true;
    bool hidden = false;  // minimised or otherwise not shown
    bool fullScreenState = false;
    bool active = false;  // the window that has the focus
    Type type = Type::normal;
    double opacity = 1;

    bool operator==(const ScreenWindow&) const = default;
};

// The window manager's list of windows, bottom to top. list() may run on any
// thread (an implementation keeps its own connection to the window system);
// changed() is emitted on the main thread when a window maps, unmaps, moves,
// resizes or the stacking order changes, currentWorkspaceChanged() when the
// user switches workspaces.
class ScreenWindows : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenWindows() override = default;

    // None when the list cannot be read (no window system, no window manager).
    virtual std::optional<QList<ScreenWindow>> list() const = 0;

signals:
    void changed();
    void currentWorkspaceChanged();
};

} // namespace larkspin
