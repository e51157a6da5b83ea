/*
 * Keeps a local copy of one remote interface's properties by joining a whole read with the change
 * signals that follow it. The constructor subscribes first and reads last; from then on a finished
 * read, a change or the loss of the owner goes through set(), which replaces the copy and emits
 * valuesChanged(). Reads are asynchronous, and generation_ decides whether an answer still counts
 * when it arrives.
 */
#include "platform/linux/DBusPropertyFollower.h"

#include "platform/linux/DBusVariant.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace larkspin {

namespace {

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr int kReadTimeoutMs = 5000;

QVariantMap unwrapped(const QVariantMap& values)
{
    QVariantMap plain;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        plain.insert(it.key(), unwrapDBusVariant(it.value()));
    }
    return plain;
}

// GetAll answers a{sv}; anything else is no answer.
std::optional<QVariantMap> propertyMap(const QDBusMessage& reply)
{
    // An error or a timeout fails the first test. The signature test also guarantees that
    // constFirst() below has an argument to take.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
        return std::nullopt;
    }
    return unwrapped(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
}

} // namespace

DBusPropertyFollower::DBusPropertyFollower(const QDBusConnection& bus, const QString& service, const QString& path,
                                           const QString& interface, QObject* parent)
    : QObject(parent), bus_(bus), service_(service), path_(path), interface_(interface)
{
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribing before the read leaves no gap in which a change could go unnoticed.
    bus_.connect(service_, path_, QString::fromLatin1(kProperties), QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* owner = new QDBusServiceWatcher(service_, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceRegistered, this, &DBusPropertyFollower::read);
    connect(owner, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // An answer of the departed owner may still be on its way; the new number keeps it from
        // filling values_ again after the reset.
        ++generation_;
        set(std::nullopt);
    });
    read();
}

void DBusPropertyFollower::read()
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(service_, path_, QString::fromLatin1(kProperties),
                                                         QStringLiteral("GetAll"));
    getAll << interface_;
    // Two reads in a row get 1 and 2; the answer to the first then finds generation_ at 2 and is
    // dropped.
    const quint64 generation = ++generation_;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(getAll, kReadTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (generation == generation_) {
            set(propertyMap(done->reply()));
        }
    });
}

void DBusPropertyFollower::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated)
{
    // The signal is shared by all interfaces of the object, so those not followed here must be
    // sorted out.
    if (interface != interface_) {
        return;
    }
    // Without a whole picture to change, or told only that values are
    // stale, ask for all of them again.
    if (!values_ || !invalidated.isEmpty()) {
        read();
        return;
    }
    QVariantMap values = *values_;
    // Overwrites the announced keys and keeps the others.
    values.insert(unwrapped(changed));
    set(std::move(values));
}

void DBusPropertyFollower::set(std::optional<QVariantMap> values)
{
    values_ = std::move(values);
    emit valuesChanged();
}

} // namespace larkspin
