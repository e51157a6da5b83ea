/*
 * Follows one desktop setting from two sources, a first Read and the later change signals, which
 * both end in set(). There the value is unwrapped, stored and announced if it differs from the one
 * held. changed_ orders the two sources: once a matching signal has come, a Read answer that
 * arrives after it is ignored.
 */
#include "platform/linux/PortalSetting.h"

#include "platform/linux/DBusVariant.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace larkspin {

PortalSetting::PortalSetting(const QDBusConnection& bus, const QString& settingNamespace, const QString& key,
                             QObject* parent)
    : QObject(parent), bus_(bus), namespace_(settingNamespace), key_(key)
{
    if (!bus_.isConnected()) {
        return;
    }
    // Connected before the Read is sent, so that a change made between the two is not missed.
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("Read"));
    read << namespace_ << key_;
    // A child of this object, so the wait ends with it. After an error or 5000 ms without an
    // answer the value stays unset, though later signals can still fill it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (!changed_ && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            set(reply.arguments().constFirst());
        }
    });
}

void PortalSetting::onSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal comes for any setting the portal tells of, so the namespace and key are compared
    // here.
    if (arguments.size() < 3 || arguments.at(0).toString() != namespace_ || arguments.at(1).toString() != key_) {
        return;
    }
    changed_ = true;
    set(arguments.at(2));
}

void PortalSetting::set(const QVariant& raw)
{
    // Read answers the setting's own variant wrapped in one more; the
    // signal carries it once.
    const QVariant value = unwrapDBusVariant(raw);
    // An invalid value does not clear one already held, and an equal one is not announced again.
    if (!value.isValid() || value_ == value) {
        return;
    }
    value_ = value;
    emit valueChanged();
}

} // namespace larkspin
