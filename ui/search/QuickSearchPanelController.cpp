/*
 * Runs the floating quick-search window: builds it at the first show, places it on the screen
 * under the pointer, animates its height and fades it out. shown_ turns false as soon as hiding
 * starts, so resizes, keys and screen changes are ignored while the fade still runs. The model
 * reports new heights to resize() and asks to be hidden through a callback. Frames are held with y
 * growing upwards and converted to Qt's downward y for the resize animation. handleKey() holds the
 * key handling that the player's search pane uses as well.
 */
#include "ui/search/QuickSearchPanelController.h"

#include "core/PlaybackSource.h"
#include "core/async/NextTurn.h"
#include "logging/LogService.h"
#include "platform/WindowBlur.h"
#include "search/QuickSearchViewModel.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/search/QuickSearchPanelPolicy.h"

#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QVariantAnimation>

namespace larkspin {

namespace {

const QUrl viewUrl{QStringLiteral("qrc:/qt/qml/Larkspin/QuickSearchView.qml")};

// The screen's whole area, taskbar included, so a pointer over the taskbar still finds its screen.
FrameRect fullFrame(const QScreen& screen)
{
    return FrameRect::fromQt(QRectF(screen.geometry()), ScreenGeometry::primaryHeight());
}

} // namespace

QuickSearchPanelController::QuickSearchPanelController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

QuickSearchPanelController::~QuickSearchPanelController()
{
    // The animations are children of this object and outlive the panel deleted below, so they are
    // stopped first.
    if (resizeAnimation_)
        resizeAnimation_->stop();
    if (fadeAnimation_)
        fadeAnimation_->stop();
    if (panel_) {
        // Nothing of this controller hears the panel while it is destroyed.
        disconnect(panel_, nullptr, this, nullptr);
        panel_->removeEventFilter(this);
        delete panel_;
    }
}

void QuickSearchPanelController::configure(QuickSearchViewModel* model)
{
    model_ = model;
    if (!model)
        return;
    const QPointer<QuickSearchPanelController> self(this);
    model->setOnRequestHide([self] {
        if (self)
            self->hide();
    });
    connect(model, &QuickSearchViewModel::desiredHeightChanged, this, &QuickSearchPanelController::resize);
}

bool QuickSearchPanelController::isRecognitionEnabled() const
{
    // Without this service recognition counts as on; without the one below, motion is not reduced.
    return services_.isRecognitionEnabled ? services_.isRecognitionEnabled() : true;
}

bool QuickSearchPanelController::reduceMotion() const
{
    return services_.reduceMotion && services_.reduceMotion();
}

void QuickSearchPanelController::log(const QString& message) const
{
    if (services_.log)
        services_.log(message, QStringLiteral("hotkey"));
    else
        LogService::shared().log(message, QStringLiteral("hotkey"));
}

void QuickSearchPanelController::toggle()
{
    if (shown_)
        hide();
    else
        show(false);
}

void QuickSearchPanelController::recognise()
{
    if (!isRecognitionEnabled() || !model_)
        return;
    // Passes over the quick-search switch, because recognition has its own, tested above.
    if (!shown_)
        show(true);
    // Covers a panel already up as well as one just shown. In the second case show() has run
    // prepareForShow() first, so the preparation cannot undo a recognition that has started.
    if (shown_)
        model_->startRecognition();
}

// ---- the window

void QuickSearchPanelController::ensurePanel()
{
    // Built once and reused by later showings, so the connections below are made a single time.
    if (panel_)
        return;
    panel_ = new FloatingPanel();
    panel_->setTitle(QStringLiteral("Quick Search"));
    panel_->setMovable(false);
    panel_->setCornerRadius(QuickSearchPanelPolicy::kCornerRadius);
    panel_->setLevel(FloatingPanel::windowLevel);
    panel_->installEventFilter(this);
    if (model_) {
        QQmlComponent component(&services_.engine, viewUrl);
        // The model goes in as an initial property, so the view's bindings find it at their first
        // evaluation.
        QObject* root = component.isReady()
            ? component.createWithInitialProperties(
                  {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model_.data())}})
            : nullptr;
        if (auto* item = qobject_cast<QQuickItem*>(root)) {
            // The first call places the item in the window's scene, the second gives its ownership
            // to the content item, so it is deleted with the panel.
            item->setParentItem(panel_->contentItem());
            item->setParent(panel_->contentItem());
            content_ = item;
        } else {
            // A view that did not load leaves content_ null, which show() and focusField() test
            // before using it.
            log(QStringLiteral("quick search view failed: ") + component.errorString());
            delete root;
        }
    }
    connect(panel_, &QWindow::activeChanged, this, [this] {
        // A click in another window takes the activation away: the panel
        // closes, as for a click outside it on the Mac.
        const bool active = panel_->isActive();
        // Only a change from active to inactive closes the panel. A report of "inactive" before
        // the first activation does not, as show() resets wasActive_.
        if (shown_ && wasActive_ && !active)
            hide();
        wasActive_ = active;
    });
    watchScreens();
}

