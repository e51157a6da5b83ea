/*
 * Turns a marquee line's settings and surroundings into a layout and the numbers of a loop or
 * bounce; it moves nothing itself. Setters gather values in pending_, and apply() compares them
 * with applied_ to decide whether to measure, lay out or restart. Size, reduced motion and window
 * visibility have setters of their own, which only record and announce until a configuration has
 * been applied. Each stage reads what the one before it stored, so measuring comes before layout
 * and layout before the motion.
 */
#include "ui/chrome/MarqueeController.h"

#include "ui/chrome/MarqueeFont.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// Seconds to whole milliseconds for a Qt Quick animation; anything that is
// not a finite positive time is no time at all, and a day is the ceiling.
int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // 0.55 seconds gives 550. The ceiling of 86,400,000 ms fits an int, and a time under half a
    // millisecond rounds to 0, which callers must expect.
    return int(std::lround(std::min(seconds, 86400.0) * 1000));
}

} // namespace

MarqueeController::MarqueeController(QObject* parent)
    : QObject(parent)
{
}

MarqueeController::~MarqueeController() = default;

void MarqueeController::classBegin()
{
    // From here until componentComplete() changes only collect in pending_, so an object with many
    // bindings is laid out once instead of once for each property.
    complete_ = false;
}

void MarqueeController::componentComplete()
{
    complete_ = true;
    apply(pending_);
}

template <typename T>
void MarqueeController::change(T MarqueeConfiguration::*field, const T& value)
{
    // An equal value is dropped only after a first apply; until then even a default set again goes
    // through. A NaN never equals itself, so setting it again always counts as a change.
    if (pending_.*field == value && applied_)
        return;
    pending_.*field = value;
    emit configurationChanged();
    if (complete_)
        apply(pending_);
}

void MarqueeController::setText(const QString& value) { change(&MarqueeConfiguration::text, value); }
void MarqueeController::setFont(const QFont& value) { change(&MarqueeConfiguration::font, value); }
void MarqueeController::setColor(const QColor& value) { change(&MarqueeConfiguration::color, value); }
void MarqueeController::setSpeed(double value) { change(&MarqueeConfiguration::speed, value); }
void MarqueeController::setSpacing(double value) { change(&MarqueeConfiguration::spacing, value); }
void MarqueeController::setGapFollowsWidth(bool value) { change(&MarqueeConfiguration::gapFollowsWidth, value); }
void MarqueeController::setStartDelay(double value) { change(&MarqueeConfiguration::startDelay, value); }
void MarqueeController::setAnimated(bool value) { change(&MarqueeConfiguration::animated, value); }
void MarqueeController::setEdgeFade(double value) { change(&MarqueeConfiguration::edgeFade, value); }
void MarqueeController::setStaticTrailingFadeFraction(double value) { change(&MarqueeConfiguration::staticTrailingFadeFraction, value); }
void MarqueeController::setBounces(bool value) { change(&MarqueeConfiguration::bounces, value); }
void MarqueeController::setEndHold(double value) { change(&MarqueeConfiguration::endHold, value); }

void MarqueeController::apply(const MarqueeConfiguration& configuration)
{
    const auto plan = MarqueePolicy::planApply(applied_ ? &*applied_ : nullptr, configuration);
    if (plan.nothing())
        return;
    // Stored before the steps below, because measure(), layoutLayers() and restart() all read
    // applied_.
    applied_ = configuration;
    // Keeps the setters' copy in step when the caller brings its own configuration. Otherwise the
    // next single change would bring the old values of the other fields back.
    if (&configuration != &pending_)
        pending_ = configuration;
    // Repainting is the Text items' business: they follow text, font and
    // colour by binding, and only when those change.
    if (plan.remeasure)
        measure();
    // restart() lays out by itself, hence the else. Both branches need the text width measured
    // above.
    if (plan.restart)
        restart();
    else if (plan.relayout)
        layoutLayers();
}

void MarqueeController::setWidth(double value)
{
    if (width_ == value)
        return;
    width_ = value;
    emit surroundingsChanged();
    if (!applied_)
        return;
    // Compared with the width at the last restart, not at the last resize, so a slow drag in small
    // steps is judged by its sum.
    if (MarqueePolicy::widthChangeRestarts(width_, laidOutWidth_))
        restart();
    else
        layoutLayers();
}

void MarqueeController::setHeight(double value)
{
    if (height_ == value)
        return;
    height_ = value;
    emit surroundingsChanged();
    // A new height leaves the motion alone: generation_ stays and a running scroll goes on.
    if (applied_)
        layoutLayers();
}

