#pragma once

#include "core/async/Result.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

namespace larkspin {

// The desktop portal's name on the session bus, its one object, and the
// interfaces of the objects it makes per caller.
namespace DesktopPortal {
inline constexpr char service[] = "org.freedesktop.portal.Desktop";
inline constexpr char path[] = "/org/freedesktop/portal/desktop";
inline constexpr char requestInterface[] = "org.freedesktop.portal.Request";
inline constexpr char sessionInterface[] = "org.freedesktop.portal.Session";
} // namespace DesktopPortal

// What a portal Request object answered: its response code (0 done, 1 the
// user cancelled, 2 ended another way) and its results.
struct PortalResponse {
    static constexpr uint done = 0;
    static constexpr uint cancelled = 1;
    static constexpr uint ended = 2;

    uint code = ended;
    QVariantMap results;
};

// Makes a portal call whose answer comes later through a Request object:
// `call` carries `handleToken` in its options. Listens where the portal will
// answer before the call goes out (the Response may come before the call's
// own reply is read), follows an older portal that answers elsewhere, and
// hears only the portal's own Response. Answers the call's error when the
// portal refused it ("portal-call-failed"), else the Response; a portal that
// leaves the bus before it answers ends the request with code 2.
QCoro::Task<Result<PortalResponse>> askPortal(QDBusConnection bus, QDBusMessage call, QString handleToken);

// The Response of one request object, as a signal to await.
class PortalResponseWatch final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void onResponse(uint response, const QVariantMap& results);

signals:
    void answered(uint response, const QVariantMap& results);
};

} // namespace larkspin
