#include "platform/linux/PortalDesktopAnimations.h"

#include "platform/linux/DBusVariant.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace larkspin {

PortalDesktopAnimations::PortalDesktopAnimations(QObject* parent)
    : PortalDesktopAnimations(QDBusConnection::sessionBus(), parent)
{
}

PortalDesktopAnimations::PortalDesktopAnimations(const QDBusConnection& bus, QObject* parent)
    : DesktopAnimations(parent), bus_(bus)
{
    if (!bus_.isConnected()) {
        return;
    }
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("Read"));
    read << QString::fromLatin1(settingNamespace) << QString::fromLatin1(settingKey);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(reply.arguments().constFirst());
        }
    });
}

void PortalDesktopAnimations::apply(const QVariant& raw)
{
    // The portal wraps the value once more in a variant (Read answers v,
    // whose content is the setting's own variant).
    const QVariant value = unwrapDBusVariant(raw);
    // Anything but a Boolean is no answer: keep what we had.
    if (value.userType() != QMetaType::Bool) {
        return;
    }
    const bool reduce = !value.toBool();
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged(reduce);
}

} // namespace larkspin