void MarqueeController::setReduceMotion(bool value)
{
    if (reduceMotion_ == value)
        return;
    reduceMotion_ = value;
    emit surroundingsChanged();
    if (applied_)
        restart();
}

void MarqueeController::setWindowVisible(bool value)
{
    if (windowVisible_ == value)
        return;
    windowVisible_ = value;
    emit surroundingsChanged();
    if (applied_)
        restart();
}

void MarqueeController::measure()
{
    const auto metrics = measureMarqueeText(applied_->text, applied_->font);
    if (metrics.textWidth == textWidth_ && metrics.lineHeight == lineHeight_)
        return;
    textWidth_ = metrics.textWidth;
    lineHeight_ = metrics.lineHeight;
    emit measured();
}

void MarqueeController::layoutLayers()
{
    if (!applied_)
        return;
    const auto& c = *applied_;
    MarqueePolicy::LayoutInputs in;
    in.width = width_;
    in.height = height_;
    in.textWidth = textWidth_;
    in.lineHeight = lineHeight_;
    in.hasText = !c.text.isEmpty();
    in.animated = c.animated;
    in.reduceMotion = reduceMotion_;
    in.bounces = c.bounces;
    in.spacing = c.spacing;
    in.gapFollowsWidth = c.gapFollowsWidth;
    in.edgeFade = c.edgeFade;
    in.staticTrailingFadeFraction = c.staticTrailingFadeFraction;
    const auto next = MarqueePolicy::layout(in);
    const bool same = next.scrolling == layout_.scrolling && next.y == layout_.y
        && next.leadingFrame == layout_.leadingFrame && next.trailingFrame == layout_.trailingFrame
        && next.trailingVisible == layout_.trailingVisible && next.scrollWidth == layout_.scrollWidth
        && next.fade == layout_.fade;
    // Stored even when nothing compared differs, since restart() reads the gap, which is not among
    // the compared fields.
    layout_ = next;
    if (!same)
        emit laidOut();
}

void MarqueeController::restart()
{
    laidOutWidth_ = width_;
    // This may emit laidOut() while the motion fields still describe the previous run; they are
    // valid together only once restarted() is emitted.
    layoutLayers();

    // Everything starts at none and zero, so a run that fails a test below leaves nothing of the
    // one before.
    int motion = None;
    double distance = 0;
    int delay = 0, cycle = 0, travel = 0, hold = 0, endHold = 0;
    // A hidden window shows nothing, so nothing moves there; showing it
    // again restarts from the beginning.
    if (applied_ && windowVisible_ && layout_.scrolling) {
        const auto& c = *applied_;
        if (!c.bounces) {
            const auto loop = MarqueePolicy::loop(textWidth_, layout_.gap, c.speed, c.startDelay);
            cycle = milliseconds(loop.duration);
            // The cycle is tested after rounding: a duration of 0.0004 seconds becomes 0 ms, and a
            // loop of no length must not start.
            if (std::isfinite(loop.distance) && loop.distance > 0 && cycle > 0) {
                motion = Loop;
                distance = loop.distance;
                delay = milliseconds(loop.delay);
            }
        } else {
            const auto b = MarqueePolicy::bounce(textWidth_, width_, c.speed, c.startDelay, c.endHold);
            // Tested before the conversion, because milliseconds() would quietly turn a time that
            // is not finite into 0.
            if (std::isfinite(b.distance) && std::isfinite(b.total)) {
                motion = Bounce;
                distance = b.distance;
                travel = milliseconds(b.travel);
                hold = milliseconds(b.hold);
                endHold = milliseconds(b.endHold);
            }
        }
    }
    motion_ = motion;
    distance_ = distance;
    delayMs_ = delay;
    // The cycle may have been computed for a loop that was then refused, for instance over a
    // distance of 0, so it is passed on only with Loop.
    cycleMs_ = motion == Loop ? cycle : 0;
    travelMs_ = travel;
    holdMs_ = hold;
    endHoldMs_ = endHold;
    // Counts up even when every number is the same as before, so a view can tell a fresh start
    // from no change.
    ++generation_;
    emit restarted();
}

QList<qreal> MarqueeController::fadeLocations() const
{
    // Entry i here belongs with entry i of fadeAlphas(); both always hold four stops.
    const auto& l = layout_.fade.locations;
    return { l[0], l[1], l[2], l[3] };
}

QList<qreal> MarqueeController::fadeAlphas() const
{
    const auto& a = layout_.fade.alphas;
    return { a[0], a[1], a[2], a[3] };
}

} // namespace larkspin
