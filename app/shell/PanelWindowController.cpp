// The player panel's window: showing and hiding it, its dismissal, its
// auto-hide, its size and its place.
#include "app/shell/PanelWindowController.h"

#include "app/shell/PanelLayoutPolicy.h"
#include "core/async/NextTurn.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/Screens.h"
#include "platform/StatusItem.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/PanelDismissMonitor.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/menubar/MenuBarAnchorPolicy.h"
#include "ui/setup/Confirmer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QVariantAnimation>

#include <cmath>

namespace larkspin {

// Puts a WindowPanelSurface in place when the caller gives no surface, so the other methods use
// s_.surface without a null check. The window is not made here; it arrives through attach().
PanelWindowController::PanelWindowController(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , dismissMonitor_(std::make_unique<PanelDismissMonitor>())
{
    if (!s_.surface) {
        s_.surface = std::make_shared<WindowPanelSurface>();
    }
}

// Cuts the recorded connections first: hiding or deleting the window can emit visibleChanged, and
// its handler would write to the panel state.
PanelWindowController::~PanelWindowController()
{
    for (const auto& c : connections_) {
        disconnect(c);
    }
    for (const auto& c : windowConnections_) {
        disconnect(c);
    }
    // The panel state may be gone already; nobody reads it after this. The
    // surface lets go of the window before the window goes.
    if (window_) {
        s_.surface->hide(*window_);
    }
    // window_ is a QPointer, so when the window was never built, or has gone already, this deletes
    // null and does nothing.
    delete window_.data();
}

// Here the panel state is still alive, so it is told by hand that the panel is gone: the handler
// that normally does this has just been cut. window_ clears itself on the delete, so a second call
// finds nothing to do.
void PanelWindowController::destroyWindow()
{
    for (const auto& c : windowConnections_) {
        disconnect(c);
    }
    windowConnections_.clear();
    if (window_) {
        s_.surface->hide(*window_);
        delete window_.data();
        s_.panelState.setPanelVisible(false);
    }
}

// Takes over a built window: records where the ideal height comes from, sets the first frame and
// leaves the window hidden. idealHeight_ is set before panelSize() runs, so that the first frame
// can take the content's wish into account. A null content is allowed and simply has no wish.
void PanelWindowController::attach(FloatingPanel* panel, QQuickItem* content)
{
    window_ = panel;
    // The content's own wish; the panel never sizes itself from it. Whatever
    // changes it (the seek bar, a status line, the layout, a late layout pass
    // of a hidden window) is checked against the window's height.
    if (content) {
        connections_.push_back(
            connect(content, &QQuickItem::implicitHeightChanged, this, [this] { scheduleContentHeightCheck(); }));
    }
    const QPointer<QQuickItem> guarded = content;
    // 0 stands for "no wish". A height of 412.5 passes through; NaN, infinity, zero, a negative
    // height or a deleted item all give 0, so no such value reaches the size policy.
    idealHeight_ = [guarded]() -> double {
        if (!guarded) {
            return 0;
        }
        const double h = guarded->implicitHeight();
        return std::isfinite(h) && h > 0 ? h : 0;
    };

    panel->setFrame(firstFrame(panelSize(s_.panelState.mode(), s_.panelState.isArtExpanded())));
    panel->setMovable(!isAttached());
    panel->setLevel(FloatingPanel::windowLevel);
    panel->hide();
    // On screen exactly while the window is visible and exposed; the window
    // system reports the exposure after the window shows.
    const auto onScreen = [this] { s_.panelState.setPanelVisible(window_ && window_->isVisible() && window_->isExposed()); };
    // Both signals run the same check, because visibility and exposure change at different
    // moments: a window that is visible but not yet exposed still counts as off screen.
    windowConnections_.push_back(connect(panel, &QWindow::visibleChanged, this, onScreen));
    windowConnections_.push_back(connect(panel, &FloatingPanel::exposedChanged, this, onScreen));
}

// Wires up the inputs that size, move or close the panel. The handlers are queued, so they run
// from the event loop after the setter that emitted the signal has returned, and they read the
// state as it is by then. Where a starting value matters, the handler is also called once
// directly.
void PanelWindowController::installSubscriptions(NowPlayingService& nowPlaying)
{
    SettingsStore* s = &s_.settings;
    PanelState* p = &s_.panelState;
    auto queued = [this](auto* sender, auto signal, std::function<void()> fn) {
        connections_.push_back(connect(sender, signal, this, std::move(fn), Qt::QueuedConnection));
    };
    // Reads the mode and the art expansion when it runs, not when the signal was sent, so several
    // queued calls all work towards the latest state.
    auto resize = [this] { applyPanelSize(s_.panelState.mode(), s_.panelState.isArtExpanded()); };

    queued(&nowPlaying, &NowPlayingService::displayStateChanged, [this] { scheduleContentHeightCheck(); });

    // The panel's size follows its page and layout inputs.
    queued(p, &PanelState::modeChanged, resize);
    queued(p, &PanelState::isArtExpandedChanged, resize);
    queued(s, &SettingsStore::showMiniSeekbarChanged, resize);
    queued(p, &PanelState::layoutRevisionChanged, resize);
    // With no window yet, this only works out and logs the size; applyPanelSize() returns before
    // it touches a frame.
    resize();
    // Pinning.
    queued(p, &PanelState::isPinnedChanged, [this] { onPinChanged(); });
    onPinChanged();
    // The layout, from its first change on.
    queued(s, &SettingsStore::playerLayoutChanged, resize);
    // The placement, from its first change on.
    queued(s, &SettingsStore::playerPlacementChanged, [this] { onPlacementChanged(); });
    // Another application became active.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        queued(app, &QGuiApplication::applicationStateChanged, [this] {
            if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
                return;
            }
            // A panel already fading out is left to finish, and closes() has the last word, since
            // it weighs the attachment and the pin.
            if (window_ && window_->isVisible() && !panelFadingOut_ && closes(CloseReason::appDeactivated)) {
                log(QStringLiteral("another app became active (?); the attached player closes"));
                hidePanelAndChildren(CloseReason::appDeactivated);
            }
        });
    }
    // The remembered art expansion.
    s_.panelState.setWantsArtExpanded(s_.settings.expandArtworkByDefault());
    queued(s, &SettingsStore::expandArtworkByDefaultChanged,
           [this] { s_.panelState.setWantsArtExpanded(s_.settings.expandArtworkByDefault()); });
    // Interaction restarts the auto-hide count.
    queued(p, &PanelState::isMouseOverChanged, [this] { resetAutoHideTimer(); });
    queued(p, &PanelState::searchPaneOpenChanged, [this] { resetAutoHideTimer(); });
    resetAutoHideTimer();
}

