#pragma once

#include "platform/StatusItem.h"

#include <QIcon>

#include <memory>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace larkspin {

class TrayIcons;

// The status item as a system tray icon (a StatusNotifierItem where the
// desktop offers one). A tray shows an icon only: the words the status item
// would draw show as the tool tip. Without a tray host on the desktop it has
// no button. Needs a QApplication.
class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    // The tray's pictures come from `icons`, shared with the other road to
    // the tray; without, the item keeps its own.
    explicit TrayStatusItem(QString displayName, std::shared_ptr<TrayIcons> icons = {}, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    bool hasButton() const override;
    QFont font() const override;
    double buttonWidth() const override;
    void setImage(const QImage& image, const QString& accessibilityDescription) override;
    bool hasImage() const override { return hasImage_; }
    void setTitle(const QString& title) override;
    QString title() const override { return title_; }
    // A tray draws no label: the title's words are its tool tip.
    bool showsLabel() const override { return false; }
    bool reportsClickPosition() const override { return false; }
    void setLabel(const QString&, const QString&) override {}
    void setToolTip(const ToolTip& tip) override;
    void setAccessibilityLabel(const std::optional<QString>& label) override;
    void setHighlighted(bool highlighted) override { highlighted_ = highlighted; }
    bool isHighlighted() const override { return highlighted_; }
    void setVisible(bool visible) override;
    bool isVisible() const override;
    std::optional<QRect> buttonGeometry() const override;
    bool isHiddenByNotch() const override { return false; }
    bool isButtonWindow(const QWindow* window) const override;
    void setMenu(const QList<MenuEntry>& entries) override;
    void setMenuEntryTitle(int index, const QString& title) override;
    void setMenuEntryShortcut(int index, const QString& shortcut) override;
    void popUpMenu() override;

    QMenu* menu() const { return menu_.get(); }
    QString toolTip() const;
    QIcon icon() const;

    // The application's note, as a template (black shapes on transparency).
    static QImage musicNoteImage();
    // A template image as the tray shows it: legible on light and dark bars.
    static QImage readableOnAnyTray(const QImage& templateImage);
    // The desktop theme's icon for a symbol name of the menu's entries.
    static QString themeIconName(const QString& symbol);
    // The menu's entries as the menu's actions, in place of what it held.
    static void fillMenu(QMenu& menu, const QList<MenuEntry>& entries);

private:
    // Once, on the first question whether the item has a button: how Qt's
    // tray learns of its host.
    void followTrayHost() const;

    QString displayName_;
    std::shared_ptr<TrayIcons> icons_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Set where the tray is a StatusNotifier host on the session bus: it
    // follows the host's watcher coming and going. Made on the first
    // question, which a const accessor asks.
    mutable bool hostProbed_ = false;
    mutable std::unique_ptr<QDBusServiceWatcher> hostWatcher_;
    mutable bool hostPresent_ = false;
    QString title_;
    bool hasImage_ = false;
    bool highlighted_ = false;
};

} // namespace larkspin
