#pragma once

#include "tests/support/VisibleTexts.h"

#include <QList>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <functional>

namespace larkspin::test {

// The visible items under `root` named `name`, in the visual tree (a
// Repeater's delegates are not its QObject children), depth first.
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    if (root)
        walk(root);
    return found;
}

// The first item under `root` (itself included) named `name` in the visual
// tree, shown or not, depth first; null when there is none.
inline QQuickItem* firstItemNamed(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = firstItemNamed(child, name))
            return found;
    }
    return nullptr;
}

// The first of `texts` holding one of the modifier symbols of another
// system's keyboards (⌃ ⌥ ⇧ ⌘), or an empty string when none does.
inline QString textWithModifierSymbol(const QStringList& texts)
{
    for (const QString& text : texts) {
        for (const QChar symbol : {QChar(0x2303), QChar(0x2325), QChar(0x21E7), QChar(0x2318)}) {
            if (text.contains(symbol))
                return text;
        }
    }
    return {};
}

} // namespace larkspin::test
