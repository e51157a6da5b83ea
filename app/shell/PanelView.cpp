/*
 * Builds the player panel's scene: one QML engine, a window, and the root item loaded from
 * PanelFrame.qml with the caller's models as initial properties. The artwork types and the two
 * clock-driven helpers are set up on the engine before the component loads. The controller gets
 * the window even when loading fails, then with a null item.
 */
#include "app/shell/PanelView.h"

#include "app/shell/PanelWindowController.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/ViewClock.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace larkspin {

namespace {

const QUrl panelFrameUrl(QStringLiteral("qrc:/qt/qml/Larkspin/PanelFrame.qml"));

} // namespace

PanelView::PanelView(ArtworkService& artwork, Clock& clock, LogFunction log)
    : artwork_(artwork)
    , clock_(clock)
    , log_(std::move(log))
{
}

// Defined here, where QQmlEngine is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
PanelView::~PanelView() = default;

void PanelView::build(PanelWindowController& controller, const Content& content)
{
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerArtworkViewTypes(artwork_, clock_, *engine_);
    // The decorations' one ticker and the views' steps, on the app's clock.
    SeasonalTimeline::install(clock_, *engine_);
    ViewClock::install(clock_, *engine_);
    auto* window = new FloatingPanel();

    QQmlComponent component(engine_.get(), panelFrameUrl);
    // Qt 6.4 crashes when a component that failed to load is asked for an
    // object with initial properties.
    QObject* root = !component.isReady() ? nullptr
        : component.createWithInitialProperties({{QStringLiteral("panelState"), QVariant::fromValue(content.panelState)},
                                                 {QStringLiteral("model"), QVariant::fromValue(content.model)},
                                                 {QStringLiteral("libraryPage"), QVariant::fromValue(content.libraryPage)},
                                                 {QStringLiteral("searchPane"), QVariant::fromValue(content.searchPane)},
                                                 {QStringLiteral("confirmer"), QVariant::fromValue(content.confirmer)},
                                                 {QStringLiteral("gestures"), QVariant::fromValue(content.gestures)},
                                                 {QStringLiteral("extras"), QVariant::fromValue(content.extras)}});
    auto* item = qobject_cast<QQuickItem*>(root);
    if (item) {
        item->setParentItem(window->contentItem());
        // The visual parent does not own the item; this parent does, so the scene is deleted with
        // the window that shows it.
        item->setParent(window->contentItem());
    } else {
        log_(QStringLiteral("panel content failed: ") + component.errorString(), QStringLiteral("player"));
        // A root that is no QQuickItem has no owner yet; after a failed load root is null and this
        // does nothing.
        delete root;
    }
    controller.attach(window, item);
}

} // namespace larkspin
