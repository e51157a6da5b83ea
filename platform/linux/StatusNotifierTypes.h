#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The structures a StatusNotifierItem and its com.canonical.dbusmenu menu
// send on the bus, with their marshalling; both sides (the item and a host
// reading it) use them.
namespace larkspin {

// (iiay): width, height and ARGB32 pixels in network byte order.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniIconPixmapList = QList<SniIconPixmap>;

// (sa(iiay)ss): icon name, icon, title and description.
struct SniToolTip {
    QString iconName;
    SniIconPixmapList icon;
    QString title;
    QString description;
};

// (ia{sv}av): one menu entry and, as variants, its children.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv}) and (ias): an entry's properties, and the names of removed ones.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// (isvu): one event of EventGroup.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// A dbusmenu shortcut: each chord a list of modifier names and the key.
using DBusMenuShortcut = QList<QStringList>;

// Once per process, before any of these goes on the bus.
void registerStatusNotifierTypes();

SniIconPixmap sniIconPixmap(const QImage& image);
// The pixmap as an image; a null image when its size and bytes disagree.
QImage sniImage(const SniIconPixmap& pixmap);

QDBusArgument& operator<<(QDBusArgument& arg, const SniIconPixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniIconPixmap& value);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& value);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& value);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& value);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& value);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& value);

} // namespace larkspin

Q_DECLARE_METATYPE(larkspin::SniIconPixmap)
Q_DECLARE_METATYPE(larkspin::SniToolTip)
Q_DECLARE_METATYPE(larkspin::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(larkspin::DBusMenuItemProperties)
Q_DECLARE_METATYPE(larkspin::DBusMenuItemKeys)
Q_DECLARE_METATYPE(larkspin::DBusMenuEvent)
