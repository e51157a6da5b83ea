#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace larkspin {

// One object's properties under one interface, as the owner of a service
// name tells them: read whole (GetAll) at start and whenever the name gets
// an owner, then followed through that owner's PropertiesChanged signal; a
// property announced only as invalidated makes it read them whole again.
// Signals from any other sender on the bus are never seen (the match is on
// the name's current owner). Values are kept unwrapped from their variants.
class DBusPropertyFollower final : public QObject {
    Q_OBJECT
public:
    DBusPropertyFollower(const QDBusConnection& bus, const QString& service, const QString& path,
                         const QString& interface, QObject* parent = nullptr);

    // None before the first answer, after a failed read and while the name
    // has no owner.
    const std::optional<QVariantMap>& values() const { return values_; }
    // Reads them whole again, for a service that tells of a change by a
    // signal of its own.
    void read();

signals:
    // After every answer, change and departure, whether or not a value moved.
    void valuesChanged();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void set(std::optional<QVariantMap> values);

    QDBusConnection bus_;
    QString service_;
    QString path_;
    QString interface_;
    std::optional<QVariantMap> values_;
    // Answers to reads overtaken by a departure or a newer read are dropped.
    quint64 generation_ = 0;
};

} // namespace larkspin
