#pragma once

#include "core/PlayerState.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace larkspin {

// The application's own in-process notifications: the in-application players,
// the browser bridge and the now-playing coordinator signal one another here
// without holding references to each other. The composition root owns the one
// hub of a run and hands it to each of them; it lives on the main thread. Signals emitted on another thread
// reach receivers on the main thread through queued connections.
class AppNotifications : public QObject {
    Q_OBJECT
public:
    // User-information keys.
    static constexpr char reasonKey[] = "reason";
    static constexpr char trackIdKey[] = "trackId";
    static constexpr char coverMarkerKey[] = "coverMarker";
    static constexpr char artURLKey[] = "artURL";

    explicit AppNotifications(QObject* parent = nullptr);

    // The four texts the Subsonic store sends; empty texts for "no song" and "no cover".
    static QVariantMap subsonicUserInfo(const QString& reason, const QString& trackId,
                                        const QString& coverMarker, const QString& artURL);
    static QVariantMap localFilesUserInfo(const QString& reason);

signals:
    void resetYouTubeIntegration();
    // object: the Subsonic store; userInfo: reason, trackId, coverMarker,
    // artURL; state: the store's playback as a display state.
    void subsonicStateChanged(QObject* object, const QVariantMap& userInfo, const larkspin::PlayerState& state);
    // object: the local-files store; userInfo: reason; state: the player's
    // playback as a display state.
    void localFilesStateChanged(QObject* object, const QVariantMap& userInfo, const larkspin::PlayerState& state);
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
