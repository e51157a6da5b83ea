/*
 * Serves a flat list of menu entries to a desktop's tray host over the dbusmenu protocol. Id 0 is
 * the root and the entry at list index i has id i + 1, a numbering every method here keeps. The
 * setters change the stored entries and then signal the host, which reads them back through the
 * layout and property calls; signals and calls alike build their values in properties(), so both
 * give the same form. Clicks and openings come back through handleEvent(), which queues the
 * entry's action or emits menuAboutToShow().
 */
#include "platform/linux/DBusMenuExporter.h"

#include "platform/linux/TrayStatusItem.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>

namespace larkspin {

namespace {

// A dbusmenu label marks its access key with "_"; ours have none.
QString escapedLabel(const QString& title)
{
    QString out = title;
    // Doubling makes the host show a literal underscore: "a_b" goes out as "a__b".
    return out.replace(u'_', QStringLiteral("__"));
}

QString noSuchEntry(int id)
{
    return QStringLiteral("the menu has no entry %1").arg(id);
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent)
    : QObject(parent)
{
    registerStatusNotifierTypes();
}

DBusMenuExporter::~DBusMenuExporter() = default;

QString DBusMenuExporter::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

// Turns each key combination of the sequence into one list, modifiers first: "Ctrl+Shift+P"
// becomes Control, Shift, P, and "Ctrl+K, Ctrl+S" becomes two lists. Empty text gives no chords,
// by which properties() knows to leave the shortcut out.
DBusMenuShortcut DBusMenuExporter::shortcutChords(const QString& portable)
{
    DBusMenuShortcut chords;
    const QKeySequence sequence(portable, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QStringList chord;
        const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
        if (mods & Qt::ControlModifier) {
            chord << QStringLiteral("Control");
        }
        if (mods & Qt::AltModifier) {
            chord << QStringLiteral("Alt");
        }
        if (mods & Qt::ShiftModifier) {
            chord << QStringLiteral("Shift");
        }
        if (mods & Qt::MetaModifier) {
            chord << QStringLiteral("Super");
        }
        // The key is named without its modifiers, which the chord already holds in dbusmenu's own
        // words.
        const QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        // A chord of modifiers alone is dropped.
        if (key.isEmpty()) {
            continue;
        }
        chord << key;
        chords.append(chord);
    }
    return chords;
}

void DBusMenuExporter::setEntries(const QList<StatusItem::MenuEntry>& entries)
{
    entries_ = entries;
    // A new list can give an old id to another entry, so the revision rises before the signal
    // carries it; the 0 names the root, that is, the whole menu.
    ++revision_;
    emit LayoutUpdated(revision_, 0);
}

void DBusMenuExporter::setEntryTitle(int index, const QString& title)
{
    if (index >= 0 && index < entries_.size()) {
        entries_[index].title = title;
        announce(index, QStringLiteral("label"));
    }
}

void DBusMenuExporter::setEntryShortcut(int index, const QString& shortcut)
{
    if (index >= 0 && index < entries_.size()) {
        entries_[index].shortcut = shortcut;
        if (shortcut.isEmpty()) {
            // properties() has no "shortcut" for an empty text, so an announcement would carry
            // nothing and the host would keep the old keys. The property goes in the signal's list
            // of removed ones instead.
            emit ItemsPropertiesUpdated({}, {{index + 1, {QStringLiteral("shortcut")}}});
        } else {
            announce(index, QStringLiteral("shortcut"));
        }
    }
}

void DBusMenuExporter::announce(int index, const QString& name)
{
    emit ItemsPropertiesUpdated({{index + 1, properties(index + 1, {name})}}, {});
}

// Precondition: id is 0 or the id of an existing entry, since the list is indexed with id - 1
// unchecked. Callers ask knows() first or count the ids from the list itself.
QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const StatusItem::MenuEntry& entry = entries_[id - 1];
        if (entry.separator) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), escapedLabel(entry.title));
            // An entry without an action shows greyed out.
            all.insert(QStringLiteral("enabled"), bool(entry.action));
            const QString icon = TrayStatusItem::themeIconName(entry.symbol);
            if (!icon.isEmpty()) {
                all.insert(QStringLiteral("icon-name"), icon);
            }
            const DBusMenuShortcut chords = shortcutChords(entry.shortcut);
            if (!chords.isEmpty()) {
                all.insert(QStringLiteral("shortcut"), QVariant::fromValue(chords));
            }
        }
        all.insert(QStringLiteral("visible"), true);
    }
    // No names asks for every property; otherwise names the item lacks are silently left out.
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap picked;
    for (const QString& name : names) {
        if (all.contains(name)) {
            picked.insert(name, all.value(name));
        }
    }
    return picked;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout)
{
    if (!knows(parentId)) {
        // An error reply needs a D-Bus message to answer; a direct call from C++ just gets the
        // revision, with layout untouched.
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, noSuchEntry(parentId));
        }
        return revision_;
    }
    layout.id = parentId;
    layout.properties = properties(parentId, propertyNames);
    layout.children.clear();
    // Entries have no children, so any depth but 0, the protocol's -1 for "unlimited" included,
    // gives the same single level.
    if (parentId == 0 && recursionDepth != 0) {
        for (int id = 1; id <= entries_.size(); ++id) {
            layout.children.append({id, properties(id, propertyNames), {}});
        }
    }
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList out;
    // No ids asks for all items, the root among them, hence the count from 0.
    if (ids.isEmpty()) {
        for (int id = 0; id <= entries_.size(); ++id) {
            out.append({id, properties(id, propertyNames)});
        }
        return out;
    }
    for (int id : ids) {
        if (knows(id)) {
            out.append({id, properties(id, propertyNames)});
        }
    }
    return out;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    const QVariantMap values = knows(id) ? properties(id, {name}) : QVariantMap();
    if (!values.contains(name)) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, knows(id) ? QStringLiteral("no property ") + name : noSuchEntry(id));
        }
        return QDBusVariant(QVariant(QString()));
    }
    return QDBusVariant(values.value(name));
}

