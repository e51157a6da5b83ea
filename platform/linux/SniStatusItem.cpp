#include "platform/linux/SniStatusItem.h"

#include "platform/linux/DBusMenuExporter.h"
#include "platform/linux/StatusNotifierItemObject.h"
#include "platform/linux/TrayIcons.h"
#include "platform/linux/TrayStatusItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <atomic>

namespace larkspin {

namespace {

const QString itemWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Hosts place their menus and popups from the click; the button is taken to
// be this wide around it.
constexpr int clickButtonSize = 16;

std::atomic<int> itemsMade{0};

} // namespace

SniStatusItem::SniStatusItem(QString displayName, QString itemId, QDBusConnection bus, Clock& clock,
                             std::shared_ptr<TrayIcons> icons, QObject* parent)
    : StatusItem(parent)
    , displayName_(std::move(displayName))
    , itemId_(std::move(itemId))
    , bus_(std::move(bus))
    , clock_(clock)
    // Qt's own tray icons take org.kde.StatusNotifierItem-<pid>-<n>, counted
    // from 1 in the process as ours are: the word before our count keeps the
    // two apart, in the name form that watchers and hosts know.
    , serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-larkspin-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++itemsMade))
    , icons_(icons ? std::move(icons) : std::make_shared<TrayIcons>())
    , object_(std::make_unique<StatusNotifierItemObject>(*this))
    , menu_(std::make_unique<DBusMenuExporter>())
{
    toolTipTitle_ = displayName_;
    setImage({}, displayName_);
    hasImage_ = false;
    connect(object_.get(), &StatusNotifierItemObject::activated, this,
            [this](int x, int y) { clickAt(Button::left, x, y); });
    connect(object_.get(), &StatusNotifierItemObject::secondaryActivated, this,
            [this](int x, int y) { clickAt(Button::middle, x, y); });
    connect(object_.get(), &StatusNotifierItemObject::contextMenuRequested, this,
            [this](int x, int y) { clickAt(Button::right, x, y); });
    connect(menu_.get(), &DBusMenuExporter::menuAboutToShow, this, &StatusItem::menuAboutToShow);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &StatusItem::screenParametersChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &StatusItem::screenParametersChanged);
    }
    if (!bus_.isConnected()) {
        setRegistration(Registration::refused, QStringLiteral("no session bus"));
        return;
    }
    const auto exported = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                          | QDBusConnection::ExportAllProperties;
    registered_ = bus_.registerObject(itemPath(), object_.get(), exported)
                  && bus_.registerObject(menuPath(), menu_.get(), exported) && bus_.registerService(serviceName_);
    if (!registered_) {
        bus_.unregisterObject(itemPath());
        bus_.unregisterObject(menuPath());
        setRegistration(Registration::refused, QStringLiteral("its objects or the name %1 are taken").arg(serviceName_));
        return;
    }
    // A watcher that starts (again) knows no items: each registers anew.
    watcher_ = std::make_unique<QDBusServiceWatcher>(itemWatcherService, bus_,
                                                     QDBusServiceWatcher::WatchForRegistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, &SniStatusItem::registerWithWatcher);
    registerWithWatcher();
}

SniStatusItem::~SniStatusItem()
{
    if (registered_) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(menuPath());
        bus_.unregisterObject(itemPath());
    }
}

void SniStatusItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(itemWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       itemWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    pendingRegistration_ = pending;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (answered != pendingRegistration_) {
            return;
        }
        registrationTimer_.cancel();
        const QDBusPendingReply<> reply = *answered;
        if (!reply.isError()) {
            setRegistration(Registration::accepted, {});
            return;
        }
        // Without a watcher there is no one to refuse the item: it registers
        // when one appears. An error after the time ran out was told then.
        const QDBusError error = reply.error();
        if (error.type() != QDBusError::ServiceUnknown && registration_ != Registration::refused) {
            setRegistration(Registration::refused, error.name() + QStringLiteral(": ") + error.message());
        }
    });
    setRegistration(Registration::awaiting, {});
    const QPointer<SniStatusItem> self(this);
    registrationTimer_ = clock_.after(registrationTimeout, [self] {
        if (self && self->registration_ == Registration::awaiting) {
            self->setRegistration(Registration::refused,
                                  QStringLiteral("no answer within %1 ms").arg(registrationTimeout.count()));
        }
    });
}

