/*
 * Turns trackpad scroll events into track swipes and a volume slide. The event filter feeds
 * observe(), which sends each phase of a gesture to its handler; movement is summed until one axis
 * clearly leads. A vertical slide changes the volume while the fingers move, whereas a horizontal
 * swipe only arms and takes effect at the end. reset() clears the gesture's state at every start
 * and finish, but leaves the volume read-out and the times of the last swipe and volume send,
 * which outlive a gesture.
 */
#include "ui/chrome/TrackpadGestureService.h"

#include "ui/chrome/TrackpadScrollFilter.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// Whether `interval` has passed since `last`. A wall clock set back counts
// as time passed rather than locking the gesture out until it catches up.
bool hasPassed(std::optional<std::int64_t> last, std::int64_t now, Clock::Duration interval)
{
    if (!last)
        return true;
    const std::int64_t elapsed = now - *last;
    return elapsed < 0 || elapsed >= interval.count();
}

QString whole(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value)));
}

} // namespace

TrackpadGestureService::TrackpadGestureService(Clock& clock, Callbacks callbacks, Haptics haptics, LogFunction log,
                                               QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , callbacks_(std::move(callbacks))
    , haptics_(std::move(haptics))
    , log_(std::move(log))
{
}

TrackpadGestureService::~TrackpadGestureService() = default;

// No window counts as a gesture window here, so observe() returns before any gesture can begin.
std::unique_ptr<TrackpadGestureService> TrackpadGestureService::inert(Clock& clock, QObject* parent)
{
    return std::make_unique<TrackpadGestureService>(clock,
                                                    Callbacks{
                                                        .isGestureWindow = [](QWindow*) { return false; },
                                                        .isEnabled = [] { return false; },
                                                        .onNext = [] {},
                                                        .onPrevious = [] {},
                                                        .volumeBase = [](QWindow*) { return std::optional<double>(); },
                                                        .onVolumeChange = [](double) {},
                                                    },
                                                    Haptics{}, LogFunction{}, parent);
}

// A second call does nothing. Without an application object nothing is installed, and start() can
// be called again later.
void TrackpadGestureService::start()
{
    if (filter_ || !QCoreApplication::instance())
        return;
    filter_ = std::make_unique<TrackpadScrollFilter>(clock_, [self = QPointer<TrackpadGestureService>(this)](
                                                                 const GestureScrollEvent& event) {
        if (self)
            self->observe(event);
    });
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

void TrackpadGestureService::observe(const GestureScrollEvent& event)
{
    // This check precedes the phase and momentum checks, so any event outside a gesture window
    // drops a gesture in progress without firing it.
    if (!event.window || !callbacks_.isGestureWindow || !callbacks_.isGestureWindow(event.window)) {
        if (tracking_) {
            reset();
            lingerIfShowing();
        }
        return;
    }
    if (!event.precise || event.momentum)
        return;
    switch (event.phase) {
    case GestureScrollEvent::Phase::began:
        began(event.window);
        break;
    case GestureScrollEvent::Phase::changed:
        changed(event.dx, event.dy);
        break;
    case GestureScrollEvent::Phase::ended:
        ended();
        break;
    case GestureScrollEvent::Phase::cancelled:
        cancelled();
        break;
    case GestureScrollEvent::Phase::none:
        break;
    }
}

void TrackpadGestureService::began(QWindow* window)
{
    reset();
    tracking_ = true;
    setTracking(true);
    volumeLinger_.cancel();
    // The volume the slide is measured from is read once, at the start. Without it the gesture
    // can't become a volume slide.
    volumeStart_ = enabled() && callbacks_.volumeBase ? callbacks_.volumeBase(window) : std::nullopt;
}

void TrackpadGestureService::changed(double dx, double dy)
{
    // A non-number would poison every sum after it.
    if (!tracking_ || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    accumulatedX_ += dx;
    accumulatedY_ += dy;
    decideAxisIfNeeded();
    if (axis_ == Axis::vertical) {
        slideVolume(false);
        return;
    }
    setLiveTravel(std::clamp(accumulatedX_ * travelFactor, -travelLimit, travelLimit));
    // Runs from -1 to 1 and reaches the end at the commit distance; half that distance to the left
    // gives -0.5.
    setCharge(std::clamp(accumulatedX_ / commitDistance, -1.0, 1.0));
    const double x = std::abs(accumulatedX_);
    // Arming can be undone: moving back under the distance, or too far vertically, disarms the
    // swipe before release. fireIfSwipe() applies the same tests at the end.
    if (enabled() && x > commitDistance && x > std::abs(accumulatedY_) * dominanceRatio) {
        if (!armedInternal_) {
            armedInternal_ = true;
            setArmed(true);
            haptics_.play(HapticPattern::levelChange);
        }
    } else if (armedInternal_) {
        armedInternal_ = false;
        setArmed(false);
    }
}

void TrackpadGestureService::ended()
{
    if (!tracking_)
        return;
    // Copied first because reset() below zeroes the sums.
    const double dx = accumulatedX_;
    const double dy = accumulatedY_;
    const Axis axis = axis_;
    if (axis == Axis::vertical) {
        slideVolume(true);
        if (log_) {
            const long long percent = volumeLevel_ ? std::llround(*volumeLevel_ * 100) : 0;
            log_(QStringLiteral("trackpad swipe: volume %1% dy=%2").arg(percent).arg(whole(dy)),
                 QStringLiteral("gesture"));
        }
    }
    // Must be read before reset() clears the armed flag. It keeps fireIfSwipe() from playing a
    // second haptic for a swipe already felt when it armed.
    firedArmedHaptic_ = armedInternal_;
    reset();
    if (axis != Axis::vertical)
        fireIfSwipe(dx, dy);
    firedArmedHaptic_ = false;
    lingerIfShowing();
}

// Unlike ended(), this fires no swipe and clears the volume read-out at once.
void TrackpadGestureService::cancelled()
{
    reset();
    setVolumeLevel(std::nullopt);
}

void TrackpadGestureService::reset()
{
    accumulatedX_ = 0;
    accumulatedY_ = 0;
    tracking_ = false;
    armedInternal_ = false;
    axis_ = Axis::undecided;
    volumeStart_.reset();
    volumeSent_.reset();
    volumeEdgeHapticGiven_ = false;
    setArmed(false);
    setTracking(false);
    setLiveTravel(0);
    setCharge(0);
}

// Once chosen, the axis holds until reset(). If neither direction leads clearly, or a vertical one
// has no starting volume, it stays undecided and the next movement tries again.
void TrackpadGestureService::decideAxisIfNeeded()
{
    if (axis_ != Axis::undecided)
        return;
    const double x = std::abs(accumulatedX_);
    const double y = std::abs(accumulatedY_);
    if (std::max(x, y) <= axisDecisionDistance)
        return;
    if (x > y * dominanceRatio) {
        axis_ = Axis::horizontal;
    } else if (y > x * dominanceRatio && volumeStart_) {
        axis_ = Axis::vertical;
        volumeEdgeHapticGiven_ = false;
        haptics_.play(HapticPattern::levelChange);
    }
}

void TrackpadGestureService::slideVolume(bool final)
{
    if (!volumeStart_)
        return;
    // A positive vertical sum lowers the volume: from 0.5, a quarter of slideSpan gives 0.25.
    const double level = std::clamp(*volumeStart_ - accumulatedY_ / slideSpan, 0.0, 1.0);
    setVolumeLevel(level);
    if (level <= 0 || level >= 1) {
        // One haptic per arrival at either end; moving off the end allows the next.
        if (!volumeEdgeHapticGiven_) {
            volumeEdgeHapticGiven_ = true;
            haptics_.play(HapticPattern::alignment);
        }
    } else {
        volumeEdgeHapticGiven_ = false;
    }
    const std::int64_t now = clock_.nowMs();
    // The last send of a slide skips the wait so the final level isn't held back, but a change
    // smaller than sendStep is still not sent.
    if (!final && !hasPassed(lastVolumeSend_, now, sendInterval))
        return;
    if (volumeSent_ && std::abs(*volumeSent_ - level) < sendStep)
        return;
    lastVolumeSend_ = now;
    volumeSent_ = level;
    if (callbacks_.onVolumeChange)
        callbacks_.onVolumeChange(level);
}

void TrackpadGestureService::scheduleVolumeLinger()
{
    volumeLinger_ = clock_.after(linger, [this] {
        // A new gesture may be under way when the delay runs out; its read-out is left alone.
        if (!tracking_)
            setVolumeLevel(std::nullopt);
    });
}

void TrackpadGestureService::lingerIfShowing()
{
    // Not only after a slide: a gesture begun within the last slide's linger
    // cancelled its clearing, and without a new one the read-out would stay.
    if (volumeLevel_)
        scheduleVolumeLinger();
}

void TrackpadGestureService::fireIfSwipe(double dx, double dy)
{
    const double x = std::abs(dx);
    if (!enabled() || x <= commitDistance || x <= std::abs(dy) * dominanceRatio)
        return;
    const std::int64_t now = clock_.nowMs();
    // lastFire_ survives reset(), so the spacing holds between separate gestures.
    if (!hasPassed(lastFire_, now, swipeSpacing))
        return;
    lastFire_ = now;
    if (!firedArmedHaptic_)
        haptics_.play(HapticPattern::generic);
    const bool next = dx > 0;
    if (log_) {
        log_(QStringLiteral("trackpad swipe: %1 dx=%2 dy=%3")
                 .arg(next ? QStringLiteral("next") : QStringLiteral("previous"), whole(dx), whole(dy)),
             QStringLiteral("gesture"));
    }
    // Set before the signal, so a listener on commitCountChanged reads this swipe's direction.
    lastDirection_ = next ? Direction::next : Direction::previous;
    ++commitCount_;
    emit commitCountChanged();
    const auto& action = next ? callbacks_.onNext : callbacks_.onPrevious;
    if (action)
        action();
}

bool TrackpadGestureService::enabled() const
{
    return callbacks_.isEnabled && callbacks_.isEnabled();
}

// Like the setters below, stores the value before signalling and stays silent when nothing
// changed.
void TrackpadGestureService::setVolumeLevel(std::optional<double> level)
{
    if (volumeLevel_ == level)
        return;
    volumeLevel_ = level;
    emit volumeLevelChanged();
}

void TrackpadGestureService::setArmed(bool value)
{
    if (armed_ == value)
        return;
    armed_ = value;
    emit armedChanged();
}

void TrackpadGestureService::setTracking(bool value)
{
    if (isTracking_ == value)
        return;
    isTracking_ = value;
    emit isTrackingChanged();
}

void TrackpadGestureService::setLiveTravel(double value)
{
    if (liveTravel_ == value)
        return;
    liveTravel_ = value;
    emit liveTravelChanged();
}

void TrackpadGestureService::setCharge(double value)
{
    if (charge_ == value)
        return;
    charge_ = value;
    emit chargeChanged();
}

} // namespace larkspin
