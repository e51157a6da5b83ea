#include "platform/linux/PortalFolderChooser.h"

#include "platform/linux/PortalFolderChooserPolicy.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QWindow>

namespace larkspin {

namespace {

// The window the chooser stands in front of, as the portal names windows.
QString parentWindowHandle()
{
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

} // namespace

void PortalResponseWatch::onResponse(uint response, const QVariantMap& results)
{
    emit answered(response, results);
}

PortalFolderChooser::PortalFolderChooser(const QDBusConnection& bus, std::unique_ptr<FolderChooser> fallback)
    : bus_(bus), fallback_(std::move(fallback))
{
}

PortalFolderChooser::~PortalFolderChooser() = default;

bool PortalFolderChooser::portalOnBus() const
{
    if (!bus_.isConnected() || !bus_.interface()) {
        return false;
    }
    const QString name = QString::fromLatin1(service);
    if (bus_.interface()->isServiceRegistered(name).value()) {
        return true;
    }
    const QDBusMessage activatable = bus_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.type() == QDBusMessage::ReplyMessage
           && activatable.arguments().value(0).toStringList().contains(name);
}

QCoro::Task<std::optional<QString>> PortalFolderChooser::chooseFolder(Request request)
{
    const std::weak_ptr<int> alive = alive_;
    if (portalOnBus()) {
        const QString token = QStringLiteral("larkspin%1").arg(++requests_);
        // Listening before the call: the portal may answer before the call's
        // own reply has been read.
        PortalResponseWatch watch;
        QString requestPath = PortalFolderChooserPolicy::requestPath(bus_.baseService(), token);
        const auto listen = [&](const QString& at) {
            return bus_.connect(QString::fromLatin1(service), at, QString::fromLatin1(requestInterface),
                                QStringLiteral("Response"), &watch, SLOT(onResponse(uint, QVariantMap)));
        };
        listen(requestPath);
        std::optional<std::pair<uint, QVariantMap>> answer;
        QObject::connect(&watch, &PortalResponseWatch::answered, &watch,
                         [&answer](uint response, const QVariantMap& results) {
                             if (!answer) {
                                 answer.emplace(response, results);
                             }
                         });

        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                           QString::fromLatin1(interface), QStringLiteral("OpenFile"));
        call << parentWindowHandle() << request.message
             << PortalFolderChooserPolicy::openFileOptions(token, request.acceptLabel, request.startFolder);
        QDBusPendingCallWatcher pending(bus_.asyncCall(call));
        if (!pending.isFinished()) {
            co_await qCoro(&pending, &QDBusPendingCallWatcher::finished);
        }
        if (alive.expired()) {
            co_return std::nullopt;
        }
        const QDBusPendingReply<QDBusObjectPath> handle = pending;
        if (!handle.isError()) {
            // An older portal answers on a path of its own choosing.
            if (const QString answeredAt = handle.value().path(); answeredAt != requestPath && !answer) {
                bus_.disconnect(QString::fromLatin1(service), requestPath, QString::fromLatin1(requestInterface),
                                QStringLiteral("Response"), &watch, SLOT(onResponse(uint, QVariantMap)));
                requestPath = answeredAt;
                listen(requestPath);
            }
            if (!answer) {
                co_await qCoro(&watch, &PortalResponseWatch::answered);
            }
            bus_.disconnect(QString::fromLatin1(service), requestPath, QString::fromLatin1(requestInterface),
                            QStringLiteral("Response"), &watch, SLOT(onResponse(uint, QVariantMap)));
            if (alive.expired() || !answer) {
                co_return std::nullopt;
            }
            co_return PortalFolderChooserPolicy::folderFromResponse(answer->first, answer->second);
        }
        // A portal without a file chooser (no desktop back end for it): the
        // app's own dialog asks instead.
        bus_.disconnect(QString::fromLatin1(service), requestPath, QString::fromLatin1(requestInterface),
                        QStringLiteral("Response"), &watch, SLOT(onResponse(uint, QVariantMap)));
    }
    if (!fallback_) {
        co_return std::nullopt;
    }
    co_return co_await fallback_->chooseFolder(std::move(request));
}

} // namespace larkspin
