#pragma once

#include "platform/linux/StatusNotifierTypes.h"
#include "tests/platform/StandInBusObject.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace larkspin::test {

// A tray host on a private bus, as a desktop's panel is one: the
// StatusNotifierWatcher with a host registered, which keeps the items that
// register, and reads of an item over the bus as a host makes them.
class TestTrayHost {
public:
    static inline const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
    static inline const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

    explicit TestTrayHost(QDBusConnection& bus)
        : bus_(bus)
        , watcher_(bus, QStringLiteral("/StatusNotifierWatcher"), watcherName)
    {
        registerStatusNotifierTypes();
        watcher_.properties = {{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                               {QStringLiteral("ProtocolVersion"), 0}};
        watcher_.methods[QStringLiteral("RegisterStatusNotifierItem")] = [this](const QDBusMessage& call) {
            items.append(call.arguments().value(0).toString());
            return call.createReply();
        };
    }
    ~TestTrayHost() { bus_.unregisterService(watcherName); }

    // Takes the watcher's name; false when it cannot.
    bool start() { return (served_ || (served_ = watcher_.serve())) && bus_.registerService(watcherName); }
    // The watcher leaves the bus, as when the panel ends.
    void stop() { bus_.unregisterService(watcherName); }

    StandInBusObject& watcher() { return watcher_; }

    // A call to the item's objects; this thread's events flow meanwhile, so
    // an item living here answers.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::BlockWithGui, 5000);
    }

    QVariant itemProperty(const QString& service, const QString& name)
    {
        const QDBusMessage reply = call(service, QStringLiteral("/StatusNotifierItem"),
                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {itemInterface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QString label(const QString& service) { return itemProperty(service, QStringLiteral("XAyatanaLabel")).toString(); }

    SniToolTip toolTip(const QString& service)
    {
        return qdbus_cast<SniToolTip>(itemProperty(service, QStringLiteral("ToolTip")));
    }

    SniIconPixmapList icon(const QString& service)
    {
        return qdbus_cast<SniIconPixmapList>(itemProperty(service, QStringLiteral("IconPixmap")));
    }

    // The whole menu, or an entry of id -1 when the item answered otherwise.
    DBusMenuLayoutItem layout(const QString& service, const QString& menuPath)
    {
        const QDBusMessage reply = call(service, menuPath, menuInterface, QStringLiteral("GetLayout"),
                                        {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("u(ia{sv}av)")) {
            return {-1, {}, {}};
        }
        return qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1));
    }

    QStringList items;

private:
    QDBusConnection& bus_;
    StandInBusObject watcher_;
    bool served_ = false;
};

} // namespace larkspin::test
