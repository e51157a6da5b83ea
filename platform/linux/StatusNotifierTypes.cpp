/*
 * Makes the tray and menu structures known to Qt's meta-type system and QtDBus, converts icons
 * between QImage and the wire's pixel format, and marshals each structure. Every pair of stream
 * operators must name the same fields in the same order, since that order is the D-Bus signature.
 * The registration has to run before QtDBus meets one of these types, as it finds the operators
 * through it.
 */
#include "platform/linux/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace larkspin {

void registerStatusNotifierTypes()
{
    // The initializer of a local static runs once, even with several threads calling, so later
    // calls cost next to nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuShortcut>();
        qDBusRegisterMetaType<QList<int>>();
        // Signals and properties name the lists by these names.
        qRegisterMetaType<SniIconPixmapList>("larkspin::SniIconPixmapList");
        // An element type needs registering as well as its list, because QtDBus builds the list's
        // signature from the element's.
        qRegisterMetaType<DBusMenuItemPropertiesList>("larkspin::DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuItemKeysList>("larkspin::DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("larkspin::DBusMenuEventList");
        return true;
    }();
    Q_UNUSED(registered);
}

SniIconPixmap sniIconPixmap(const QImage& image)
{
    // One known format whatever the source had: 32 bits a pixel, alpha not premultiplied. A null
    // image gives a width and height of 0 and no bytes.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniIconPixmap out;
    out.width = argb.width();
    out.height = argb.height();
    // Widened before multiplying, so the product is not computed in int. A 22 by 22 icon takes 22
    // * 22 * 4 = 1936 bytes.
    out.bytes.resize(qsizetype(out.width) * out.height * 4);
    auto* to = reinterpret_cast<uchar*>(out.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, to += 4) {
            // Alpha goes first on any machine: the pixel 0x80FF0000 becomes the bytes 80 FF 00 00.
            qToBigEndian<quint32>(row[x], to);
        }
    }
    return out;
}

QImage sniImage(const SniIconPixmap& pixmap)
{
    // The pixmap may come from another process, so its size is checked before anything is
    // allocated or read. The limit of 4096 a side keeps an image to 64 MiB, and the exact byte
    // count keeps the loop below within the buffer.
    if (pixmap.width <= 0 || pixmap.height <= 0 || pixmap.width > 4096 || pixmap.height > 4096
        || pixmap.bytes.size() != qsizetype(pixmap.width) * pixmap.height * 4) {
        return {};
    }
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* from = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x, from += 4) {
            row[x] = qFromBigEndian<quint32>(from);
        }
    }
    return image;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniIconPixmap& value)
{
    arg.beginStructure();
    arg << value.width << value.height << value.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniIconPixmap& value)
{
    arg.beginStructure();
    arg >> value.width >> value.height >> value.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& value)
{
    arg.beginStructure();
    arg << value.iconName << value.icon << value.title << value.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& value)
{
    arg.beginStructure();
    arg >> value.iconName >> value.icon >> value.title >> value.description;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& value)
{
    arg.beginStructure();
    arg << value.id << value.properties;
    // Children travel as variants: the structure holds itself.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : value.children) {
        // Marshalling the variant comes back to this operator for the child, so the whole subtree
        // is written depth first.
        arg << QDBusVariant(QVariant::fromValue(child));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& value)
{
    arg.beginStructure();
    arg >> value.id >> value.properties;
    // Without this, reading into an item that already has children would add to them.
    value.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        DBusMenuLayoutItem item;
        const QVariant inner = child.variant();
        // QtDBus hands over a structure inside a variant as a QDBusArgument still to be read, and
        // reading it recurses into the child's own children. A variant holding something else
        // leaves a default item with id 0, so the number of children stays as sent.
        if (inner.canConvert<QDBusArgument>()) {
            inner.value<QDBusArgument>() >> item;
        }
        value.children.append(item);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& value)
{
    arg.beginStructure();
    arg << value.id << value.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& value)
{
    arg.beginStructure();
    arg >> value.id >> value.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& value)
{
    arg.beginStructure();
    arg << value.id << value.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& value)
{
    arg.beginStructure();
    arg >> value.id >> value.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& value)
{
    arg.beginStructure();
    // The data is a QDBusVariant and so travels as a variant, whatever type the event carries.
    arg << value.id << value.eventId << value.data << value.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& value)
{
    arg.beginStructure();
    arg >> value.id >> value.eventId >> value.data >> value.timestamp;
    arg.endStructure();
    return arg;
}

} // namespace larkspin
