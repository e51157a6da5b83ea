#include "platform/linux/TrayStatusItem.h"

#include "platform/linux/TrayIcons.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace larkspin {

namespace {

const QString trayHostWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

QString TrayStatusItem::themeIconName(const QString& symbol)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search")},
        {QStringLiteral("waveform.and.mic"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("power"), QStringLiteral("application-exit")},
    };
    return names.value(symbol);
}

TrayStatusItem::TrayStatusItem(QString displayName, std::shared_ptr<TrayIcons> icons, QObject* parent)
    : StatusItem(parent)
    , displayName_(std::move(displayName))
    , icons_(icons ? std::move(icons) : std::make_shared<TrayIcons>())
    , menu_(std::make_unique<QMenu>())
    , tray_(std::make_unique<QSystemTrayIcon>())
{
    tray_->setIcon(icons_->icon({}));
    tray_->setToolTip(displayName_);
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItem::menuAboutToShow);
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            emit clicked({Button::left, false, std::nullopt});
            break;
        case QSystemTrayIcon::MiddleClick:
            emit clicked({Button::middle, false, std::nullopt});
            break;
        default:
            // The context menu is the desktop's to open; aboutToShow reports it.
            break;
        }
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &StatusItem::screenParametersChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &StatusItem::screenParametersChanged);
    }
}

void TrayStatusItem::followTrayHost() const
{
    if (hostProbed_) {
        return;
    }
    hostProbed_ = true;
    // Qt answers whether a StatusNotifier tray is there by asking the bus,
    // blocking, on every question, and a click on the item asks several
    // times before the panel shows. Qt keeps to the road it found when its
    // first tray icon was made (in the constructor); on that road
    // the tray is there exactly while the host's watcher holds its name,
    // which is followed here instead of asked. An XEmbed tray Qt follows
    // itself. Looked into on the first question, not at launch: where our
    // own StatusNotifierItem shows, this item may never be asked at all.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()->isServiceRegistered(trayHostWatcher)
        && QSystemTrayIcon::isSystemTrayAvailable()) {
        hostPresent_ = true;
        hostWatcher_ = std::make_unique<QDBusServiceWatcher>(trayHostWatcher, bus,
                                                             QDBusServiceWatcher::WatchForOwnerChange);
        connect(hostWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] { hostPresent_ = true; });
        connect(hostWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { hostPresent_ = false; });
    }
}

TrayStatusItem::~TrayStatusItem()
{
    tray_->hide();
}

bool TrayStatusItem::hasButton() const
{
    followTrayHost();
    return hostWatcher_ ? hostPresent_ : QSystemTrayIcon::isSystemTrayAvailable();
}

QFont TrayStatusItem::font() const
{
    return QApplication::font();
}

double TrayStatusItem::buttonWidth() const
{
    const QRect g = tray_->geometry();
    return g.isValid() ? g.width() : 0;
}

QImage TrayStatusItem::musicNoteImage()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Two note heads joined by a beam.
    painter.drawEllipse(QRectF(8, 40, 18, 14));
    painter.drawEllipse(QRectF(36, 34, 18, 14));
    painter.drawRect(QRectF(22, 12, 4, 36));
    painter.drawRect(QRectF(50, 6, 4, 36));
    painter.drawPolygon(QPolygonF({QPointF(22, 12), QPointF(54, 6), QPointF(54, 14), QPointF(22, 20)}));
    painter.end();
    return image;
}

QImage TrayStatusItem::readableOnAnyTray(const QImage& templateImage)
{
    // A tray host draws an application's pixmap as it is, on a light or a
    // dark bar that the application cannot learn. A light glyph inside a
    // dark rim reads on both: the glyph on dark bars, the rim on light ones.
    QImage shape = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Worked in pixels: a shape drawn at two or four pixels a point would
    // otherwise be painted at its size in points, into a corner of the icon.
    shape.setDevicePixelRatio(1);
    const int rim = std::max(2, shape.width() / 16);
    QImage out(shape.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QImage dark = shape;
    {
        QPainter tint(&dark);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(dark.rect(), QColor(0x1c, 0x1c, 0x1e));
    }
    QImage light = shape;
    {
        QPainter tint(&light);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(light.rect(), QColor(0xf2, 0xf2, 0xf2));
    }
    QPainter painter(&out);
    for (int dx = -rim; dx <= rim; ++dx) {
        for (int dy = -rim; dy <= rim; ++dy) {
            if (dx * dx + dy * dy <= rim * rim) {
                painter.drawImage(QPoint(dx, dy), dark);
            }
        }
    }
    painter.drawImage(QPoint(0, 0), light);
    painter.end();
    return out;
}

void TrayStatusItem::setImage(const QImage& image, const QString&)
{
    hasImage_ = true;
    // The same icon object for the same image: Qt's tray keeps the sizes it
    // drew of an icon under the icon's serial number, so a new icon for every
    // frame of the equaliser piled up new pictures all the time it played.
    tray_->setIcon(icons_->icon(image));
}

void TrayStatusItem::setTitle(const QString& title)
{
    title_ = title;
}

void TrayStatusItem::setToolTip(const ToolTip& tip)
{
    // Qt's tool tip is one text: the whole line.
    tray_->setToolTip(tip.line.isEmpty() ? displayName_ : tip.line);
}

void TrayStatusItem::setAccessibilityLabel(const std::optional<QString>&)
{
    // A tray icon has no accessible name of its own; its tool tip carries
    // the words.
}

QIcon TrayStatusItem::icon() const
{
    return tray_->icon();
}

QString TrayStatusItem::toolTip() const
{
    return tray_->toolTip();
}

void TrayStatusItem::setVisible(bool visible)
{
    // The menu goes to Qt's tray once its icon shows, which is never where
    // our own StatusNotifierItem shows: Qt's tray makes a menu of its own
    // from the one it is handed, a few milliseconds of the launch.
    if (visible && !tray_->contextMenu()) {
        tray_->setContextMenu(menu_.get());
    }
    tray_->setVisible(visible);
}

bool TrayStatusItem::isVisible() const
{
    return tray_->isVisible();
}

std::optional<QRect> TrayStatusItem::buttonGeometry() const
{
    const QRect g = tray_->geometry();
    if (!g.isValid() || g.isEmpty()) {
        return std::nullopt;
    }
    return g;
}

bool TrayStatusItem::isButtonWindow(const QWindow* window) const
{
    return window && menu_->windowHandle() == window;
}

void TrayStatusItem::setMenu(const QList<MenuEntry>& entries)
{
    fillMenu(*menu_, entries);
}

void TrayStatusItem::fillMenu(QMenu& menu, const QList<MenuEntry>& entries)
{
    menu.clear();
    for (const auto& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QIcon::fromTheme(themeIconName(entry.symbol)), entry.title);
        if (!entry.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(entry.shortcut));
        }
        const auto fn = entry.action;
        connect(action, &QAction::triggered, &menu, [fn] {
            if (fn) {
                fn();
            }
        });
    }
}

void TrayStatusItem::setMenuEntryTitle(int index, const QString& title)
{
    const auto actions = menu_->actions();
    if (index >= 0 && index < actions.size()) {
        actions[index]->setText(title);
    }
}

void TrayStatusItem::setMenuEntryShortcut(int index, const QString& shortcut)
{
    const auto actions = menu_->actions();
    if (index >= 0 && index < actions.size()) {
        actions[index]->setShortcut(QKeySequence(shortcut));
    }
}

void TrayStatusItem::popUpMenu()
{
    menu_->popup(QCursor::pos());
}

} // namespace larkspin