bool DBusMenuExporter::handleEvent(int id, const QString& eventId)
{
    if (!knows(id)) {
        return false;
    }
    // A host that does not ask AboutToShow tells that the menu opened: the
    // entries are brought up to date all the same.
    if (eventId == QLatin1String("opened") && id == 0) {
        emit menuAboutToShow();
    }
    if (eventId == QLatin1String("clicked") && id > 0) {
        const StatusItem::MenuEntry& entry = entries_[id - 1];
        if (!entry.separator && entry.action) {
            // The host waits for the answer; the action may open a window or
            // quit.
            const auto action = entry.action;
            // The lambda owns a copy of the action, because the entry may be replaced by
            // setEntries() before the queue runs it. With this object as context, a call still
            // queued when the exporter is destroyed is dropped.
            QMetaObject::invokeMethod(this, [action] { action(); }, Qt::QueuedConnection);
        }
    }
    // True says only that the id exists: a click on a separator or an event of another kind is
    // accepted and does nothing.
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (!handleEvent(id, eventId) && calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, noSuchEntry(id));
    }
}

// An unknown id does not stop the group: its id is reported and the remaining events are still
// handled.
QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events)
{
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!handleEvent(event.id, event.eventId)) {
            idErrors.append(event.id);
        }
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    if (id == 0) {
        emit menuAboutToShow();
    }
    // False tells the host it need not fetch the layout again: what a listener changes through the
    // setters is announced by their own signals.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    idErrors.clear();
    for (int id : ids) {
        if (!knows(id)) {
            idErrors.append(id);
        }
    }
    // Asked once for the whole group, so a root listed twice still emits a single signal.
    if (ids.contains(0)) {
        emit menuAboutToShow();
    }
    return {};
}

} // namespace larkspin
