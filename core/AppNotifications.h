#pragma once

#include <QObject>
#include <QString>

namespace larkspin {

// The application's own in-process notifications: the browser bridge, the
// hot keys, the favourites and the YouTube driver signal one another here
// without holding references to each other. The composition root owns the one
// hub of a run and hands it to each of them; it lives on the main thread.
// Signals emitted on another thread
// reach receivers on the main thread through queued connections.
class AppNotifications : public QObject {
    Q_OBJECT
public:
    explicit AppNotifications(QObject* parent = nullptr);

signals:
    void resetYouTubeIntegration();
    void chromeTabClosed();
    // A global shortcut fired whose action views handle (the transport
    // actions, the panel toggle, quick search); `action` is the action's raw
    // value ("playPause").
    void hotKeyPressed(const QString& action);
    // The favourites file was deleted (the settings window's cache
    // clearing): every favourites list drops what it holds.
    void favoritesDidReset();
};

} // namespace larkspin
