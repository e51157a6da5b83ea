#include "platform/linux/SwitchingStatusItem.h"

#include "platform/linux/SniStatusItem.h"
#include "platform/linux/StatusNotifierHostWatch.h"

namespace larkspin {

SwitchingStatusItem::SwitchingStatusItem(MakeTray makeTray, std::unique_ptr<SniStatusItem> notifier,
                                         std::unique_ptr<StatusNotifierHostWatch> host, LogSink log,
                                         QObject* parent)
    : StatusItem(parent)
    , makeTray_(std::move(makeTray))
    , notifier_(std::move(notifier))
    , host_(std::move(host))
    , log_(std::move(log))
{
    follow(*notifier_);
    connect(host_.get(), &StatusNotifierHostWatch::hostPresenceChanged, this, &SwitchingStatusItem::choose);
    connect(notifier_.get(), &SniStatusItem::registrationChanged, this, [this] {
        logRefusal();
        choose();
    });
    logRefusal();
    choose();
}

SwitchingStatusItem::~SwitchingStatusItem() = default;

void SwitchingStatusItem::follow(StatusItem& item)
{
    // Only the item in use speaks for the status item.
    connect(&item, &StatusItem::clicked, this, [this, &item](const Click& click) {
        if (active_ == &item) {
            emit clicked(click);
        }
    });
    connect(&item, &StatusItem::menuAboutToShow, this, [this, &item] {
        if (active_ == &item) {
            emit menuAboutToShow();
        }
    });
    connect(&item, &StatusItem::screenParametersChanged, this, [this, &item] {
        if (active_ == &item) {
            emit screenParametersChanged();
        }
    });
    connect(&item, &StatusItem::showsLabelChanged, this, [this, &item] {
        if (active_ == &item && !switching_) {
            emit showsLabelChanged();
        }
    });
}

StatusItem& SwitchingStatusItem::madeTray()
{
    // Qt's tray icon asks the bus for a host and settles its road to the
    // tray (its own StatusNotifierItem or an XEmbed icon) once, when the
    // process's first one is made: made where it first stands in, it takes
    // the road the desktop offers then, and costs nothing where ours shows.
    if (!tray_) {
        tray_ = makeTray_();
        follow(*tray_);
    }
    return *tray_;
}

void SwitchingStatusItem::choose()
{
    // Until the bus has said whether a host is there, neither shows.
    const auto present = host_->isHostPresent();
    if (!present) {
        return;
    }
    const bool refused = notifier_->registration() == SniStatusItem::Registration::refused;
    if (*present && !refused) {
        use(*notifier_);
    } else {
        use(madeTray());
    }
}

void SwitchingStatusItem::logRefusal()
{
    if (log_ && notifier_->registration() == SniStatusItem::Registration::refused) {
        log_(QStringLiteral("the status notifier watcher did not take our item (%1); the tray icon stands in")
                 .arg(notifier_->refusal()));
    }
}

void SwitchingStatusItem::use(StatusItem& item)
{
    if (active_ == &item) {
        return;
    }
    const bool showedLabel = showsLabel();
    const bool hadButton = hasButton();
    StatusItem* previous = active_;
    // The item taking over reports its label once, below, not each step.
    switching_ = true;
    if (previous) {
        previous->setVisible(false);
    }
    active_ = &item;
    if (menu_) {
        item.setMenu(*menu_);
    }
    if (hasImage_) {
        item.setImage(image_, imageDescription_);
    }
    item.setTitle(title_);
    item.setToolTip(toolTip_);
    item.setAccessibilityLabel(accessibilityLabel_);
    item.setHighlighted(highlighted_);
    item.setVisible(visible_);
    // A label is drawn only by a shown item: after its visibility.
    if (label_ && item.showsLabel()) {
        item.setLabel(label_->first, label_->second);
    }
    switching_ = false;
    if (showsLabel() != showedLabel) {
        emit showsLabelChanged();
    }
    if (hasButton() != hadButton) {
        emit buttonChanged();
    }
}

bool SwitchingStatusItem::hasButton() const
{
    // Until the bus answers, what the item is told is kept for the one that
    // will show it.
    return active_ ? active_->hasButton() : true;
}

QFont SwitchingStatusItem::font() const
{
    // Both items draw with the application's font.
    return (active_ ? active_ : static_cast<StatusItem*>(notifier_.get()))->font();
}

double SwitchingStatusItem::buttonWidth() const
{
    return active_ ? active_->buttonWidth() : 0;
}

void SwitchingStatusItem::setImage(const QImage& image, const QString& accessibilityDescription)
{
    image_ = image;
    imageDescription_ = accessibilityDescription;
    hasImage_ = true;
    if (active_) {
        active_->setImage(image, accessibilityDescription);
    }
}

void SwitchingStatusItem::setTitle(const QString& title)
{
    title_ = title;
    label_.reset();
    if (active_) {
        active_->setTitle(title);
    }
}

bool SwitchingStatusItem::showsLabel() const
{
    return active_ && active_->showsLabel();
}

void SwitchingStatusItem::setLabel(const QString& label, const QString& guide)
{
    label_ = std::pair(label, guide);
    if (active_) {
        active_->setLabel(label, guide);
    }
}

void SwitchingStatusItem::setToolTip(const ToolTip& tip)
{
    toolTip_ = tip;
    if (active_) {
        active_->setToolTip(tip);
    }
}

void SwitchingStatusItem::setAccessibilityLabel(const std::optional<QString>& label)
{
    accessibilityLabel_ = label;
    if (active_) {
        active_->setAccessibilityLabel(label);
    }
}

void SwitchingStatusItem::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    if (active_) {
        active_->setHighlighted(highlighted);
    }
}

void SwitchingStatusItem::setVisible(bool visible)
{
    visible_ = visible;
    if (active_) {
        active_->setVisible(visible);
    }
}

std::optional<QRect> SwitchingStatusItem::buttonGeometry() const
{
    return active_ ? active_->buttonGeometry() : std::nullopt;
}

bool SwitchingStatusItem::isHiddenByNotch() const
{
    return active_ && active_->isHiddenByNotch();
}

bool SwitchingStatusItem::isButtonWindow(const QWindow* window) const
{
    return active_ && active_->isButtonWindow(window);
}

void SwitchingStatusItem::setMenu(const QList<MenuEntry>& entries)
{
    menu_ = entries;
    if (active_) {
        active_->setMenu(entries);
    }
}

void SwitchingStatusItem::setMenuEntryTitle(int index, const QString& title)
{
    if (menu_ && index >= 0 && index < menu_->size()) {
        (*menu_)[index].title = title;
    }
    if (active_) {
        active_->setMenuEntryTitle(index, title);
    }
}

void SwitchingStatusItem::setMenuEntryShortcut(int index, const QString& shortcut)
{
    if (menu_ && index >= 0 && index < menu_->size()) {
        (*menu_)[index].shortcut = shortcut;
    }
    if (active_) {
        active_->setMenuEntryShortcut(index, shortcut);
    }
}

void SwitchingStatusItem::popUpMenu()
{
    if (active_) {
        active_->popUpMenu();
    }
}

} // namespace larkspin
