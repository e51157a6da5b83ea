#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <functional>
#include <map>
#include <memory>

namespace larkspin::test {

// Sends a message and returns once the bus has passed it on: a round trip to
// the bus after a send returns only when the bus has handled what came
// before it on that connection.
inline bool sendThroughBus(QDBusConnection& from, const QDBusMessage& message)
{
    return from.send(message) && from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value();
}

// One object of a stand-in system service on a private bus: answers GetAll
// for its interface from `properties`, the methods the test scripts in
// `methods` (a method returning no message leaves the call unanswered), and
// announces changes as the service does (or, sent from another connection,
// as an impostor would).
class StandInBusObject final : public QDBusVirtualObject {
public:
    using Method = std::function<QDBusMessage(const QDBusMessage& call)>;

    StandInBusObject(QDBusConnection& bus, QString path, QString interface)
        : bus_(bus), path_(std::move(path)), interface_(std::move(interface))
    {
    }
    ~StandInBusObject() override { bus_.unregisterObject(path_); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        ++calls[message.member()];
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && message.member() == QLatin1String("GetAll") && !getAllReply) {
            if (message.arguments().value(0).toString() != interface_) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such interface")));
                return true;
            }
            QVariantMap wrapped;
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                wrapped.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
            }
            connection.send(message.createReply(QVariant::fromValue(wrapped)));
            return true;
        }
        const Method& method = message.member() == QLatin1String("GetAll") ? getAllReply : methods[message.member()];
        if (!method) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not here")));
            return true;
        }
        // A method that answers later, or never, returns no message.
        if (const QDBusMessage reply = method(message); reply.type() != QDBusMessage::InvalidMessage) {
            connection.send(reply);
        }
        return true;
    }

    bool serve() { return bus_.registerVirtualObject(path_, this); }

    // A property announcement from `from` (the stand-in's own connection
    // when null); the stand-in's properties take what it says.
    bool announce(const QVariantMap& changed, const QStringList& invalidated = {}, QDBusConnection* from = nullptr)
    {
        if (!from) {
            properties.insert(changed);
        }
        QDBusMessage signal = QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << interface_ << changed << invalidated;
        return sendThroughBus(from ? *from : bus_, signal);
    }

    // One of the interface's own signals.
    bool emitSignal(const QString& name, const QVariantList& arguments, QDBusConnection* from = nullptr)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path_, interface_, name);
        signal.setArguments(arguments);
        return sendThroughBus(from ? *from : bus_, signal);
    }

    QVariantMap properties;
    std::map<QString, Method> methods;
    // Replaces the GetAll answer (for a service that answers it wrongly).
    Method getAllReply;
    std::map<QString, int> calls;

private:
    QDBusConnection& bus_;
    QString path_;
    QString interface_;
};

// A private bus with three connections on it: the app's, the stand-in
// service's and an impostor's. Connection names start with `prefix`.
class StandInBus {
public:
    explicit StandInBus(QString prefix) : prefix_(std::move(prefix)) {}
    ~StandInBus()
    {
        for (auto* connection : {&app, &service, &impostor}) {
            connection->reset();
        }
        for (const char* role : {"-app", "-service", "-impostor"}) {
            QDBusConnection::disconnectFromBus(prefix_ + QLatin1String(role));
        }
    }

    // Empty on success, else why not.
    QString start()
    {
        if (const QString failed = bus_.start(); !failed.isEmpty()) {
            return failed;
        }
        app = connect("-app");
        service = connect("-service");
        impostor = connect("-impostor");
        if (!app->isConnected() || !service->isConnected() || !impostor->isConnected()) {
            return QStringLiteral("cannot connect to the private bus");
        }
        return {};
    }

    // For a connection of a test's own (on another thread, say).
    QString address() const { return bus_.address(); }

    std::unique_ptr<QDBusConnection> app;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> impostor;

private:
    std::unique_ptr<QDBusConnection> connect(const char* role)
    {
        return std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), prefix_ + QLatin1String(role)));
    }

    QString prefix_;
    PrivateSessionBus bus_;
};

} // namespace larkspin::test
