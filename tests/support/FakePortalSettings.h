#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace larkspin::test {

// The desktop portal's Settings interface as a desktop answers it, served on
// a connection of the test's own: Read gives a setting's value wrapped in one
// more variant, or the portal's not-found error for a setting it does not
// have; change() sets a value and announces it with SettingChanged, as the
// portal does when the user changes it. Header-only, without moc.
class FakePortalSettings final : public QDBusVirtualObject {
public:
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";
    static constexpr char interface[] = "org.freedesktop.portal.Settings";

    // Takes the portal's name and path on `bus`; false when it cannot.
    bool serve(const QDBusConnection& bus)
    {
        bus_ = bus;
        return bus_->registerVirtualObject(QString::fromLatin1(path), this)
               && bus_->registerService(QString::fromLatin1(service));
    }

    void set(const QString& settingNamespace, const QString& key, const QVariant& value)
    {
        values_.insert({settingNamespace, key}, value);
    }

    void change(const QString& settingNamespace, const QString& key, const QVariant& value)
    {
        set(settingNamespace, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                         QStringLiteral("SettingChanged"));
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        bus_->send(signal);
    }

    int reads = 0;

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                              "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
                              "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/>"
                              "<arg type=\"v\"/></signal></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(interface) || message.member() != QLatin1String("Read")) {
            return false;
        }
        ++reads;
        const QVariantList arguments = message.arguments();
        const auto it = values_.constFind({arguments.value(0).toString(), arguments.value(1).toString()});
        if (it == values_.constEnd()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*it))))));
        }
        return true;
    }

private:
    std::optional<QDBusConnection> bus_;
    QHash<QPair<QString, QString>, QVariant> values_;
};

} // namespace larkspin::test
