/*
 * Gives one tray item its D-Bus face through Qt's meta-object system. The properties are read-only
 * and declare no NOTIFY signal, so a host learns of a change from the New signals and then reads
 * the property again. The host's clicks arrive as slot calls and leave as the three lower-case
 * signals. The object keeps a reference to its item, which owns it, and must not outlive that
 * item.
 */
#pragma once

#include "platform/linux/StatusNotifierTypes.h"

#include <QDBusObjectPath>
#include <QObject>

namespace larkspin {

class SniStatusItem;

// The org.kde.StatusNotifierItem object a tray host reads: it answers from
// the item's state and passes the host's clicks on as Qt signals.
class StatusNotifierItemObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(larkspin::SniIconPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(larkspin::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
public:
    explicit StatusNotifierItemObject(const SniStatusItem& item, QObject* parent = nullptr);
    ~StatusNotifierItemObject() override;

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const;
    // Empty, so that a host takes the icon from the pixmaps.
    QString iconName() const { return {}; }
    SniIconPixmapList iconPixmap() const;
    SniToolTip toolTip() const;
    // False tells a host that the item answers Activate and is more than a menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;
    QString label() const;
    QString labelGuide() const;

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

signals:
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewTitle();
    // Unlike the three signals above, these two carry the new values with them.
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

    void activated(int x, int y);
    void secondaryActivated(int x, int y);
    void contextMenuRequested(int x, int y);

private:
    const SniStatusItem& item_;
};

} // namespace larkspin
