/*
 * Joins a portal call and the Response signal that follows it into one awaitable result. askPortal
 * listens on the path worked out from the connection's name and the token, sends the call, waits
 * for the reply with the request's handle, and then waits for the Response if it has not come yet.
 * The watch object turns the D-Bus slot call into a Qt signal that fills `answer`, and the loss of
 * the portal is sent through the same signal.
 */
#include "platform/linux/PortalRequest.h"

#include "platform/linux/PortalHandlePolicy.h"

#include <QCoroSignal>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <optional>

namespace larkspin {

void PortalResponseWatch::onResponse(uint response, const QVariantMap& results)
{
    emit answered(response, results);
}

namespace {

// Listens for the Response on one request path, from the portal's own
// connection only: QtDBus matches the sender against the owner of the
// portal's well-known name.
class ResponseListener {
public:
    ResponseListener(QDBusConnection& bus, PortalResponseWatch& watch) : bus_(bus), watch_(watch) {}
    ~ResponseListener() { stop(); }

    void listen(const QString& path)
    {
        // One path at a time: the earlier match is removed before path_, which is needed to remove
        // it, is overwritten.
        stop();
        path_ = path;
        bus_.connect(QString::fromLatin1(DesktopPortal::service), path_,
                     QString::fromLatin1(DesktopPortal::requestInterface), QStringLiteral("Response"), &watch_,
                     SLOT(onResponse(uint, QVariantMap)));
    }

    const QString& path() const { return path_; }

private:
    void stop()
    {
        if (!path_.isEmpty()) {
            bus_.disconnect(QString::fromLatin1(DesktopPortal::service), path_,
                            QString::fromLatin1(DesktopPortal::requestInterface), QStringLiteral("Response"), &watch_,
                            SLOT(onResponse(uint, QVariantMap)));
        }
    }

    QDBusConnection& bus_;
    PortalResponseWatch& watch_;
    QString path_;
};

} // namespace

// The parameters are taken by value because the coroutine outlives the call expression; references
// could dangle after the first wait.
QCoro::Task<Result<PortalResponse>> askPortal(QDBusConnection bus, QDBusMessage call, QString handleToken)
{
    PortalResponseWatch watch;
    std::optional<PortalResponse> answer;
    QObject::connect(&watch, &PortalResponseWatch::answered, &watch,
                     [&answer](uint response, const QVariantMap& results) {
                         // The first answer stands: a portal that leaves the bus after its
                         // Response does not turn a done request into an ended one.
                         if (!answer) {
                             answer = PortalResponse{response, results};
                         }
                     });
    // A portal that goes away never answers: the request ends with it.
    QDBusServiceWatcher owner(QString::fromLatin1(DesktopPortal::service), bus,
                              QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&owner, &QDBusServiceWatcher::serviceUnregistered, &watch,
                     [&watch] { emit watch.answered(PortalResponse::ended, {}); });

    // Declared after the watch it refers to, so it is destroyed first and disconnects while the
    // watch still exists.
    ResponseListener listener(bus, watch);
    listener.listen(PortalHandlePolicy::requestPath(bus.baseService(), handleToken));

    QDBusPendingCallWatcher pending(bus.asyncCall(call));
    if (!pending.isFinished()) {
        co_await qCoro(&pending, &QDBusPendingCallWatcher::finished);
    }
    const QDBusPendingReply<QDBusObjectPath> handle = pending;
    if (handle.isError()) {
        co_return fail(QStringLiteral("portal-call-failed"),
                       QStringLiteral("The desktop portal refused %1: %2")
                           .arg(call.member(), handle.error().message()));
    }
    // An older portal answers on a path of its own choosing.
    if (const QString answeredAt = handle.value().path(); answeredAt != listener.path() && !answer) {
        listener.listen(answeredAt);
    }
    // The answer may have come during the wait for the call's reply. Its signal has then passed,
    // and waiting for another could go on without end.
    if (!answer) {
        co_await qCoro(&watch, &PortalResponseWatch::answered);
    }
    co_return answer.value_or(PortalResponse{});
}

} // namespace larkspin
