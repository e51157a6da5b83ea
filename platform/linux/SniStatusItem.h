#pragma once

#include "platform/StatusItem.h"
#include "platform/linux/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QHash>
#include <QPoint>
#include <QPointer>

// Qt's headers go first here: moc cannot read the standard library's
// concepts that the clock's header brings in on its own.
#include "core/async/Clock.h"

#include <memory>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QMenu;

namespace larkspin {

class DBusMenuExporter;
class StatusNotifierItemObject;
class TrayIcons;

// The status item as a StatusNotifierItem of our own on the session bus:
// the icon as pixmaps, the words as tool tip and as the label beside the
// icon that hosts drawing labels show, the menu as a dbusmenu the host
// draws. It registers with the StatusNotifierWatcher, again whenever one
// appears, and tells whether the watcher took it. The host's Activate is a
// left click, SecondaryActivate a middle one and ContextMenu a right one; a
// click's position is the button's.
class SniStatusItem final : public StatusItem {
    Q_OBJECT
public:
    // What became of the last registration with the watcher.
    enum class Registration {
        awaiting, // asked, or no watcher to ask yet
        accepted,
        // The watcher answered with an error or not in time, or the item
        // could not be put on the bus at all.
        refused,
    };
    // How long a watcher may take to answer before the item counts as
    // refused; an answer that comes later still counts.
    static constexpr Clock::Duration registrationTimeout{5000};

    // The icon's pixmaps come from `icons`, shared with the other road to the
    // tray; without, the item keeps its own.
    SniStatusItem(QString displayName, QString itemId, QDBusConnection bus, Clock& clock,
                  std::shared_ptr<TrayIcons> icons = {}, QObject* parent = nullptr);
    ~SniStatusItem() override;

    Registration registration() const { return registration_; }
    // Why the item was refused; empty otherwise.
    const QString& refusal() const { return refusal_; }

    static QString itemPath() { return QStringLiteral("/StatusNotifierItem"); }
    static QString menuPath() { return QStringLiteral("/MenuBar"); }
    // org.kde.StatusNotifierItem-<pid>-larkspin-<n>, one per item of the
    // process, never a name Qt's tray icons take.
    const QString& serviceName() const { return serviceName_; }

    bool hasButton() const override { return registered_; }
    QFont font() const override;
    double buttonWidth() const override;
    void setImage(const QImage& image, const QString& accessibilityDescription) override;
    bool hasImage() const override { return hasImage_; }
    void setTitle(const QString& title) override;
    QString title() const override { return title_; }
    // Only a shown item's label can be drawn: not before the watcher took
    // the item, and not while it is passive (hosts hide passive items).
    bool showsLabel() const override { return registration_ == Registration::accepted && visible_; }
    // A host tells where on the screen it was clicked, not where in the label.
    bool reportsClickPosition() const override { return false; }
    void setLabel(const QString& label, const QString& guide) override;
    void setToolTip(const ToolTip& tip) override;
    void setAccessibilityLabel(const std::optional<QString>& label) override;
    void setHighlighted(bool highlighted) override { highlighted_ = highlighted; }
    bool isHighlighted() const override { return highlighted_; }
    void setVisible(bool visible) override;
    bool isVisible() const override { return visible_; }
    std::optional<QRect> buttonGeometry() const override;
    bool isHiddenByNotch() const override { return false; }
    bool isButtonWindow(const QWindow* window) const override;
    void setMenu(const QList<MenuEntry>& entries) override;
    void setMenuEntryTitle(int index, const QString& title) override;
    void setMenuEntryShortcut(int index, const QString& shortcut) override;
    void popUpMenu() override;

    // What the bus objects answer.
    const QString& displayName() const { return displayName_; }
    const QString& itemId() const { return itemId_; }
    const SniIconPixmapList& iconPixmaps() const { return pixmaps_; }
    // The song's title (or the display name) and its artist.
    const QString& toolTipTitle() const { return toolTipTitle_; }
    const QString& toolTipDescription() const { return toolTipDescription_; }
    const QString& label() const { return label_; }
    const QString& labelGuide() const { return guide_; }

signals:
    void registrationChanged();

private:
    void registerWithWatcher();
    void setRegistration(Registration registration, const QString& refusal);
    void showLabel(const QString& label, const QString& guide);
    void clickAt(Button button, int x, int y);

    QString displayName_;
    QString itemId_;
    QDBusConnection bus_;
    Clock& clock_;
    QString serviceName_;
    bool registered_ = false;
    Registration registration_ = Registration::awaiting;
    QString refusal_;
    // The registration call in flight; an older call's answer is not heard.
    QPointer<QDBusPendingCallWatcher> pendingRegistration_;
    Clock::TimerHandle registrationTimer_;
    std::shared_ptr<TrayIcons> icons_;
    std::unique_ptr<StatusNotifierItemObject> object_;
    std::unique_ptr<DBusMenuExporter> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<QMenu> popup_;
    SniIconPixmapList pixmaps_;
    bool hasImage_ = false;
    QString title_;
    QString label_;
    QString guide_;
    QString toolTipTitle_;
    QString toolTipDescription_;
    bool highlighted_ = false;
    bool visible_ = false;
    std::optional<QPoint> lastClick_;
};

} // namespace larkspin
