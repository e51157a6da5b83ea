/*
 * Keeps the notch window on its screen, sized for the pill's state. setVisible() and the
 * full-screen watcher decide between show() and hide(); show() builds the view first and then the
 * window over the view's model, and hide() takes both down. Placement runs through reposition(),
 * which reads the providers, hands the view its inputs, then sets the frame, the hit area and the
 * seasonal window. The view reports a coming state to restage(), which places a larger window at
 * once and delays a smaller one.
 */
#include "ui/notch/NotchPlayerController.h"

#include <QPointer>

#include <cmath>

namespace larkspin {

namespace {

QString printed(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString printed(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The pill's hit area in window coordinates: as high as the pill, centred,
// never wider than the expanded pill.
QRectF hitArea(const NotchGeometry& g, NotchState state, double windowWidth)
{
    // A 300 point pill in a 356 point window starts at 28. Were the expanded pill 260 wide, the
    // area would lose 20 on both sides: it starts at 48 and is 260 wide.
    const QSizeF pill = g.shapeSize(state);
    const double expanded = g.expandedWidth();
    const double pillLeft = (windowWidth - pill.width()) / 2;
    return {pillLeft + std::max((pill.width() - expanded) / 2, 0.0), 0, std::min(expanded, pill.width()),
            pill.height()};
}

} // namespace

NotchPlayerController::NotchPlayerController(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , fullScreen_(std::move(s_.fullScreen))
    , midnight_(std::make_unique<NewYearMidnightWatch>(s_.clock, s_.timeZone))
{
    connect(midnight_.get(), &NewYearMidnightWatch::crossed, this, &NotchPlayerController::midnightCrossed);
    const QPointer<NotchPlayerController> self(this);
    fullScreen_->isEnabled = [self] { return self ? self->hidesInFullScreen() : true; };
    fullScreen_->screen = [self]() -> std::optional<NotchScreen> {
        return self ? notchScreen(self->s_.screens()) : std::nullopt;
    };
    fullScreen_->bandFrame = [self]() -> std::optional<QRectF> {
        if (self && self->window_ && self->window_->isVisible()) {
            return self->window_->frame();
        }
        return std::nullopt;
    };
    fullScreen_->onChange = [self] {
        if (self) {
            self->applyFullScreen();
        }
    };
}

NotchPlayerController::~NotchPlayerController()
{
    // The watcher outlives nothing that calls back into a controller that goes.
    fullScreen_->stop();
    // The QPointer in the watcher's callbacks clears in QObject's own destructor, after this
    // class's members are gone, so it would still pass here. The empty callback keeps a late
    // change out of a half-destroyed controller.
    fullScreen_->onChange = [] {};
}

bool NotchPlayerController::available() const
{
    return s_.windows.available();
}

void NotchPlayerController::setVisible(bool visible)
{
    log(QStringLiteral("notch: setVisible(%1)").arg(printed(visible)));
    wantsVisible_ = visible;
    if (visible) {
        fullScreen_->start();
        if (fullScreen_->hidesNotch()) {
            hide();
        } else {
            show();
        }
    } else {
        fullScreen_->stop();
        hide();
    }
}

void NotchPlayerController::applyFullScreen()
{
    if (!wantsVisible_) {
        return;
    }
    // Hiding leaves wantsVisible_ and the running watcher alone; that is what lets a later change
    // come through here and show the notch again.
    if (fullScreen_->hidesNotch()) {
        if (!window_) {
            return;
        }
        log(QStringLiteral("notch: hidden for a full-screen app"));
        hide();
        return;
    }
    if (window_) {
        reposition(true);
    } else {
        log(QStringLiteral("notch: back after full screen"));
        show();
    }
}

void NotchPlayerController::refreshFullScreen()
{
    fullScreen_->refresh();
    applyFullScreen();
}

void NotchPlayerController::displayStateChanged()
{
    if (view_) {
        view_->setDisplayState(s_.displayState());
    }
}

void NotchPlayerController::screensChanged()
{
    if (window_) {
        reposition(true);
    }
}

bool NotchPlayerController::isNotchWindow(const QWindow* window) const
{
    return window_ && window && window_->owns(window);
}

bool NotchPlayerController::peekAllowed() const
{
    // No peeking while something full screen is on the notch's screen, even
    // where the notch shows over it.
    return peekOnTrackChange() && !(fullScreen_->isEnabled() && fullScreen_->kind() != NotchFullScreenWatcher::Kind::none);
}

NotchViewInputs NotchPlayerController::inputs(bool artwork, bool lyrics, const std::optional<QString>& line,
                                             const QString& identity, double laneWidth) const
{
    NotchViewInputs in;
    // No Linux screen has a camera housing.
    in.minWidth = 0;
    in.notchInset = 0;
    in.showArtwork = artwork;
    in.lyricLine = line;
    in.lyricIdentity = identity;
    in.showLyrics = lyrics;
    in.lyricContentWidth = laneWidth;
    in.peekOnTrackChange = peekAllowed();
    in.season = season();
    return in;
}

void NotchPlayerController::show()
{
    if (!available()) {
        log(QStringLiteral("notch: not available on this display"));
        return;
    }
    if (window_) {
        reposition(true);
        window_->orderFront();
        reposition(true);
        return;
    }
    view_ = s_.makeView();
    if (!view_) {
        return;
    }
    const QPointer<NotchPlayerController> self(this);
    view_->setOnStateChange([self](NotchState state) {
        if (self) {
            self->restage(state);
        }
    });
    // The view gets its values before the window exists, so the window is made over a filled
    // model. A state reported meanwhile is recorded by restage(), whose reposition() returns early
    // without a window.
    view_->setInputs(inputs(showArtwork(), showLyrics(), lyricLine(), lyricIdentity(), lyricContentWidth()));
    view_->setDisplayState(s_.displayState());
    window_ = s_.windows.make(view_->qmlModel(), QRectF(0, 0, 240, 32));
    if (!window_) {
        view_.reset();
        log(QStringLiteral("notch: the window could not be made"));
        return;
    }
    reposition(false);
    window_->orderFront();
    view_->shown();
    // syncSeasonalWindow() needs a visible notch window, so a placement has to follow
    // orderFront(). It is forced because the key may equal the one from the placement just before.
    reposition(true);
    log(QStringLiteral("notch: shown frame=%1 visible=%2").arg(printed(window_->frame()), printed(window_->isVisible())));
}

void NotchPlayerController::hide()
{
    shrink_.cancel();
    removeSeasonalWindow();
    // The window goes before the view it shows.
    window_.reset();
    view_.reset();
    currentState_ = NotchState::collapsed;
    // With the key gone, the unforced reposition() in the next show() cannot be skipped as
    // unchanged, even if the notch returns to the same screen and song.
    lastRepositionKey_.reset();
}

void NotchPlayerController::restage(NotchState state)
{
    const NotchState old = currentState_;
    currentState_ = state;
    // A newer state replaces a waiting shrink, so a pill reopened within the delay does not lose
    // its room.
    shrink_.cancel();
    // Lyric (1) to expanded (2) grows at once; expanded to collapsed (0) waits for shrinkDelay. An
    // equal state takes the first path too: the view repeats its state after a title change, when
    // the width may differ.
    if (state >= old) {
        reposition(false);
        return;
    }
    // The window keeps its size while the pill collapses inside it.
    const QPointer<NotchPlayerController> self(this);
    shrink_ = s_.clock.after(shrinkDelay, [self] {
        if (self) {
            self->reposition(false);
        }
    });
}

void NotchPlayerController::reposition(bool force)
{
    if (!window_ || !view_) {
        return;
    }
    const std::optional<NotchScreen> screen = notchScreen(s_.screens());
    if (!screen || screen->geometry.isEmpty()) {
        return;
    }
    // Read once here, so the key, the view's inputs and the geometry of this pass are built from
    // the same values.
    const bool artwork = showArtwork();
    const bool lyrics = showLyrics();
    const std::optional<QString> line = lyricLine();
    const QString identity = lyricIdentity();
    double laneWidth = lyricContentWidth();
    // A NaN does not equal itself: a key holding one would match no later key, and unforced calls
    // would place the window again without a change.
    if (!std::isfinite(laneWidth)) {
        laneWidth = 0;
    }
    const QString rawTitle = s_.displayState().track;
    const std::optional<SeasonalPolicy::Season> currentSeason = season();

    RepositionKey key;
    key.screenFrame = screen->geometry;
    key.visibleFrame = screen->availableGeometry;
    key.showArtwork = artwork;
    key.showLyrics = lyrics;
    key.hasLyric = line.has_value();
    key.lyricIdentity = identity;
    key.lyricContentWidth = laneWidth;
    key.title = s_.widths.cleanedTitle(rawTitle);
    key.state = currentState_;
    key.season = currentSeason;
    // An unforced call ends here when the key is unchanged. The lyric line counts by its presence
    // and identity, not its words, so new words need a new identity to get through.
    if (!force && lastRepositionKey_ == key) {
        return;
    }
    // Stored before setInputs(), which can make the view report a state and re-enter this method
    // through restage(). Stored later, this older key would overwrite the one of the inner pass.
    lastRepositionKey_ = key;

    view_->setInputs(inputs(artwork, lyrics, line, identity, laneWidth));

    const NotchGeometry g = s_.widths.geometry(0, 0, artwork, lyrics, line && currentState_ != NotchState::collapsed,
                                               laneWidth, rawTitle);
    const QSizeF raw = g.windowSize(currentState_);
    // Rounds up to an even width, so half of it is whole: 300.4 becomes 302, and on a 1920 point
    // screen starting at 0 the left edge lands on 809 rather than on a fraction.
    const double width = 2 * std::ceil(raw.width() / 2);
    const double height = std::ceil(raw.height());
    const QRect& frame = screen->geometry;
    const int panel = screen->topPanelHeight();
    const double gap = panel > 0 ? panel : hiddenPanelGap;
    const QRectF target(frame.x() + frame.width() / 2.0 - width / 2, frame.y() + gap, width, height);

    const QRectF before = window_->frame();
    const bool reduceMotion = s_.reduceMotion && s_.reduceMotion();
    const bool widthOnly = before.height() == height && before.width() != width;
    window_->setFrame(target, widthOnly && !reduceMotion);
    window_->setInputRegion(hitArea(g, currentState_, width));
    syncSeasonalWindow(currentSeason, frame, target.top(), g.shapeSize(currentState_), key.title);

    if (before != target) {
        log(QString::asprintf("notch: state=%d midX=%.1f width=%.1f", int(currentState_), target.center().x(),
                              target.width()));
        log(QStringLiteral("notch: reposition inset=0 screen=%1 size=(%2, %3) origin=(%4,%5)")
                .arg(printed(QRectF(frame)))
                .arg(width)
                .arg(height)
                .arg(target.x())
                .arg(target.y()));
    }
}

void NotchPlayerController::syncSeasonalWindow(std::optional<SeasonalPolicy::Season> season, const QRect& screen,
                                               double bandTop, const QSizeF& pill, const QString& title)
{
    if (!window_ || !window_->isVisible()) {
        removeSeasonalWindow();
        return;
    }
    const bool reduceMotion = s_.reduceMotion && s_.reduceMotion();
    const auto plan = SeasonalPolicy::plan(season, SeasonalPolicy::Surface::notch, reduceMotion);
    if (!plan) {
        removeSeasonalWindow();
        return;
    }
    // No Linux screen has a camera housing, and the notch window already
    // hangs below the top panel: nothing above the pill to keep clear of.
    const double notchInset = 0;
    const QRectF frame = NotchSeasonalPolicy::seasonalWindowFrame(QRectF(screen), bandTop, pill, notchInset);
    const NotchSeasonalHost::Inputs inputs{*plan, pill, notchInset, title};
    if (seasonalWindow_) {
        if (seasonalWindow_->frame() != frame) {
            seasonalWindow_->setFrame(frame, false);
        }
        seasonalHost_->setInputs(inputs);
        return;
    }
    // Both stay local until the window is made, so a failure leaves the members empty and the next
    // placement tries again. The branch above relies on this: a seasonal window implies a host.
    auto host = std::make_unique<NotchSeasonalHost>(s_.clock, inputs);
    auto window = s_.windows.makeSeasonal(host.get(), frame);
    if (!window) {
        return;
    }
    seasonalHost_ = std::move(host);
    seasonalWindow_ = std::move(window);
    seasonalWindow_->setFrame(frame, false);
    // Click-through: the pointer reaches whatever lies below.
    seasonalWindow_->setInputRegion(QRectF());
    seasonalWindow_->orderFront();
    // Raising the seasonal window put it in front; raising the pill's window again brings the pill
    // back above it.
    window_->orderFront();
    midnight_->setActive(true);
    log(QStringLiteral("notch: seasonal touches on (%1)").arg(SeasonalPolicy::toString(plan->season)));
}

void NotchPlayerController::removeSeasonalWindow()
{
    midnight_->setActive(false);
    seasonalWindow_.reset();
    seasonalHost_.reset();
}

void NotchPlayerController::midnightCrossed()
{
    if (seasonalHost_) {
        seasonalHost_->bumpMidnightTick();
        log(QStringLiteral("notch: Happy New Year (midnight burst)"));
    }
}

void NotchPlayerController::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message);
    }
}

} // namespace larkspin