void SniStatusItem::setRegistration(Registration registration, const QString& refusal)
{
    if (registration == registration_ && refusal == refusal_) {
        return;
    }
    const bool showedLabel = showsLabel();
    registration_ = registration;
    refusal_ = refusal;
    emit registrationChanged();
    if (showsLabel() != showedLabel) {
        emit showsLabelChanged();
    }
}

QFont SniStatusItem::font() const
{
    return QGuiApplication::font();
}

double SniStatusItem::buttonWidth() const
{
    const auto geometry = buttonGeometry();
    return geometry ? geometry->width() : 0;
}

void SniStatusItem::setImage(const QImage& image, const QString&)
{
    hasImage_ = true;
    pixmaps_ = icons_->pixmaps(image);
    emit object_->NewIcon();
}

void SniStatusItem::setTitle(const QString& title)
{
    title_ = title;
    // A plain title keeps its own width.
    showLabel(title, title);
}

void SniStatusItem::setLabel(const QString& label, const QString& guide)
{
    showLabel(label, guide);
}

void SniStatusItem::showLabel(const QString& label, const QString& guide)
{
    if (label == label_ && guide == guide_) {
        return;
    }
    label_ = label;
    guide_ = guide;
    emit object_->XAyatanaNewLabel(label_, guide_);
}

void SniStatusItem::setToolTip(const ToolTip& tip)
{
    const QString title = tip.title.isEmpty() ? displayName_ : tip.title;
    if (title == toolTipTitle_ && tip.description == toolTipDescription_) {
        return;
    }
    toolTipTitle_ = title;
    toolTipDescription_ = tip.description;
    emit object_->NewToolTip();
}

void SniStatusItem::setAccessibilityLabel(const std::optional<QString>&)
{
    // A StatusNotifierItem has no accessible name of its own: hosts read the
    // tool tip and the label.
}

void SniStatusItem::setVisible(bool visible)
{
    if (visible == visible_) {
        return;
    }
    const bool showedLabel = showsLabel();
    visible_ = visible;
    emit object_->NewStatus(object_->status());
    if (showsLabel() != showedLabel) {
        emit showsLabelChanged();
    }
}

std::optional<QRect> SniStatusItem::buttonGeometry() const
{
    if (!lastClick_) {
        return std::nullopt;
    }
    return QRect(lastClick_->x() - clickButtonSize / 2, lastClick_->y() - clickButtonSize / 2, clickButtonSize,
                 clickButtonSize);
}

bool SniStatusItem::isButtonWindow(const QWindow* window) const
{
    return window && popup_ && popup_->windowHandle() == window;
}

void SniStatusItem::setMenu(const QList<MenuEntry>& entries)
{
    menu_->setEntries(entries);
    if (popup_) {
        TrayStatusItem::fillMenu(*popup_, entries);
    }
}

void SniStatusItem::setMenuEntryTitle(int index, const QString& title)
{
    menu_->setEntryTitle(index, title);
    if (popup_) {
        TrayStatusItem::fillMenu(*popup_, menu_->entries());
    }
}

void SniStatusItem::setMenuEntryShortcut(int index, const QString& shortcut)
{
    menu_->setEntryShortcut(index, shortcut);
    if (popup_) {
        TrayStatusItem::fillMenu(*popup_, menu_->entries());
    }
}

void SniStatusItem::popUpMenu()
{
    // Hosts draw the exported menu themselves; one that asks the item for
    // its menu instead gets it at the click.
    if (!popup_) {
        popup_ = std::make_unique<QMenu>();
        TrayStatusItem::fillMenu(*popup_, menu_->entries());
    }
    popup_->popup(lastClick_.value_or(QCursor::pos()));
}

void SniStatusItem::clickAt(Button button, int x, int y)
{
    // Hosts that do not know where the item is send the screen's corner.
    lastClick_ = x == 0 && y == 0 ? std::nullopt : std::optional(QPoint(x, y));
    // The host draws the label and the glyph in it: where in them the click
    // fell is not told.
    emit clicked({button, false, std::nullopt});
}

} // namespace larkspin
