/*
 * Decides when the pill collapses, shows a lyric or expands, and gives QML the values to draw it.
 * Inputs and player state come from the controller, hover and presses from the pill, and travel
 * from the gesture service. Visible changes run inside update(), which recomputes the cached
 * geometry and picks the width's animation. Whatever may move the state ends in commit(), which
 * derives it from hover, peek and the lyric line and reports it before switching, so the window is
 * placed first. The cover's tint arrives later, from a coroutine checked against a key.
 */
#include "ui/notch/NotchPlayerViewModel.h"

#include "core/Normalizer.h"
#include "library/HeartBridge.h"
#include "library/YouTubeAddress.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/chrome/VolumeHudPolicy.h"
#include "ui/notch/NotchLevelBarsPolicy.h"
#include "ui/seasonal/SeasonalPalette.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin {

namespace {

// Spaces and tabs only: a title of line breaks is still a title.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// A tint key of separators and spaces names no artwork.
bool namesNoArtwork(const QString& key)
{
    // Three empty parts give a key of two bars, which passes; so does an empty key.
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c == QLatin1Char('|') || c == QLatin1Char(' '); });
}

} // namespace

NotchPlayerViewModel::NotchPlayerViewModel(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , motion_(services_.motion ? *services_.motion : Motion::shared())
    , groups_(*this, {QMetaMethod::fromSignal(&NotchPlayerViewModel::pillChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::songChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::lyricChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::tintChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::gesturesChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::ticksChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::pressChanged),
                      QMetaMethod::fromSignal(&NotchPlayerViewModel::motionChanged)})
    , reduceMotion_(motion_.reduceMotion())
{
    connect(&motion_, &Motion::reduceMotionChanged, this, [this] {
        update(motionGroup | gesturesGroup | pillGroup, [this] { reduceMotion_ = motion_.reduceMotion(); });
    });
    if (TrackpadGestureService* gestures = services_.gestures) {
        readGestures();
        for (auto signal : {&TrackpadGestureService::liveTravelChanged, &TrackpadGestureService::isTrackingChanged,
                            &TrackpadGestureService::volumeLevelChanged, &TrackpadGestureService::chargeChanged,
                            &TrackpadGestureService::armedChanged}) {
            connect(gestures, signal, this, [this] { update(gesturesGroup, [this] { readGestures(); }); });
        }
        connect(gestures, &TrackpadGestureService::commitCountChanged, this, [this, gestures] {
            update(gesturesGroup | ticksGroup, [this, gestures] {
                readGestures();
                // Counters rather than flags: two swipes the same way are two changes a binding
                // can see.
                if (gestures->lastDirection() == TrackpadGestureService::Direction::previous) {
                    ++swipePrevTick_;
                } else {
                    ++swipeNextTick_;
                }
            });
        });
    }
}

NotchPlayerViewModel::~NotchPlayerViewModel() = default;

// Measures the geometry before and after the change and chooses the width's animation from the
// difference. A state change comes first, then the title's width, then the lane: a new title that
// also widens the lane takes TitleEase. When none of them differs the last choice stands. The pill
// group is added to every call, since a change in another group can resize the pill.
template <typename Change>
void NotchPlayerViewModel::update(unsigned groups, Change&& change)
{
    const NotchGeometry before = geometry();
    const NotchState stateBefore = state_;
    groups_.change(groups | pillGroup, [&] {
        change();
        geometry_.reset();
        const NotchGeometry after = geometry();
        if (state_ != stateBefore) {
            widthAnimation_ = stateAnimation_;
        } else if (after.clampedTitleWidth() != before.clampedTitleWidth()) {
            widthAnimation_ = reduceMotion_ ? None : TitleEase;
        } else if (after.lane() != before.lane()) {
            widthAnimation_ = reduceMotion_ ? Reduced : Snap;
        }
    });
}

void NotchPlayerViewModel::setInputs(const NotchViewInputs& inputs)
{
    if (inputs == inputs_) {
        return;
    }
    const NotchViewInputs old = inputs_;
    // The inputs size the pill (and the season tints the bars); the lyric
    // line reaches the rest by a commit.
    update(pillGroup | tintGroup, [&] { inputs_ = inputs; });
    if (old.lyricLine != inputs.lyricLine || old.lyricIdentity != inputs.lyricIdentity) {
        commit();
    }
}

QColor NotchPlayerViewModel::barsTint() const
{
    // Gold replaces the cover's tint without touching it, so the bars return to coverTint_ when
    // the season ends.
    return inputs_.season == SeasonalPolicy::Season::newYear ? SeasonalPalette::gold() : coverTint_;
}

QString NotchPlayerViewModel::season() const
{
    return inputs_.season ? SeasonalPolicy::toString(*inputs_.season) : QString();
}

void NotchPlayerViewModel::setDisplayState(const PlayerState& state)
{
    if (state == display_) {
        return;
    }
    const PlayerState old = display_;
    update(songGroup, [&] { display_ = state; });
    // Comes after the update, because trackChanged() leads to hasTrack() and playing(), which read
    // the new display_.
    if (old.track != state.track) {
        trackChanged(old.track, state.track);
    }
    if (old.artPath != state.artPath || old.artURL != state.artURL || old.refreshURL != state.refreshURL) {
        refreshCoverTint();
    }
}

void NotchPlayerViewModel::setOnStateChange(std::function<void(NotchState)> onStateChange)
{
    onStateChange_ = std::move(onStateChange);
}

void NotchPlayerViewModel::shown()
{
    // Copies the line even when there is none, unlike commit(), so words kept from an earlier line
    // are dropped.
    update(lyricGroup, [this] {
        shownLine_ = inputs_.lyricLine;
        shownIdentity_ = inputs_.lyricIdentity;
    });
    commit();
    refreshCoverTint();
}

NotchState NotchPlayerViewModel::targetState(const std::optional<QString>& line) const
{
    // Hover without a track does not expand: with a lyric line the result is lyric, without one
    // collapsed. A line that is present but empty still counts as a line.
    if (hasTrack() && (hoverActive_ || peekActive_)) {
        return NotchState::expanded;
    }
    return line ? NotchState::lyric : NotchState::collapsed;
}

void NotchPlayerViewModel::commit()
{
    // The controller answers a state change by placing the window, which
    // hands the pill new inputs: their commit waits for this one to finish.
    if (committing_) {
        recommit_ = true;
        return;
    }
    committing_ = true;
    // Derived once, before the callback. If the callback brings a new line, this commit still
    // finishes with this target and recommit_ starts another for the new one.
    const NotchState target = targetState(inputs_.lyricLine);
    // The window must be large enough before the pill grows into it.
    if (target != state_) {
        log(QStringLiteral("notch: %1 -> %2").arg(QLatin1String(notchStateName(state_)),
                                                  QLatin1String(notchStateName(target))));
        if (onStateChange_) {
            onStateChange_(target);
        }
    }
    update(lyricGroup, [&] {
        if (reduceMotion_) {
            stateAnimation_ = Reduced;
        } else if (target == state_) {
            stateAnimation_ = Snap;
        } else {
            // A larger state reveals and a smaller one settles: lyric to expanded takes Reveal,
            // expanded to collapsed takes Settle.
            stateAnimation_ = target > state_ ? Reveal : Settle;
        }
        // Without a line the last one stays, so a closing band fades out
        // with its words in place.
        if (inputs_.lyricLine) {
            shownLine_ = inputs_.lyricLine;
            shownIdentity_ = inputs_.lyricIdentity;
        }
        state_ = target;
    });
    committing_ = false;
    // Comes after committing_ is cleared, so that the next commit() runs in full instead of
    // queuing itself. One flag covers several nested requests, since the next round reads the
    // latest inputs.
    if (std::exchange(recommit_, false)) {
        commit();
    }
}

void NotchPlayerViewModel::setHoverActive(bool active)
{
    if (active == hoverActive_) {
        return;
    }
    hoverActive_ = active;
    if (active && peekActive_) {
        // From here the pill stays open exactly as long as the pointer does.
        peekTimer_.cancel();
        peekActive_ = false;
    }
    commit();
}

void NotchPlayerViewModel::scheduleHover(bool entering)
{
    // One timer serves both directions, so the last event wins: a pointer that crosses the pill
    // and leaves before hoverInDelay ends cancels the opening, and the later setHoverActive(false)
    // finds nothing to change.
    hoverTimer_.cancel();
    hoverTimer_ = services_.clock.after(entering ? hoverInDelay : hoverOutDelay,
                                        [this, entering] { setHoverActive(entering); });
}

void NotchPlayerViewModel::hoverEntered() { scheduleHover(true); }

void NotchPlayerViewModel::hoverExited() { scheduleHover(false); }

void NotchPlayerViewModel::trackChanged(const QString& oldTrack, const QString& newTrack)
{
    // A peek needs a title on both sides: the first song after an empty display does not open the
    // pill, nor does a title that goes away.
    const bool bothTitled = !trimSpacesAndTabs(oldTrack).isEmpty() && !trimSpacesAndTabs(newTrack).isEmpty();
    if (bothTitled && inputs_.peekOnTrackChange && !hoverActive_ && !reduceMotion_ && playing()) {
        // A second change during a peek starts the full peekDuration over, instead of closing on
        // the first song's timer.
        peekTimer_.cancel();
        peekActive_ = true;
        peekTimer_ = services_.clock.after(peekDuration, [this] { endPeek(); });
    }
    // commit() itself reports a state that differs, so the old one is kept to avoid a second
    // report.
    const NotchState before = state_;
    commit();
    // The window is placed again for the new title even when the state stays.
    if (state_ == before && onStateChange_) {
        onStateChange_(state_);
    }
}

void NotchPlayerViewModel::endPeek()
{
    peekActive_ = false;
    commit();
}

void NotchPlayerViewModel::refreshCoverTint()
{
    QString thumb;
    if (const std::optional<QString> id = Normalizer::extractVideoID(display_.url); id && !id->isEmpty()) {
        thumb = YouTubeAddress::thumbnailURL(*id);
    }
    const QString art = display_.artURL.isEmpty() ? thumb : display_.artURL;
    const QString key = display_.refreshURL + QLatin1Char('|') + display_.artPath + QLatin1Char('|') + art;
    if (namesNoArtwork(key)) {
        tintTask_.cancel();
        // Clearing the key rejects an answer still on its way and lets the same cover be resolved
        // afresh when it returns.
        coverTintKey_.clear();
        setTint(Qt::white);
        return;
    }
    if (key == coverTintKey_) {
        return;
    }
    // Stored before the work starts, so repeated calls for the same cover neither restart a
    // running request nor repeat a finished one.
    coverTintKey_ = key;
    if (!services_.resolveTint) {
        setTint(Qt::white);
        return;
    }
    tintTask_.replace([this, key, artPath = display_.artPath, art](std::stop_token stop) {
        return resolveTint(key, artPath, art, stop);
    });
}

// The strings are taken by value because the coroutine is suspended at co_await and may resume
// after the caller's own copies are gone. Until it resumes the previous tint stays.
QCoro::Task<> NotchPlayerViewModel::resolveTint(QString key, QString artPath, QString artURL, std::stop_token stop)
{
    const std::optional<QColor> color = co_await services_.resolveTint(key, artPath, artURL);
    if (stop.stop_requested() || key != coverTintKey_) {
        co_return; // an answer for a cover no longer shown
    }
    // No colour, or an invalid one, becomes white. The key stays, so this cover is not asked for
    // again until the key has changed.
    setTint(color && color->isValid() ? *color : QColor(Qt::white));
}

void NotchPlayerViewModel::setTint(const QColor& tint)
{
    update(tintGroup, [&] { coverTint_ = tint; });
}

// Keeps one result until update() resets it. A change to inputs_, display_, shownLine_ or state_
// made outside update() would leave the old sizes in place.
NotchGeometry NotchPlayerViewModel::geometry() const
{
    if (!geometry_) {
        geometry_ = computeGeometry();
    }
    return *geometry_;
}

NotchGeometry NotchPlayerViewModel::computeGeometry() const
{
    return services_.textWidths.geometry(inputs_.minWidth, inputs_.notchInset, inputs_.showArtwork,
                                         inputs_.showLyrics, ribbonShowing(), inputs_.lyricContentWidth,
                                         display_.track);
}

// Goes by the shown line, not the input: when a line ends while hover keeps the pill expanded, the
// last words keep their ribbon.
bool NotchPlayerViewModel::ribbonShowing() const { return shownLine_.has_value() && state_ != NotchState::collapsed; }

double NotchPlayerViewModel::pillWidth() const { return geometry().shapeSize(state_).width(); }

double NotchPlayerViewModel::pillHeight() const { return geometry().shapeSize(state_).height(); }

double NotchPlayerViewModel::lane() const { return geometry().lane(); }

double NotchPlayerViewModel::lyricTextWidth() const { return geometry().lyricTextWidth(); }

double NotchPlayerViewModel::expandedWidth() const { return geometry().expandedWidth(); }

double NotchPlayerViewModel::titleColumnWidth() const { return geometry().titleColumnWidth(); }

double NotchPlayerViewModel::cornerRadius() const { return geometry().cornerRadius(state_); }

double NotchPlayerViewModel::topRadius() const { return geometry().topRadius(state_); }

// The controller's hit area without the offset inside the window: a 300 point pill whose expanded
// width is 260 gives an area from 20 to 280. Both have to change together, or the pill and its
// window answer the pointer in different places.
QRectF NotchPlayerViewModel::hitArea() const
{
    const NotchGeometry g = geometry();
    const QSizeF pill = g.shapeSize(state_);
    const double expanded = g.expandedWidth();
    return {std::max((pill.width() - expanded) / 2, 0.0), 0, std::min(expanded, pill.width()), pill.height()};
}

// Uses the cleaned title, so a raw title that cleans to nothing counts as no track and keeps hover
// from expanding the pill.
bool NotchPlayerViewModel::hasTrack() const { return !cleanedTitle().isEmpty(); }

QString NotchPlayerViewModel::cleanedTitle() const { return services_.textWidths.cleanedTitle(display_.track); }

QString NotchPlayerViewModel::displayTitle() const { return geometry().displayTitle(); }

double NotchPlayerViewModel::titleWidth() const { return geometry().clampedTitleWidth(); }

bool NotchPlayerViewModel::playing() const { return display_.state == QLatin1String("playing"); }

QString NotchPlayerViewModel::playPauseTitle() const
{
    return playing() ? QStringLiteral("Pause") : QStringLiteral("Play");
}

QString NotchPlayerViewModel::playPauseSymbol() const
{
    return playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

double NotchPlayerViewModel::swipeLean() const
{
    // A travel of 10 leans 4.5; 40 would give 18 and is held at 8.
    return reduceMotion_ ? 0 : std::clamp(gestureReading_.liveTravel * 0.45, -8.0, 8.0);
}

double NotchPlayerViewModel::volumeLevel() const { return VolumeHudPolicy::fillFraction(gestureReading_.volumeLevel); }

QString NotchPlayerViewModel::volumeSymbol() const { return VolumeHudPolicy::glyph(gestureReading_.volumeLevel); }

QObject* NotchPlayerViewModel::heartObject() const { return services_.heart; }

// Needs a gesture service: it is dereferenced unchecked, and the calls sit in the constructor's
// branch that has one.
void NotchPlayerViewModel::readGestures()
{
    const TrackpadGestureService& g = *services_.gestures;
    // A travel that is not a number leans nowhere.
    gestureReading_.liveTravel = std::isfinite(g.liveTravel()) ? g.liveTravel() : 0;
    gestureReading_.tracking = g.isTracking();
    // A level that is not to be shown is stored as none, so volumeLevel() and volumeSymbol() work
    // from the same answer.
    gestureReading_.volumeLevel = VolumeHudPolicy::isVisible(g.volumeLevel()) ? g.volumeLevel() : std::nullopt;
    gestureReading_.charge = g.charge();
    gestureReading_.armed = g.armed();
    gestureReading_.commitCount = g.commitCount();
    gestureReading_.lastWasPrevious = g.lastWasPrevious();
}

void NotchPlayerViewModel::pressDown()
{
    update(pressGroup, [this] { bandPressed_ = true; });
}

void NotchPlayerViewModel::pressUp()
{
    update(pressGroup, [this] { bandPressed_ = false; });
}

void NotchPlayerViewModel::openPlayer()
{
    if (services_.openPlayer) {
        services_.openPlayer();
    }
}

QList<StatusItem::MenuEntry> NotchPlayerViewModel::contextMenu()
{
    // The entries hold a guarded pointer, since one may be chosen after the notch was hidden and
    // this model is gone; it then does nothing.
    const QPointer<NotchPlayerViewModel> self(this);
    const auto run = [self](void (NotchPlayerViewModel::*action)()) {
        return [self, action] {
            if (self) {
                (self->*action)();
            }
        };
    };
    return {
        {playPauseTitle(), {}, {}, false, run(&NotchPlayerViewModel::togglePlayback)},
        {QStringLiteral("Previous"), {}, {}, false, run(&NotchPlayerViewModel::previousTrack)},
        {QStringLiteral("Next"), {}, {}, false, run(&NotchPlayerViewModel::nextTrack)},
        {{}, {}, {}, true, {}},
        {QStringLiteral("Open Player"), {}, {}, false, run(&NotchPlayerViewModel::openPlayer)},
        {QStringLiteral("Settings\u2026"), {}, {}, false, run(&NotchPlayerViewModel::openSettings)},
    };
}

void NotchPlayerViewModel::openContextMenu(QPointF at)
{
    if (services_.popUpMenu) {
        services_.popUpMenu(at.toPoint(), contextMenu());
    }
}

void NotchPlayerViewModel::openSettings()
{
    if (services_.openSettings) {
        services_.openSettings();
    }
}

void NotchPlayerViewModel::togglePlayback()
{
    if (services_.send) {
        services_.send(PlayerAction::toggle);
    }
}

void NotchPlayerViewModel::previousTrack()
{
    if (services_.send) {
        services_.send(PlayerAction::prev);
    }
}

void NotchPlayerViewModel::nextTrack()
{
    if (services_.send) {
        services_.send(PlayerAction::next);
    }
}

void NotchPlayerViewModel::toggleFavourite()
{
    if (services_.heart && services_.heart->canFavorite()) {
        services_.heart->toggle();
    }
}

QRectF NotchPlayerViewModel::levelBar(int index, double width, double height, bool active, bool reduceMotion,
                                      double seconds) const
{
    return NotchLevelBarsPolicy::bar(index, width, height, active, reduceMotion, seconds);
}

double NotchPlayerViewModel::levelBarAlpha(bool active) const { return NotchLevelBarsPolicy::alpha(active); }

// Has to list the same values as animationCurve(). None reaches the default, where 0 makes the
// change immediate.
int NotchPlayerViewModel::animationDuration(int animation) const
{
    switch (animation) {
    case Snap:
        return motion_.snapDuration();
    case Reveal:
        return motion_.revealDuration();
    case Settle:
        return motion_.settleDuration();
    case Reduced:
        return reducedMs;
    case TitleEase:
        return titleEaseMs;
    default:
        return 0;
    }
}

QEasingCurve NotchPlayerViewModel::animationCurve(int animation) const
{
    switch (animation) {
    case Snap:
        return motion_.snap();
    case Reveal:
        return motion_.reveal();
    case Settle:
        return motion_.settle();
    case Reduced:
        return Motion::easeInOut();
    case TitleEase: {
        // The curve runs from (0, 0) to (1, 1), as an easing curve has to. Its first control point
        // is already at 0.9 after a fifth of the time, so the title's width changes fast at first
        // and then eases out.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
        return curve;
    }
    default:
        return QEasingCurve(QEasingCurve::Linear);
    }
}

void NotchPlayerViewModel::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("notch"));
    }
}

} // namespace larkspin