void QuickSearchPanelController::watchScreens()
{
    // Used for the screens present now and, copied into the handler below, for those plugged in
    // later.
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &QuickSearchPanelController::reseat);
        connect(screen, &QScreen::geometryChanged, this, &QuickSearchPanelController::reseat);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        reseat();
    });
    // Qt sends this before it moves the lost screen's windows to the primary one, so reseating
    // waits a turn and comes after that move.
    connect(app, &QGuiApplication::screenRemoved, this, [this] { onNextTurn(this, [this] { reseat(); }); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QuickSearchPanelController::reseat);
}

QScreen* QuickSearchPanelController::screenUnderPointer() const
{
    const QPointF qtPoint = services_.pointer ? services_.pointer() : QPointF(QCursor::pos());
    const double primaryHeight = ScreenGeometry::primaryHeight();
    // The frames are built in this list's order, so the index found below fits both lists.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<FrameRect> frames;
    for (QScreen* screen : screens)
        frames.append(fullFrame(*screen));
    // Flips y to grow upwards from the primary screen's bottom edge. With a primary 1080 high,
    // Qt's y 200 becomes 880, and y -300, on a screen above it, becomes 1380.
    const QPointF point(qtPoint.x(), primaryHeight - qtPoint.y());
    if (const auto index = QuickSearchPanelPolicy::screenUnder(frames, point))
        return screens[*index];
    // The pointer can lie on no listed screen, for example in a gap between two.
    return QGuiApplication::primaryScreen();
}

// Fixes screen and top edge for later resizes, so the panel stays on its screen when the pointer
// has moved to another; reseat() fixes them anew.
void QuickSearchPanelController::anchorTo(QScreen* screen)
{
    anchorScreen_ = screen;
    anchorTop_ = QuickSearchPanelPolicy::anchorTop(screen ? std::optional(ScreenGeometry::visibleFrame(*screen))
                                                          : std::nullopt);
}

FrameRect QuickSearchPanelController::targetFrame(double height) const
{
    std::optional<FrameRect> visible;
    // Without an anchor screen the primary one stands in; with no screen at all the policy gets no
    // visible area.
    if (anchorScreen_)
        visible = ScreenGeometry::visibleFrame(*anchorScreen_);
    else if (QScreen* primary = QGuiApplication::primaryScreen())
        visible = ScreenGeometry::visibleFrame(*primary);
    return QuickSearchPanelPolicy::targetFrame(height, visible, anchorTop_);
}

// ---- showing and hiding

void QuickSearchPanelController::show(bool ignoringSwitch)
{
    // A missing isEnabled service counts as enabled.
    if (shown_ || !model_ || (!ignoringSwitch && services_.isEnabled && !services_.isEnabled()))
        return;
    ensurePanel();
    // A fade from the last hide() may still be running and would go on lowering the opacity set
    // next.
    if (fadeAnimation_)
        fadeAnimation_->stop();
    panel_->setOpacity(1);
    anchorTo(screenUnderPointer());
    // Comes before desiredHeight() is read, and while shown_ is still false: a height change
    // reported here is dropped by resize(), and the frame is set once below without animation.
    model_->prepareForShow();
    if (resizeAnimation_)
        resizeAnimation_->stop();
    // Stopping an animation midway sends no finished(), so the target is cleared by hand; a stale
    // one would make resize() ignore a later request for that same frame.
    frameInFlight_.reset();
    panel_->setFrame(targetFrame(model_->desiredHeight()));
    // The glass stays see-through only where the window system blurs what
    // lies behind it, as it does at this show: a compositor may have come or
    // gone since the last one.
    if (content_)
        content_->setProperty("translucent", services_.blur && services_.blur->blurBehindIfAvailable(*panel_));
    // Set before the window shows, so activation changes that follow are judged as part of this
    // showing.
    shown_ = true;
    wasActive_ = false;
    panel_->show();
    panel_->raise();
    panel_->requestActivate();
    const QPointer<QuickSearchPanelController> self(this);
    onNextTurn(this, [self] {
        if (self)
            self->focusField();
    });
    log(QStringLiteral("quick search shown source=") + toString(model_->source()));
}

void QuickSearchPanelController::focusField()
{
    if (!shown_ || !panel_ || !content_)
        return;
    // Calls the QML view's own function by name, so the view decides which item takes the caret.
    QMetaObject::invokeMethod(content_.data(), "focusField");
}

