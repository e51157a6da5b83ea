#pragma once

#include "platform/StatusItem.h"
#include "platform/linux/StatusNotifierTypes.h"

#include <QDBusContext>
#include <QObject>

namespace larkspin {

// The status item's menu as a com.canonical.dbusmenu object, which a tray
// host reads and draws itself: entry i has the id i + 1 under the root 0.
// A "clicked" event runs the entry's action once the call is answered; the
// root's "opened" event is taken as AboutToShow.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuExporter(QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    void setEntries(const QList<StatusItem::MenuEntry>& entries);
    void setEntryTitle(int index, const QString& title);
    void setEntryShortcut(int index, const QString& shortcut);
    const QList<StatusItem::MenuEntry>& entries() const { return entries_; }

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // "Ctrl+Shift+Q" as the menu's chords: [["Control", "Shift", "Q"]].
    static DBusMenuShortcut shortcutChords(const QString& portable);

public slots:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                larkspin::DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE larkspin::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                                          const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const larkspin::DBusMenuEventList& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const larkspin::DBusMenuItemPropertiesList& updatedProps,
                                             const larkspin::DBusMenuItemKeysList& removedProps);
    // Before the host shows the menu.
    void menuAboutToShow();

private:
    bool knows(int id) const { return id >= 0 && id <= entries_.size(); }
    QVariantMap properties(int id, const QStringList& names) const;
    void announce(int index, const QString& name);
    // False for an id the menu does not have.
    bool handleEvent(int id, const QString& eventId);

    QList<StatusItem::MenuEntry> entries_;
    uint revision_ = 1;
};

} // namespace larkspin
