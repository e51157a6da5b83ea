#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace larkspin {

// Click-outside and Escape detection for the attached panel. Reports; the
// owner decides whether the panel closes. Three watches while started: a
// press that leaves this application (it is deactivated for another one;
// reported on the next turn of the event loop, and only once this
// application has been seen in use since the start), a left or right press in one
// of this application's windows that is neither the panel, one of its child
// windows nor a window `alsoInside` names, and an unmodified, non-repeated
// Escape in the panel or one of its child windows. Main thread.
class PanelDismissMonitor : public QObject {
    Q_OBJECT
public:
    using AlsoInside = std::function<bool(const QWindow*)>;

    explicit PanelDismissMonitor(QObject* parent = nullptr);
    ~PanelDismissMonitor() override;

    void start(QWindow* panel, AlsoInside alsoInside, std::function<void()> onDismiss, std::function<bool()> onEscape);
    void stop();
    bool isStarted() const { return started_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInsidePanel(const QWindow* window) const;

    bool started_ = false;
    // Whether this application held the focus since the start: the panel
    // took it, or another of its windows had it when the panel showed. A
    // deactivation before that is the late report of the focus an earlier
    // hide gave up, which a loaded X server can deliver after the next show.
    bool seenInUse_ = false;
    QPointer<QWindow> panel_;
    AlsoInside alsoInside_;
    std::function<void()> onDismiss_;
    std::function<bool()> onEscape_;
    QMetaObject::Connection deactivation_;
    QMetaObject::Connection focusChange_;
};

} // namespace larkspin
