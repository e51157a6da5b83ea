/*
 * Answers a tray host from the SniStatusItem it refers to and caches nothing, so a property read
 * gives the item's state of that moment. The host's calls go the other way: each click slot passes
 * its coordinates on as a Qt signal and changes nothing itself.
 */
#include "platform/linux/StatusNotifierItemObject.h"

#include "platform/linux/SniStatusItem.h"

namespace larkspin {

StatusNotifierItemObject::StatusNotifierItemObject(const SniStatusItem& item, QObject* parent)
    : QObject(parent)
    , item_(item)
{
    // QtDBus can marshal the pixmap and tool tip properties only once their types are registered,
    // so that is done before anyone can hold this object and put it on the bus.
    registerStatusNotifierTypes();
}

StatusNotifierItemObject::~StatusNotifierItemObject() = default;

QString StatusNotifierItemObject::id() const
{
    return item_.itemId();
}

QString StatusNotifierItemObject::title() const
{
    return item_.displayName();
}

QString StatusNotifierItemObject::status() const
{
    return item_.isVisible() ? QStringLiteral("Active") : QStringLiteral("Passive");
}

SniIconPixmapList StatusNotifierItemObject::iconPixmap() const
{
    return item_.iconPixmaps();
}

SniToolTip StatusNotifierItemObject::toolTip() const
{
    // The icon as it shows, under the song's title and its artist.
    return {iconName(), item_.iconPixmaps(), item_.toolTipTitle(), item_.toolTipDescription()};
}

QDBusObjectPath StatusNotifierItemObject::menu() const
{
    return QDBusObjectPath(SniStatusItem::menuPath());
}

QString StatusNotifierItemObject::label() const
{
    return item_.label();
}

QString StatusNotifierItemObject::labelGuide() const
{
    return item_.labelGuide();
}

void StatusNotifierItemObject::Activate(int x, int y)
{
    emit activated(x, y);
}

void StatusNotifierItemObject::SecondaryActivate(int x, int y)
{
    emit secondaryActivated(x, y);
}

void StatusNotifierItemObject::ContextMenu(int x, int y)
{
    emit contextMenuRequested(x, y);
}

void StatusNotifierItemObject::Scroll(int, const QString&)
{
    // The item has nothing to change by scrolling over it.
}

} // namespace larkspin
