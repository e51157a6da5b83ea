/*
 * Turns spring parameters into easing curves with matching durations, and replaces both with a
 * short ease-in-out while reduceMotion_ is on. The presets are sampled together into one static
 * table, and pick and pickDuration decide at each read between a table entry and the reduced pair.
 * Ad-hoc springs go through a map kept by the instance. A curve and its duration belong together
 * and must be read under the same setting, which is why one signal announces both.
 */
#include "ui/chrome/Motion.h"

#include "ui/chrome/SpringCurve.h"

#include <QPointF>

#include <array>
#include <cmath>

namespace larkspin {

namespace {

// These values index springParams and the sampled table, so their order must match the rows below:
// settleIndex is 2 and picks {0.26, 0.92}. presetCount has to stay last, as it sizes both arrays.
enum PresetIndex { snapIndex, revealIndex, settleIndex, trackChangeIndex, presetCount };

// A damping fraction below 1 lets an ideal spring pass its target, by exp(-pi*d/sqrt(1-d*d)) of
// the distance: about 3.8% at 0.72, but under 0.1% at 0.92.
struct SpringParams {
    double response;
    double dampingFraction;
};

constexpr std::array<SpringParams, presetCount> springParams{{
    {0.26, 0.8},  // snap
    {0.36, 0.72}, // reveal
    {0.26, 0.92}, // settle
    {0.44, 0.86}, // trackChange
}};

constexpr int paneSwapMs = 300;

QEasingCurve reducedCurve()
{
    return QEasingCurve(QEasingCurve::InOutQuad);
}

} // namespace

Motion::Motion(QObject* parent)
    : QObject(parent)
{
}

Motion& Motion::shared()
{
    static Motion instance;
    return instance;
}

void Motion::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    // Stored before the signal, because bindings read the curves and durations again while it is
    // being emitted.
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

const Motion::Preset& Motion::springPreset(int which)
{
    // Built once on first use; the curves are a few dozen segments each.
    static const std::array<Preset, presetCount> presets = [] {
        std::array<Preset, presetCount> built;
        for (int i = 0; i < presetCount; ++i) {
            const auto& p = springParams[static_cast<size_t>(i)];
            built[static_cast<size_t>(i)] = {SpringCurve::easing(p.response, p.dampingFraction),
                                             SpringCurve::durationMs(p.response, p.dampingFraction)};
        }
        return built;
    }();
    // The index is not checked, so which must be one of the enumerators below presetCount.
    return presets[static_cast<size_t>(which)];
}

QEasingCurve Motion::pick(const Preset& preset) const
{
    return reduceMotion_ ? reducedCurve() : preset.curve;
}

int Motion::pickDuration(const Preset& preset) const
{
    return reduceMotion_ ? reducedMs : preset.durationMs;
}

QEasingCurve Motion::snap() const { return pick(springPreset(snapIndex)); }
int Motion::snapDuration() const { return pickDuration(springPreset(snapIndex)); }
QEasingCurve Motion::reveal() const { return pick(springPreset(revealIndex)); }
int Motion::revealDuration() const { return pickDuration(springPreset(revealIndex)); }
QEasingCurve Motion::settle() const { return pick(springPreset(settleIndex)); }
int Motion::settleDuration() const { return pickDuration(springPreset(settleIndex)); }
QEasingCurve Motion::trackChange() const { return pick(springPreset(trackChangeIndex)); }
int Motion::trackChangeDuration() const { return pickDuration(springPreset(trackChangeIndex)); }

QEasingCurve Motion::paneSwap() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A single segment from (0,0) to (1,1) that starts fast. Half way along its parameter, time is
    // 0.3125 and progress 0.8375, so about 84% of the move is done after 94 of the 300 ms.
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.28, 1.0), QPointF(1.0, 1.0));
    return curve;
}

int Motion::paneSwapDuration() const
{
    return paneSwapMs;
}

QEasingCurve Motion::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The control points mirror each other, so progress is exactly one half at half time.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve Motion::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point sits on the start, so there is no slow beginning: half the progress
    // is reached at about 34% of the time.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

const Motion::Preset& Motion::adHocSpring(double response, double dampingFraction) const
{
    // A NaN orders with nothing: such a call is sampled as the spring
    // stands in for it (SpringCurve pulls odd values back) under one key.
    const auto key = std::make_pair(std::isnan(response) ? -1.0 : response,
                                    std::isnan(dampingFraction) ? -1.0 : dampingFraction);
    auto found = adHocSprings_.find(key);
    if (found == adHocSprings_.end()) {
        found = adHocSprings_
                    .emplace(key, Preset{SpringCurve::easing(response, dampingFraction),
                                         SpringCurve::durationMs(response, dampingFraction)})
                    .first;
    }
    // The reference stays good after later calls, since a std::map does not move its entries and
    // none are erased here.
    return found->second;
}

QEasingCurve Motion::spring(double response, double dampingFraction) const
{
    // Tested before the lookup, so nothing is sampled while motion is reduced.
    if (reduceMotion_)
        return reducedCurve();
    return adHocSpring(response, dampingFraction).curve;
}

int Motion::springDuration(double response, double dampingFraction) const
{
    if (reduceMotion_)
        return reducedMs;
    return adHocSpring(response, dampingFraction).durationMs;
}

} // namespace larkspin
