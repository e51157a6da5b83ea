#pragma once

#include <QQuickItem>
#include <QString>

namespace larkspin::test {

// The first item of that object name under `item` (itself included), walked
// as drawn: items set inside another component's content are its child items
// but not always its QObject children.
inline QQuickItem* itemNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace larkspin::test
