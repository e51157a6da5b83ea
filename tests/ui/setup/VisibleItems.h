#pragma once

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

// The text of every shown item under `root` that carries one (Text items,
// buttons, pills), depth first; a faded-out item shows none.
inline QStringList visibleTexts(QQuickItem* root)
{
    QStringList found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return;
        const QVariant text = item->property("text");
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
            found.append(text.toString());
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    if (root)
        walk(root);
    return found;
}

// The shown texts under `root` that contain `word`.
inline QStringList visibleTextsWith(QQuickItem* root, const QString& word)
{
    QStringList found;
    for (const QString& text : visibleTexts(root))
        if (text.contains(word))
            found.append(text);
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