// Worked out on each call and not stored, so a tray icon that comes or goes changes the answer
// from one call to the next. Code that needs one answer throughout keeps it in a local, as
// showPanel() does.
bool PanelWindowController::isAttached() const
{
    // Without a tray icon there is nothing to hang under: the panel floats.
    return s_.settings.playerPlacement() == PlayerPlacement::menuBar && s_.statusItem.hasButton();
}

// A panel that is fading out is still visible to Qt but counts as hidden here, so a toggle during
// the fade brings it back.
bool PanelWindowController::isPanelShowing() const
{
    return window_ && window_->isVisible() && !panelFadingOut_;
}

// Before the window exists, the answer is computed for the player page without expanded art. This
// is not const because panelSize() may update lastPopoverPlayerHeight_.
QRect PanelWindowController::openingFrame()
{
    if (window_) {
        return window_->frame().toQt(ScreenGeometry::primaryHeight()).toRect();
    }
    return firstFrame(panelSize(PanelState::Mode::player, false)).toQt(ScreenGeometry::primaryHeight()).toRect();
}

// Without a primary screen, visible stays empty and the policy has only the size to go by.
FrameRect PanelWindowController::firstFrame(QSizeF size) const
{
    std::optional<FrameRect> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        visible = ScreenGeometry::visibleFrame(*screen);
    }
    return PanelLayoutPolicy::initialFrame(size, visible);
}

