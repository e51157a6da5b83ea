#pragma once

#include "platform/StatusItem.h"

#include <functional>
#include <memory>

namespace larkspin {

class SniStatusItem;
class StatusNotifierHostWatch;

// The one status item the shell uses: our own StatusNotifierItem while a
// host shows such items and the watcher has not refused it, Qt's tray
// otherwise, following the host as it comes and goes. Everything the item
// was told is kept and told again to the one that takes over; only one is
// ever shown, since a shown tray would put a second item beside ours.
// The tray is made the first time it stands in, and kept from then on.
class SwitchingStatusItem final : public StatusItem {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString& message)>;
    using MakeTray = std::function<std::unique_ptr<StatusItem>()>;

    // A refusal of our item is logged once each time it happens.
    SwitchingStatusItem(MakeTray makeTray, std::unique_ptr<SniStatusItem> notifier,
                        std::unique_ptr<StatusNotifierHostWatch> host, LogSink log = {}, QObject* parent = nullptr);
    ~SwitchingStatusItem() override;

    // The item in use; none until the bus has said whether a host is there.
    StatusItem* active() const { return active_; }
    // None until it first stood in.
    StatusItem* tray() const { return tray_.get(); }
    SniStatusItem& notifier() const { return *notifier_; }

    bool hasButton() const override;
    QFont font() const override;
    double buttonWidth() const override;
    void setImage(const QImage& image, const QString& accessibilityDescription) override;
    bool hasImage() const override { return hasImage_; }
    void setTitle(const QString& title) override;
    QString title() const override { return title_; }
    bool showsLabel() const override;
    // Neither item the desktop offers tells where in its title a click landed.
    bool reportsClickPosition() const override { return false; }
    void setLabel(const QString& label, const QString& guide) override;
    void setToolTip(const ToolTip& tip) override;
    void setAccessibilityLabel(const std::optional<QString>& label) override;
    void setHighlighted(bool highlighted) override;
    bool isHighlighted() const override { return highlighted_; }
    void setVisible(bool visible) override;
    bool isVisible() const override { return visible_; }
    std::optional<QRect> buttonGeometry() const override;
    bool isHiddenByNotch() const override;
    bool isButtonWindow(const QWindow* window) const override;
    void setMenu(const QList<MenuEntry>& entries) override;
    void setMenuEntryTitle(int index, const QString& title) override;
    void setMenuEntryShortcut(int index, const QString& shortcut) override;
    void popUpMenu() override;

private:
    void follow(StatusItem& item);
    StatusItem& madeTray();
    void choose();
    void use(StatusItem& item);
    void logRefusal();

    MakeTray makeTray_;
    std::unique_ptr<StatusItem> tray_;
    std::unique_ptr<SniStatusItem> notifier_;
    std::unique_ptr<StatusNotifierHostWatch> host_;
    LogSink log_;
    StatusItem* active_ = nullptr;
    bool switching_ = false;

    // What the item was told, for the one that takes over.
    QImage image_;
    QString imageDescription_;
    bool hasImage_ = false;
    QString title_;
    std::optional<std::pair<QString, QString>> label_; // set after the last title
    ToolTip toolTip_;
    std::optional<QString> accessibilityLabel_;
    bool highlighted_ = false;
    bool visible_ = false;
    std::optional<QList<MenuEntry>> menu_;
};

} // namespace larkspin
