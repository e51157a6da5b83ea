/*
 * Asks for a folder through the desktop portal and falls back to another chooser when the portal
 * is absent or the request fails. chooseFolder first checks the bus, then sends the call and
 * suspends until the answer arrives, and the policy functions build the options and read the
 * result.
 */
#include "platform/linux/PortalFolderChooser.h"

#include "platform/linux/PortalFolderChooserPolicy.h"

#include "platform/linux/PortalRequest.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QWindow>

namespace larkspin {

namespace {

// The window the chooser stands in front of, as the portal names windows.
QString parentWindowHandle()
{
    const QWindow* window = QGuiApplication::focusWindow();
    // Only an X11 window id fits the form below. Otherwise the handle stays empty and the chooser
    // has no parent window.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    // The id is written in hexadecimal without a prefix: window 255 gives "x11:ff".
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

} // namespace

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
    // A failed query reads as false here and falls through to the second check.
    if (bus_.interface()->isServiceRegistered(name).value()) {
        return true;
    }
    // A portal that is not running yet may still be started by the bus on the first call, so the
    // names it can start count too. This call blocks until the bus replies.
    const QDBusMessage activatable = bus_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.type() == QDBusMessage::ReplyMessage
           && activatable.arguments().value(0).toStringList().contains(name);
}

QCoro::Task<std::optional<QString>> PortalFolderChooser::chooseFolder(Request request)
{
    // Taken before suspending and kept in the coroutine's own frame, so it can still be checked
    // when the chooser is gone.
    const std::weak_ptr<int> alive = alive_;
    if (portalOnBus()) {
        // Counting up gives each request of this chooser its own token: larkspin1, then larkspin2.
        // The options and askPortal must get the same one.
        const QString token = QStringLiteral("larkspin%1").arg(++requests_);
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                           QString::fromLatin1(interface), QStringLiteral("OpenFile"));
        call << parentWindowHandle() << request.message
             << PortalFolderChooserPolicy::openFileOptions(token, request.acceptLabel, request.startFolder);
        const Result<PortalResponse> answer = co_await askPortal(bus_, call, token);
        // This check must come before any use of a member, fallback_ included.
        if (alive.expired()) {
            co_return std::nullopt;
        }
        if (answer) {
            // A cancelled dialog is an answer too: it gives no folder and does not open the
            // fallback.
            co_return PortalFolderChooserPolicy::folderFromResponse(answer->code, answer->results);
        }
        // A portal without a file chooser (no desktop back end for it): the
        // app's own dialog asks instead.
    }
    if (!fallback_) {
        co_return std::nullopt;
    }
    co_return co_await fallback_->chooseFolder(std::move(request));
}

} // namespace larkspin
