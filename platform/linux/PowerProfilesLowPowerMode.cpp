/*
 * Keeps one flag per daemon name and reports low power while at least one is set. Start-up, a name
 * coming onto the bus and an invalidated property go through read(), whose asynchronous answer
 * ends in apply(); a signal that carries the new value, or a name leaving the bus, goes to apply()
 * directly. Only apply() changes the flags and emits changed(). The index into names ties each
 * subscription and call to its flag.
 */
#include "platform/linux/PowerProfilesLowPowerMode.h"

#include "platform/linux/DBusVariant.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>

namespace larkspin {

namespace {

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// A Get answer carries its value inside a D-Bus variant, while the map of a PropertiesChanged
// signal holds it directly; both are read here.
std::optional<QString> profileText(const QVariant& raw)
{
    const QVariant value = unwrapDBusVariant(raw);
    if (value.userType() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

PowerProfilesLowPowerMode::PowerProfilesLowPowerMode(QObject* parent)
    : PowerProfilesLowPowerMode(QDBusConnection::systemBus(), parent)
{
}

PowerProfilesLowPowerMode::PowerProfilesLowPowerMode(const QDBusConnection& bus, QObject* parent)
    : LowPowerMode(parent), bus_(bus)
{
    if (!bus_.isConnected()) {
        return;
    }
    for (std::size_t which = 0; which < names.size(); ++which) {
        const Name& name = names[which];
        const QString service = QString::fromLatin1(name.service);
        bus_.connect(service, QString::fromLatin1(name.path), QString::fromLatin1(kProperties),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this, which] { read(which); });
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this, which] { apply(which, std::nullopt); });
        // Comes after the subscription, so a change made while the answer is on its way still
        // arrives as a signal.
        read(which);
    }
}

void PowerProfilesLowPowerMode::read(std::size_t which)
{
    const Name& name = names[which];
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(name.service), QString::fromLatin1(name.path),
                                                      QString::fromLatin1(kProperties), QStringLiteral("Get"));
    get << QString::fromLatin1(name.interface) << QString::fromLatin1(property);
    // After 5000 ms without an answer the call ends as an error, which clears the flag like any
    // other failure.
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, which](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(which, profileText(reply.arguments().constFirst()));
        } else {
            apply(which, std::nullopt);
        }
    });
}

void PowerProfilesLowPowerMode::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                    const QStringList& invalidated)
{
    const auto found = std::find_if(names.begin(), names.end(), [&interface](const Name& name) {
        return interface == QLatin1String(name.interface);
    });
    if (found == names.end()) {
        return;
    }
    // The position in names is also the position in saving_.
    const auto which = std::size_t(found - names.begin());
    const QString key = QString::fromLatin1(property);
    if (changed.contains(key)) {
        apply(which, profileText(changed.value(key)));
    } else if (invalidated.contains(key)) {
        read(which);
    }
}

void PowerProfilesLowPowerMode::apply(std::size_t which, const std::optional<QString>& profile)
{
    // An empty optional equals no string, so a missing profile clears the flag.
    saving_[which] = profile == QLatin1String(powerSaver);
    const bool on = std::find(saving_.begin(), saving_.end(), true) != saving_.end();
    // With both flags set, losing one daemon leaves {false, true}: the state stays on and nothing
    // is emitted.
    if (on != on_) {
        on_ = on;
        emit changed(on);
    }
}

} // namespace larkspin
