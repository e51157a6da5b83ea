#include "ui/chrome/SourcePickerWindowController.h"

#include "ui/chrome/ScreenGeometry.h"
#include "ui/chrome/SourceFanPolicy.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace larkspin {

namespace {

const QUrl fanViewUrl(QStringLiteral("qrc:/qt/qml/Larkspin/SourcePickerFanView.qml"));

} // namespace

SourcePickerWindowController::SourcePickerWindowController(QQmlEngine& engine, Clock& clock, const Motion& motion,
                                                           LogFunction log, QObject* parent)
    : QObject(parent), engine_(engine), log_(std::move(log)), model_(clock, motion)
{
}

SourcePickerWindowController::~SourcePickerWindowController() = default;

bool SourcePickerWindowController::show(const std::vector<SourceSwitcherOption>& options, PlaybackSource current,
                                        const QRectF& buttonOnScreen, QWindow* parent,
                                        std::function<void(PlaybackSource)> onSelect)
{
    // Without the button's window there is nothing to hang the fan from.
    if (!parent) {
        return false;
    }
    const QScreen* screen = ScreenGeometry::screenFor(parent);
    const double primaryHeight = ScreenGeometry::primaryHeight();
    const std::optional<SourceFanPolicy::Fan> fan = SourceFanPolicy::layout(
        static_cast<int>(options.size()), FrameRect::fromQt(buttonOnScreen, primaryHeight),
        screen ? std::optional(ScreenGeometry::visibleFrame(*screen)) : std::nullopt);
    if (!fan) {
        return false;
    }
    // A fan whose view could not be made would show an empty window: the
    // button draws its inline tiles instead.
    QQuickWindow* window = ensureWindow();
    if (!window) {
        return false;
    }
    std::vector<SourcePickerModel::Tile> tiles;
    for (std::size_t i = 0; i < options.size(); ++i) {
        tiles.push_back({options[i], fan->localCentres[i], fan->screenCentres[i]});
    }
    model_.present(current, std::move(onSelect), std::move(tiles));
    log_(SourceFanPolicy::logLine(*fan), QStringLiteral("spotify-bridge"));

    window->setGeometry(fan->frame.toQt(primaryHeight).toRect());
    // Where nothing composites a transparent window shows black: a parent
    // cut to its shape says so, and the fan is cut to its tiles the same way.
    window->setMask(parent->mask().isEmpty() ? QRegion() : tilesRegion(model_.tiles()));
    if (window->transientParent() != parent) {
        window->setTransientParent(parent);
    }
    parentWindow_ = parent;
    window->show();
    window->raise();
    return true;
}

void SourcePickerWindowController::hide()
{
    // Before any showing there is no window and no tiles to clear.
    model_.dismiss(!window_);
    if (window_) {
        window_->hide();
        window_->setTransientParent(nullptr);
        parentWindow_.clear();
    }
}

std::optional<PlaybackSource> SourcePickerWindowController::sourceAt(QPointF globalPoint) const
{
    return model_.sourceAt(QPointF(globalPoint.x(), ScreenGeometry::primaryHeight() - globalPoint.y()));
}

// Each tile's disc with room for its hover and click growth, and its
// current-source dot below it.
QRegion SourcePickerWindowController::tilesRegion(const std::vector<SourcePickerModel::Tile>& tiles)
{
    constexpr int radius = 20;
    QRegion region;
    for (const SourcePickerModel::Tile& tile : tiles) {
        const QPoint c = tile.localCentre.toPoint();
        region += QRegion(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius, QRegion::Ellipse);
        region += QRect(c.x() - 3, c.y() + 17, 6, 6);
    }
    return region;
}

QQuickWindow* SourcePickerWindowController::ensureWindow()
{
    if (window_ || viewFailed_) {
        return window_.get();
    }
    auto window = std::make_unique<QQuickWindow>();
    // Like the panel it hangs from: above other windows, never in a task
    // list, never taking the keyboard from the window that opened it.
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    window->setColor(Qt::transparent);
    QQmlComponent component(&engine_, fanViewUrl);
    // Qt 6.4 crashes when a component that failed to load is asked for an
    // object with initial properties.
    QObject* root = component.isReady() ? component.createWithInitialProperties(
                                              {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)}})
                                        : nullptr;
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        // The view is the build's own: it fails the same way every time, so
        // it is tried and reported once.
        log_(QStringLiteral("source fan view failed: ") + component.errorString(), QStringLiteral("player"));
        delete root;
        viewFailed_ = true;
        return nullptr;
    }
    item->setParentItem(window->contentItem());
    item->setParent(window->contentItem());
    window_ = std::move(window);
    return window_.get();
}

} // namespace larkspin