void QuickSearchPanelController::hide()
{
    if (!shown_ || !panel_)
        return;
    // Cleared first, so that losing the activation during the fade does not start a second hide().
    shown_ = false;
    if (resizeAnimation_)
        resizeAnimation_->stop();
    frameInFlight_.reset();
    // The model's work ends when the fade begins, not when the window is gone.
    if (model_)
        model_->surfaceHidden();
    // Created once and restarted later; making the connections at each hide would run the handlers
    // several times.
    if (!fadeAnimation_) {
        fadeAnimation_ = new QVariantAnimation(this);
        fadeAnimation_->setObjectName(QStringLiteral("quickSearchFade"));
        connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (panel_)
                panel_->setOpacity(value.toDouble());
        });
        connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
            // Shown again meanwhile: the new showing keeps the window.
            if (shown_ || !panel_)
                return;
            // A focused field keeps its caret blinking on a timer, seen or not.
            if (QQuickItem* focused = panel_->activeFocusItem())
                focused->setFocus(false);
            panel_->hide();
            // Restored once the window is out of sight, so it does not flash at full opacity.
            panel_->setOpacity(1);
        });
    }
    fadeAnimation_->stop();
    fadeAnimation_->setStartValue(panel_->opacity());
    fadeAnimation_->setEndValue(0.0);
    fadeAnimation_->setDuration(reduceMotion() ? kFadeReducedMs : kFadeMs);
    fadeAnimation_->start();
}

void QuickSearchPanelController::resize(double height)
{
    if (!shown_ || !panel_)
        return;
    const FrameRect target = targetFrame(height);
    // A repeated report of the height already being animated to leaves the running animation alone
    // instead of restarting its curve.
    if (panel_->frame() == target || frameInFlight_ == target)
        return;
    frameInFlight_ = target;
    if (!resizeAnimation_) {
        resizeAnimation_ = new QVariantAnimation(this);
        resizeAnimation_->setObjectName(QStringLiteral("quickSearchResize"));
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // One segment from (0,0) to (1,1): it rises steeply at first and flattens out towards the
        // end.
        curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.28, 1.0), QPointF(1, 1));
        resizeAnimation_->setEasingCurve(curve);
        connect(resizeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (panel_)
                panel_->setGeometry(value.toRect());
        });
        connect(resizeAnimation_, &QVariantAnimation::finished, this, [this] { frameInFlight_.reset(); });
    }
    // Interrupts a resize to an older target. No finished() is sent for it, so the frameInFlight_
    // set above stays.
    resizeAnimation_->stop();
    const double primaryHeight = ScreenGeometry::primaryHeight();
    // Starts from where the window is now, so a new target in mid-animation continues without a
    // jump.
    resizeAnimation_->setStartValue(QRect(panel_->geometry()));
    resizeAnimation_->setEndValue(target.toQt(primaryHeight).toRect());
    resizeAnimation_->setDuration(reduceMotion() ? kResizeReducedMs : kResizeMs);
    resizeAnimation_->start();
}

void QuickSearchPanelController::reseat()
{
    if (!shown_ || !panel_ || !model_)
        return;
    // Anchors to the screen the pointer is on now, so a screen change can carry the panel to
    // another one. The frame is then set directly, without animation.
    anchorTo(screenUnderPointer());
    if (resizeAnimation_)
        resizeAnimation_->stop();
    frameInFlight_.reset();
    panel_->setFrame(targetFrame(model_->desiredHeight()));
}

// ---- keys

bool QuickSearchPanelController::handleKey(const QKeyEvent& key, QuickSearchViewModel& model, QQuickWindow& window,
                                           const std::function<void()>& close)
{
    QQuickItem* focus = window.activeFocusItem();
    // True while an input method is composing text, when keys such as Return may belong to the
    // composition. An item without this property reads as not composing.
    const bool preedit = focus && !focus->property("preeditText").toString().isEmpty();
    using Policy = QuickSearchPanelPolicy::KeyAction::Kind;
    const auto action = QuickSearchPanelPolicy::keyAction(
        key.key(), key.modifiers(), preedit,
        model.recognising() ? QuickSearchPanelPolicy::Mode::recognising : QuickSearchPanelPolicy::Mode::search);
    switch (action.kind) {
    case Policy::passOn:
        return false;
    case Policy::consume:
        return true;
    case Policy::switchSource:
        model.switchSourceNumber(action.value);
        return true;
    case Policy::submit:
        model.submit();
        return true;
    case Policy::escape:
        // The model has the first claim on Escape; the surface closes only when it had nothing to
        // handle. The key is consumed either way.
        if (!model.handleEscape())
            close();
        return true;
    case Policy::moveHighlight:
        model.moveHighlight(action.value);
        return true;
    }
    return false;
}

bool QuickSearchPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // Keys pressed during the fade go the ordinary way, as shown_ is already false.
    if (watched != panel_ || event->type() != QEvent::KeyPress || !shown_ || !model_)
        return QObject::eventFilter(watched, event);
    return handleKey(*static_cast<QKeyEvent*>(event), *model_, *panel_, [this] { hide(); });
}

} // namespace larkspin