// Gathers the inputs and leaves the sizing to PanelLayoutPolicy. A popover player height in the
// result is stored and goes back in as an input on the next call; a result without one leaves the
// stored value as it was.
QSizeF PanelWindowController::panelSize(PanelState::Mode mode, bool artExpanded)
{
    PanelLayoutPolicy::SizeInput in;
    in.layout = s_.settings.effectivePlayerLayout();
    in.mode = mode;
    in.artExpanded = artExpanded;
    in.showMiniSeekbar = s_.settings.showMiniSeekbar();
    if (idealHeight_) {
        in.idealHeight = idealHeight_();
    }
    in.lastPopoverPlayerHeight = lastPopoverPlayerHeight_;
    const auto result = PanelLayoutPolicy::panelSize(in);
    if (result.popoverPlayerHeight) {
        lastPopoverPlayerHeight_ = *result.popoverPlayerHeight;
    }
    return result.size;
}

// Works out the size for this page and sends the window towards it. An attached panel takes its
// frame from the tray button; otherwise the frame is derived from the current one and clamped to
// the screen's usable area.
void PanelWindowController::applyPanelSize(PanelState::Mode mode, bool artExpanded)
{
    const QSizeF size = panelSize(mode, artExpanded);
    static const char* const modeNames[] = {"player", "playlist", "lyrics"};
    log(QStringLiteral("panel size mode=%1 layout=%2 size=%3x%4 window=%5")
            .arg(QLatin1String(modeNames[int(mode)]), toString(s_.settings.effectivePlayerLayout()))
            .arg(std::lround(size.width()))
            .arg(std::lround(size.height()))
            .arg(window_ ? QStringLiteral("true") : QStringLiteral("false")));
    if (!window_) {
        return;
    }
    const FrameRect current = window_->frame();
    FrameRect target;
    // The else branch serves two cases: a floating panel, and an attached one for which
    // anchoredFrame() found no screen.
    if (const auto anchored = isAttached() ? anchoredFrame(size) : std::nullopt) {
        target = *anchored;
    } else {
        target = PanelLayoutPolicy::keepingTopAndCentre(current, size);
        if (QScreen* screen = ScreenGeometry::screenFor(window_)) {
            target = PanelLayoutPolicy::clamped(target, s_.settings.playerPlacement(),
                                                ScreenGeometry::visibleFrame(*screen));
        }
    }
    animatePanel(target);
    const QPointer<PanelWindowController> self(this);
    // 450 ms is longer than the longest frame animation, 300 ms, so the size logged is the one the
    // window ended with.
    frameSettleTimer_ = s_.clock.after(frameSettleDelay, [self] {
        if (self && self->window_) {
            self->log(QStringLiteral("panel frame settled=%1x%2")
                          .arg(self->window_->width())
                          .arg(self->window_->height()));
        }
    });
}

// Finds the frame under the tray button. The anchor stays empty when the item has no button, is
// hidden by the notch or reports no geometry, and the policy then places the panel by size and
// screen alone. The result is empty only when no screen can be found.
std::optional<FrameRect> PanelWindowController::anchoredFrame(QSizeF size) const
{
    std::optional<FrameRect> anchor;
    const StatusItem& item = s_.statusItem;
    if (item.hasButton() && !item.isHiddenByNotch()) {
        if (const auto geometry = item.buttonGeometry()) {
            anchor = FrameRect::fromQt(QRectF(*geometry), ScreenGeometry::primaryHeight());
        }
    }
    QScreen* screen = nullptr;
    // Asked apart from the anchor: a button hidden by the notch gives no anchor, but its geometry
    // can still tell which screen to use. The window's own screen is the fallback.
    if (const auto geometry = item.buttonGeometry()) {
        screen = QGuiApplication::screenAt(geometry->center());
    }
    if (!screen) {
        screen = ScreenGeometry::screenFor(window_);
    }
    if (!screen) {
        return std::nullopt;
    }
    return MenuBarAnchorPolicy::frame(size, anchor, ScreenGeometry::visibleFrame(*screen));
}

