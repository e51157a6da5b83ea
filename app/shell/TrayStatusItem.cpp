/*
 * Puts the app's status item into the system tray as an icon with a tool tip and a context menu.
 * Signals of the tray, the menu and the application's screens are passed on as StatusItem's own,
 * while the setters push image, texts and entries the other way. Title and accessibility label
 * share one outlet, the tool tip, which is worked out again whenever either changes. Menu entries
 * are addressed by their position in the list last given to setMenu().
 */
#include "app/shell/TrayStatusItem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

namespace larkspin {

namespace {

// Turns the symbol name of a menu entry into an icon name of the desktop's theme. An unlisted
// symbol gives an empty string, so its entry gets no named icon.
QString themeIconFor(const QString& symbol)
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

// A template image: black shapes that the tray shows in its text colour.
QIcon tinted(const QImage& image)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceIn keeps the alpha already in the image and takes only the colour from the fill: a
    // half-transparent black pixel becomes half-transparent light grey, and a clear one stays
    // clear. The shapes therefore count by their coverage, not their colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(copy.rect(), QColor(0xf2, 0xf2, 0xf2));
    // Painting has to be finished before the image is read for the pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(copy));
}

} // namespace

TrayStatusItem::TrayStatusItem(QString displayName, QObject* parent)
    : StatusItem(parent)
    , displayName_(std::move(displayName))
    , menu_(std::make_unique<QMenu>())
    , tray_(std::make_unique<QSystemTrayIcon>())
{
    // The tray is set up here but not yet shown; that waits for setVisible(true).
    tray_->setIcon(musicNoteIcon());
    tray_->setToolTip(displayName_);
    // The tray does not take ownership of the menu, so menu_ has to stay alive for as long as the
    // tray may open it.
    tray_->setContextMenu(menu_.get());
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
    // With no application object, or a plain QCoreApplication, the cast gives null and the screen
    // signals stay unconnected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &StatusItem::screenParametersChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &StatusItem::screenParametersChanged);
    }
}

TrayStatusItem::~TrayStatusItem()
{
    tray_->hide();
}

bool TrayStatusItem::hasButton() const
{
    return true;
}

QFont TrayStatusItem::font() const
{
    return QApplication::font();
}

double TrayStatusItem::buttonWidth() const
{
    // Where the platform reports no valid geometry for the icon, the width is 0.
    const QRect g = tray_->geometry();
    return g.isValid() ? g.width() : 0;
}

QIcon TrayStatusItem::musicNoteIcon()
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
    // Each stem is 4 wide and ends flush with the right edge of its head: 22 + 4 = 8 + 18 = 26,
    // and 50 + 4 = 36 + 18 = 54.
    painter.drawRect(QRectF(22, 12, 4, 36));
    painter.drawRect(QRectF(50, 6, 4, 36));
    // The beam is 8 thick and slants from y 12 to y 6, so that its upper edge meets the tops of
    // both stems.
    painter.drawPolygon(QPolygonF({QPointF(22, 12), QPointF(54, 6), QPointF(54, 14), QPointF(22, 20)}));
    painter.end();
    return tinted(image);
}

void TrayStatusItem::setImage(const QImage& image, const QString&)
{
    hasImage_ = true;
    // A null image brings the music note back instead of leaving the tray without an icon.
    tray_->setIcon(image.isNull() ? musicNoteIcon() : tinted(image));
}

void TrayStatusItem::setTitle(const QString& title)
{
    title_ = title;
    refreshToolTip();
}

void TrayStatusItem::setAccessibilityLabel(const std::optional<QString>& label)
{
    accessibilityLabel_ = label;
    refreshToolTip();
}

QString TrayStatusItem::toolTip() const
{
    return tray_->toolTip();
}

// The title wins, then the label, then the display name. An empty title with the label "Paused"
// shows "Paused"; the display name is used only when no label is set at all, so a label that is
// set but empty gives an empty tool tip.
void TrayStatusItem::refreshToolTip()
{
    QString text = title_;
    if (text.isEmpty()) {
        text = accessibilityLabel_.value_or(displayName_);
    }
    tray_->setToolTip(text);
}

void TrayStatusItem::setVisible(bool visible)
{
    tray_->setVisible(visible);
}

bool TrayStatusItem::isVisible() const
{
    return tray_->isVisible();
}

std::optional<QRect> TrayStatusItem::buttonGeometry() const
{
    const QRect g = tray_->geometry();
    // An unusable rectangle becomes nullopt here, where buttonWidth() turns it into 0.
    if (!g.isValid() || g.isEmpty()) {
        return std::nullopt;
    }
    return g;
}

bool TrayStatusItem::isButtonWindow(const QWindow* window) const
{
    // The menu has no window handle until its native window is made; the first test keeps a null
    // argument from matching that null handle.
    return window && menu_->windowHandle() == window;
}

void TrayStatusItem::setMenu(const QList<MenuEntry>& entries)
{
    // Clearing deletes the actions the menu owns and their connections with them, so callbacks of
    // the former entries can no longer run.
    menu_->clear();
    for (const auto& entry : entries) {
        if (entry.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QIcon::fromTheme(themeIconFor(entry.symbol)), entry.title);
        if (!entry.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(entry.shortcut));
        }
        // Copied into the closure, because the list of entries need not outlive this call.
        const auto fn = entry.action;
        connect(action, &QAction::triggered, this, [fn] {
            if (fn) {
                fn();
            }
        });
    }
}

// Separators are actions too and count in the index: after the entries A, separator, B, the title
// of B is at index 2. An index out of range is ignored.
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
        // An empty string makes an empty key sequence, which removes the shortcut.
        actions[index]->setShortcut(QKeySequence(shortcut));
    }
}

void TrayStatusItem::popUpMenu()
{
    // popup() returns at once, without waiting for the menu to close.
    menu_->popup(QCursor::pos());
}

} // namespace larkspin
