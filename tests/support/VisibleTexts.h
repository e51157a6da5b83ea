#pragma once

#include "tests/support/MacWords.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace larkspin::test {

namespace visible_texts_detail {

// An item's QML type without the engine's decorations ("SettingsRowTile",
// "Text").
inline QString typeName(const QObject* object)
{
    static const QRegularExpression decoration(QStringLiteral("(_QMLTYPE_\\d+|_QML_\\d+)$"));
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(decoration);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

inline void readText(const QObject* object, const char* property, const QString& where, QList<ShownText>& out)
{
    const int index = object->metaObject()->indexOfProperty(property);
    if (index < 0)
        return;
    const QVariant value = object->metaObject()->property(index).read(object);
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString().trimmed();
    if (!text.isEmpty())
        out.append({where, QString::fromLatin1(property), text});
}

} // namespace visible_texts_detail

// Every text a user can read under `root`: the text and placeholder of each
// item that is shown (it and all its ancestors visible, none fully
// transparent), and what its attached tool tip and accessibility name say.
// The place is the path of named ancestors and the item's own type, so a
// failure points at the control.
inline QList<ShownText> shownTexts(QQuickItem* root)
{
    using namespace visible_texts_detail;
    QList<ShownText> out;
    std::function<void(QQuickItem*, const QString&)> walk = [&](QQuickItem* item, const QString& path) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return;
        const QString named = item->objectName().isEmpty() ? path : path + item->objectName() + u'/';
        const QString where = named + typeName(item);
        readText(item, "text", where, out);
        readText(item, "placeholderText", where, out);
        for (const QObject* child : item->children()) {
            if (qobject_cast<const QQuickItem*>(child) || !typeName(child).endsWith(QLatin1String("Attached")))
                continue;
            const QString attached = where + u'.' + typeName(child);
            readText(child, "text", attached, out);
            readText(child, "name", attached, out);
            readText(child, "description", attached, out);
        }
        for (QQuickItem* child : item->childItems())
            walk(child, named);
    };
    if (root)
        walk(root, {});
    return out;
}

// The texts alone, as they are shown.
inline QStringList visibleTexts(QQuickItem* root)
{
    QStringList texts;
    for (const ShownText& shown : shownTexts(root))
        texts.append(shown.text);
    return texts;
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

// The visible texts under `root` naming another desktop's words, one line
// per offender, once the window has stopped changing them: a page fading in
// is read when it shows, not while it is still transparent. The fades run on
// the animation driver's real time, so this waits (a few seconds at most)
// until the texts stand still for longer than the longest fade.
inline QStringList visibleMacWordOffenders(QQuickWindow& window, QQuickItem* root)
{
    QList<ShownText> shown = shownTexts(root);
    QElapsedTimer still;
    still.start();
    // A window still changing after five seconds is read as it stands.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            window.grabWindow();
            QList<ShownText> now = shownTexts(root);
            if (now != shown) {
                shown = std::move(now);
                still.restart();
            }
            return still.elapsed() > 500;
        },
        5000));
    return macWordOffenders(shown);
}

} // namespace larkspin::test