// Moves the window from its present frame to the target in 300 ms, or 120 ms with reduced motion.
// A target already reached, or already being moved to, is dropped, so repeated resize signals do
// not restart the movement.
void PanelWindowController::animatePanel(const FrameRect& target)
{
    if (!window_ || window_->frame() == target || panelFrameInFlight_ == target) {
        return;
    }
    // Names the newest target. The finished handler clears it only when it still equals that
    // animation's own target, so an older animation cannot clear a newer one's.
    panelFrameInFlight_ = target;
    ++frameAnimationsStarted_;
    if (frameAnimation_) {
        frameAnimation_->stop();
        // stop() only schedules the deletion of a DeleteWhenStopped animation; deleting it now
        // also cuts its handlers at once. An animation that ran to its end has deleted itself and
        // left this pointer null.
        delete frameAnimation_.data();
    }
    const FrameRect from = window_->frame();
    auto* animation = new QVariantAnimation(this);
    frameAnimation_ = animation;
    animation->setDuration(reduceMotion() ? 120 : 300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The control points make a fast start and a slow end: at about 31% of the time the panel has
    // covered about 84% of the way.
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.28, 1.0), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const QPointer<FloatingPanel> panel = window_;
    connect(animation, &QVariantAnimation::valueChanged, this, [panel, from, target](const QVariant& v) {
        if (!panel) {
            return;
        }
        const double t = v.toDouble();
        // Each field moves in a straight line between its two ends: from.x 100 and target.x 200
        // give 170 at t 0.7.
        panel->setFrame({from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t,
                         from.width + (target.width - from.width) * t, from.height + (target.height - from.height) * t});
    });
    const QPointer<PanelWindowController> self(this);
    // Sets the exact target at the end. An animation stopped early does not emit finished, so an
    // interrupted move never jumps to its old target.
    connect(animation, &QVariantAnimation::finished, this, [self, panel, target] {
        if (panel) {
            panel->setFrame(target);
        }
        if (self && self->panelFrameInFlight_ == target) {
            self->panelFrameInFlight_.reset();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Brings the panel up, having the window built if there is none. Frame, opacity and entrance scale
// are set before the surface shows the window, so that it does not appear in the wrong place or at
// full opacity first. When ensureWindow() attaches no window, showStarted has been sent but
// panelShown does not follow.
void PanelWindowController::showPanel()
{
    emit showStarted();
    if (!window_) {
        s_.ensureWindow();
    }
    if (!window_) {
        return;
    }
    s_.willShow();
    // Outdates a fade-out under way. Its handlers compare the generation they captured with this
    // counter: if they hold 4 and it is now 5, they leave the window alone.
    ++hideGeneration_;
    // Must be read before the flag is cleared: a panel caught in its fade-out is still visible,
    // and only this value lets it fade in again.
    const bool wasFadingOut = panelFadingOut_;
    panelFadingOut_ = false;
    fadeOutTimer_.cancel();
    const bool entering = (!window_->isVisible() || wasFadingOut) && !reduceMotion();
    const bool attached = isAttached();
    std::optional<PanelSurface::Hanging> hanging;
    if (attached) {
        if (const auto frame = anchoredFrame(QSizeF(window_->width(), window_->height()))) {
            panelFrameInFlight_.reset();
            window_->setFrame(*frame);
            const StatusItem& item = s_.statusItem;
            // The surface gets a point to hang from only when the button has a geometry and is not
            // hidden by the notch; otherwise hanging stays empty, though the frame is still set.
            if (const auto geometry = item.buttonGeometry(); geometry && !item.isHiddenByNotch()) {
                hanging = PanelSurface::Hanging{geometry->center(),
                                                frame->toQt(ScreenGeometry::primaryHeight()).toRect()};
            }
        }
    } else {
        keepFloatingPanelOnScreen();
    }
    window_->setMovable(!attached);
    window_->setShapedToCorners(!s_.screens.compositing());
    // Written on every show, because a fade-out cut short leaves the opacity somewhere between 0
    // and 1.
    window_->setOpacity(entering ? 0 : 1);
    if (attached && entering) {
        std::optional<double> buttonMidX;
        const StatusItem& item = s_.statusItem;
        if (const auto geometry = item.buttonGeometry(); geometry && !item.isHiddenByNotch()) {
            buttonMidX = FrameRect::fromQt(QRectF(*geometry), ScreenGeometry::primaryHeight()).midX();
        }
        s_.panelState.entrance()->setAnchorX(PanelLayoutPolicy::entranceAnchorX(buttonMidX, window_->frame()));
        // The scale starts at 0.92 and goes to 1.0 on the next turn of the event loop. Both writes
        // in one turn would give the scene no chance to draw the smaller size.
        s_.panelState.entrance()->setScale(0.92);
    }
    s_.surface->show(*window_, hanging);
    const FrameRect f = window_->frame();
    log(QStringLiteral("panel shows%1%2 window=%3 frame=%4,%5 %6x%7")
            .arg(attached ? QStringLiteral(" attached") : QString(), entering ? QStringLiteral(" entering") : QString())
            .arg(qulonglong(window_->winId()))
            .arg(std::lround(f.x))
            .arg(std::lround(f.y))
            .arg(std::lround(f.width))
            .arg(std::lround(f.height)));
    if (entering) {
        const QPointer<FloatingPanel> panel = window_;
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(160);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [panel](const QVariant& v) {
            if (panel) {
                panel->setOpacity(v.toDouble());
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        if (attached) {
            onNextTurn(this, [this] { s_.panelState.entrance()->setScale(1.0); });
        }
        const QPointer<PanelWindowController> self(this);
        // A backstop for the 160 ms fade: after 350 ms, a panel that is visible, not fading out
        // and still below full opacity is set to 1.
        fadeInGuard_ = s_.clock.after(fadeInGuardDelay, [self, panel] {
            if (self && panel && panel->isVisible() && !self->panelFadingOut_ && panel->opacity() < 1) {
                panel->setOpacity(1);
            }
        });
    }
    // These two calls read the window's visibility, so they come after the show; earlier, they
    // would find a hidden panel, and neither highlight nor dismiss monitor would be turned on.
    resetAutoHideTimer();
    updateAttachedState();
    emit panelShown();
}

void PanelWindowController::keepFloatingPanelOnScreen()
{
    QScreen* screen = ScreenGeometry::screenFor(window_);
    if (!screen) {
        return;
    }
    // A panel dragged past the screen's edge, or left there by a screen that
    // shrank, comes back whole; a resize on its way ends where it will fit.
    const FrameRect frame = panelFrameInFlight_.value_or(window_->frame());
    const FrameRect inside = PanelLayoutPolicy::keptInside(frame, ScreenGeometry::visibleFrame(*screen));
    if (inside == frame) {
        return;
    }
    // The animation goes first, or its next step would overwrite the corrected frame. A frame that
    // already fits returned above, which leaves a resize under way undisturbed.
    if (frameAnimation_) {
        frameAnimation_->stop();
        delete frameAnimation_.data();
    }
    panelFrameInFlight_.reset();
    window_->setFrame(inside);
}

// Ends what belongs to an open panel, then hides the window. An attached panel that is showing
// fades out in 100 ms unless motion is reduced, and panelHidden follows when the fade is over; in
// all other cases the window hides and the signal is sent before this returns.
void PanelWindowController::hidePanelAndChildren(CloseReason reason)
{
    if (!window_) {
        return;
    }
    const bool attached = isAttached();
    const bool showing = isPanelShowing();
    if (showing) {
        log(QStringLiteral("panel hides (") + AttachedPanelPolicy::toString(reason) + QStringLiteral(")")
                + (attached ? QStringLiteral(", attached") : QString()));
    }
    s_.willHide();
    s_.confirmer.answer(false);
    if (s_.panelState.searchPaneOpen()) {
        s_.panelState.setSearchPaneOpen(false);
    }
    autoHideTimer_.cancel();
    dismissMonitor_->stop();
    if (s_.statusItem.isHighlighted()) {
        s_.statusItem.setHighlighted(false);
    }
    // Undoes the 0.92 of an entrance whose next turn has not come yet.
    s_.panelState.entrance()->setScale(1.0);
    // Typing goes back to where it was while the panel fades.
    s_.surface->releaseKeyboard(*window_);
    if (attached && showing && !reduceMotion()) {
        const int generation = ++hideGeneration_;
        // From here on isPanelShowing() answers false, although the window stays visible until the
        // timer below fires.
        panelFadingOut_ = true;
        const QPointer<FloatingPanel> panel = window_;
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(int(fadeOutDuration.count()));
        fade->setStartValue(panel->opacity());
        fade->setEndValue(0.0);
        const QPointer<PanelWindowController> self(this);
        connect(fade, &QVariantAnimation::valueChanged, this, [self, panel, generation](const QVariant& v) {
            if (self && panel && self->hideGeneration_ == generation) {
                panel->setOpacity(v.toDouble());
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        // The hiding hangs on the injected clock, not on the end of the animation. A show in the
        // meantime has raised the generation, and then this does nothing.
        fadeOutTimer_ = s_.clock.after(fadeOutDuration, [self, panel, generation] {
            if (!self || !panel || self->hideGeneration_ != generation) {
                return;
            }
            self->panelFadingOut_ = false;
            self->s_.surface->hide(*panel);
            // Restored after the hide, not before it, or the panel would flash at full opacity.
            panel->setOpacity(1);
            emit self->panelHidden();
        });
    } else {
        s_.surface->hide(*window_);
        emit panelHidden();
    }
    // Handing focus back to the application that was in front is the
    // desktop's on this system.
}

// hidePanelAndChildren() does not ask this itself, so a caller whose reason the policy may refuse,
// such as a click outside, has to ask first.
bool PanelWindowController::closes(CloseReason reason) const
{
    return AttachedPanelPolicy::closes(reason, isAttached(), s_.panelState.isPinned());
}

void PanelWindowController::togglePanel()
{
    if (isPanelShowing()) {
        if (!s_.settings.panelAutoHideLearned()) {
            // Closing the panel by its toggle is what marks the auto-hide as learned;
            // resetAutoHideTimer() passes this setting to the policy.
            s_.settings.setPanelAutoHideLearned(true);
        }
        hidePanelAndChildren(CloseReason::toggle);
    } else {
        showPanel();
    }
}

// Brings the tray highlight and the dismiss monitor into line with the window: both on while an
// attached panel is visible, both off otherwise. It can be called at any time, with or without a
// window.
void PanelWindowController::updateAttachedState()
{
    StatusItem& item = s_.statusItem;
    if (window_ && isAttached() && window_->isVisible()) {
        if (!item.isHighlighted()) {
            item.setHighlighted(true);
        }
        const QPointer<PanelWindowController> self(this);
        // The first callback names the windows whose clicks do not count as outside. Without it, a
        // click on the tray button would close the panel and the button's own toggle would then
        // open it again.
        dismissMonitor_->start(
            window_,
            [self](const QWindow* w) {
                return self
                       && (self->s_.statusItem.isButtonWindow(w) || (self->s_.togglesPanel && self->s_.togglesPanel(w)));
            },
            [self] {
                if (self && self->closes(CloseReason::clickOutside)) {
                    self->hidePanelAndChildren(CloseReason::clickOutside);
                }
            },
            [self] { return self && self->onEscape(); });
        return;
    }
    if (item.isHighlighted()) {
        item.setHighlighted(false);
    }
    dismissMonitor_->stop();
}

// Returns true when Escape was used here, to cancel an open question or to close the panel.
// Otherwise the reason is logged and false is returned.
bool PanelWindowController::onEscape()
{
    if (!window_) {
        return false;
    }
    // An open question takes Escape as "Cancel" and the panel stays.
    if (s_.confirmer.isOpen()) {
        s_.confirmer.answer(false);
        return true;
    }
    AttachedPanelPolicy::EscapeInput in;
    QQuickItem* focus = window_->activeFocusItem();
    // Compared by class name because QQuickTextInput is a private type of Qt Quick. No focus item
    // means nothing is being edited.
    in.editing = focus && focus->inherits("QQuickTextInput");
    in.playlistMode = s_.panelState.mode() == PanelState::Mode::playlist;
    in.searchPaneOpen = s_.panelState.searchPaneOpen();
    in.artworkLyricsOpen = s_.panelState.artworkLyricsOpen();
    in.attached = isAttached();
    in.pinned = s_.panelState.isPinned();
    if (AttachedPanelPolicy::escapeCloses(in)) {
        hidePanelAndChildren(CloseReason::escape);
        return true;
    }
    log(AttachedPanelPolicy::escapeLeftLine(in));
    return false;
}

// Starts the count over. The old timer is cancelled before the policy is asked, so when the policy
// says no, none is left running.
void PanelWindowController::resetAutoHideTimer()
{
    autoHideTimer_.cancel();
    AttachedPanelPolicy::AutoHideInput in;
    in.windowVisible = window_ && window_->isVisible();
    in.attached = isAttached();
    in.pinned = s_.panelState.isPinned();
    in.mouseOver = s_.panelState.isMouseOver();
    in.searchPaneOpen = s_.panelState.searchPaneOpen();
    in.autoHideLearned = s_.settings.panelAutoHideLearned();
    in.trayShown = s_.statusItem.hasButton();
    if (!AttachedPanelPolicy::autoHideStarts(in)) {
        return;
    }
    const QPointer<PanelWindowController> self(this);
    autoHideTimer_ = s_.clock.after(autoHideDelay, [self] {
        if (!self) {
            return;
        }
        // The state is read again when the 5000 ms are over, as it may have changed since. These
        // returns start no new count; the subscriptions do that when the pin, the hover or the
        // search pane changes.
        const PanelState& p = self->s_.panelState;
        if (p.isPinned() || p.isMouseOver() || p.searchPaneOpen()) {
            return;
        }
        // The view loses its hover while the pointer stays (the window system
        // grabs the pointer for a moment, a popup takes the hover): a pointer
        // still over the panel keeps it up and the count starts again.
        if (self->pointerInPanel()) {
            self->resetAutoHideTimer();
            return;
        }
        self->hidePanelAndChildren(CloseReason::other);
    });
}

bool PanelWindowController::pointerInPanel() const
{
    if (!window_ || !window_->isVisible()) {
        return false;
    }
    const QPoint pointer = QCursor::pos(window_->screen());
    // Climbs the transient parents, so a window opened from one of the panel's own child windows
    // counts as well; the panel itself matches at the first step.
    const auto hangsFromPanel = [this](const QWindow* w) {
        for (; w; w = w->transientParent()) {
            if (w == window_) {
                return true;
            }
        }
        return false;
    };
    // The row and the fan are windows of their own beside the panel; a
    // window that lets the pointer through (a faded row) is not under it.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && !w->flags().testFlag(Qt::WindowTransparentForInput) && hangsFromPanel(w)
            && w->geometry().contains(pointer)) {
            return true;
        }
    }
    return false;
}

// Puts the check off by 150 ms, so that a height still changing during a layout pass is read once
// it has settled.
void PanelWindowController::scheduleContentHeightCheck()
{
    const QPointer<PanelWindowController> self(this);
    contentHeightTimer_ = s_.clock.after(contentHeightDebounce, [self] {
        if (self) {
            self->checkContentHeight();
        }
    });
}

void PanelWindowController::checkContentHeight()
{
    if (!window_ || s_.panelState.mode() != PanelState::Mode::player
        || s_.settings.effectivePlayerLayout() == PlayerLayout::artwork) {
        return;
    }
    const QSizeF size = panelSize(PanelState::Mode::player, s_.panelState.isArtExpanded());
    if (std::abs(size.height() - window_->height()) > 1) {
        applyPanelSize(PanelState::Mode::player, s_.panelState.isArtExpanded());
    }
}

// A visible panel that becomes attached jumps under the button at once, at its present size; the
// resize for the new placement follows on the next turn. One that becomes floating stays where it
// is until then.
void PanelWindowController::onPlacementChanged()
{
    if (!window_) {
        return;
    }
    window_->setMovable(!isAttached());
    onNextTurn(this, [this] { applyPanelSize(s_.panelState.mode(), s_.panelState.isArtExpanded()); });
    if (window_->isVisible()) {
        if (isAttached()) {
            if (const auto frame = anchoredFrame(QSizeF(window_->width(), window_->height()))) {
                panelFrameInFlight_.reset();
                window_->setFrame(*frame);
            }
        }
        // Needed in both directions: a panel that now floats has to lose the tray highlight and
        // the dismiss monitor.
        updateAttachedState();
    }
}

// The window level is the same with or without the pin; what the pin affects is the auto-hide
// count, which is therefore worked out again.
void PanelWindowController::onPinChanged()
{
    if (window_) {
        window_->setLevel(FloatingPanel::windowLevel);
    }
    resetAutoHideTimer();
}

// A value in visibleBeforeSettings_, even false, means that the settings window is open.
// Overwriting it with true makes settingsDidDismiss() show the panel later.
void PanelWindowController::showUnlessSettingsOpen()
{
    // The settings window or the first-run card is up where the floating
    // panel would show (both at the top centre): it comes when they close.
    if (visibleBeforeSettings_) {
        visibleBeforeSettings_ = true;
        return;
    }
    showPanel();
}

void PanelWindowController::settingsDidShow()
{
    const bool visible = isPanelShowing();
    // Kept from the first show until the window closes: a second show finds
    // the panel hidden by the first and must not forget it was open.
    if (!visibleBeforeSettings_) {
        visibleBeforeSettings_ = visible;
    }
    if (visible) {
        hidePanelAndChildren(CloseReason::other);
    }
}

// A dismissal with no show before it counts as "was not visible" and does nothing. The value is
// reset before showPanel() runs, so that anything reacting to the show finds the settings episode
// over.
void PanelWindowController::settingsDidDismiss()
{
    const bool wasVisible = visibleBeforeSettings_.value_or(false);
    visibleBeforeSettings_.reset();
    if (wasVisible && !isPanelShowing()) {
        showPanel();
    }
}

// Without a callback, motion counts as allowed.
bool PanelWindowController::reduceMotion() const
{
    return s_.reduceMotion && s_.reduceMotion();
}

// Without a log function the message is dropped, so callers need no check of their own.
void PanelWindowController::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message, QStringLiteral("player"));
    }
}

} // namespace larkspin
