/*
 * Pure functions that turn sizes and configuration into plans, frames, fades and timings, keeping
 * no state between calls. Lengths are in points; loop() and bounce() work in seconds, loopStep()
 * in milliseconds. layout() builds on overflows(), gap() and fadeWidth(), and its gap must be the
 * one given to loop() for the copies to line up.
 */
#include "ui/chrome/MarqueePolicy.h"

#include "ui/chrome/MarqueeConfiguration.h"

#include <algorithm>
#include <cmath>

namespace larkspin::MarqueePolicy {

ApplyPlan planApply(const MarqueeConfiguration* previous, const MarqueeConfiguration& next)
{
    ApplyPlan plan;
    if (previous && *previous == next)
        return plan;
    if (!previous || previous->text != next.text || previous->font != next.font) {
        plan.remeasure = plan.repaint = plan.restart = true;
        return plan;
    }
    plan.repaint = previous->color != next.color;
    // Any other difference lands in the else branch, so a colour change alone asks for both
    // repaint and relayout.
    if (previous->animated != next.animated)
        plan.restart = true;
    else
        plan.relayout = true;
    return plan;
}

bool overflows(bool hasText, double width, double textWidth)
{
    return hasText && width > 0 && textWidth > width + 1;
}

double gap(double spacing, bool gapFollowsWidth, double width)
{
    return gapFollowsWidth ? std::max(spacing, 0.9 * width) : spacing;
}

double fadeWidth(double edgeFade, double width)
{
    // The cap keeps the stops of layout() in ascending order: width 60 with edgeFade 24 gives 20,
    // so stops at 0, 1/3, 2/3 and 1.
    return std::min(edgeFade, width / 3);
}

Layout layout(const LayoutInputs& in)
{
    Layout out;
    const double w = in.width;
    const bool over = overflows(in.hasText, w, in.textWidth);
    out.scrolling = in.animated && !in.reduceMotion && over;
    out.y = std::floor(std::max(0.0, (in.height - in.lineHeight) / 2));
    out.gap = gap(in.spacing, in.gapFollowsWidth, w);
    // Two spare points keep glyph overhang from being clipped.
    out.leadingFrame = QRectF(0, 0, in.textWidth + 2, in.lineHeight);
    // Starts exactly one loop distance (text plus gap) right of the leading copy, so at the end of
    // a pass it stands where the leading one began and the jump back to 0 does not show.
    out.trailingFrame = QRectF(in.textWidth + out.gap, 0, in.textWidth + 2, in.lineHeight);
    const bool looping = out.scrolling && !in.bounces;
    out.trailingVisible = looping;
    out.scrollWidth = looping ? 2 * in.textWidth + out.gap : in.textWidth + 2;

    if (out.scrolling) {
        const double fade = fadeWidth(in.edgeFade, w);
        if (fade > 0 && w > 0)
            out.fade = Fade { FadeKind::bothEdges, { 0, fade / w, 1 - fade / w, 1 }, { 0, 1, 1, 0 } };
    } else if (over && in.staticTrailingFadeFraction > 0) {
        out.fade = Fade { FadeKind::trailingEdge, { 0, 1 - in.staticTrailingFadeFraction, 1, 1 }, { 1, 1, 0, 0 } };
    }
    return out;
}

Loop loop(double textWidth, double gap, double speed, double startDelay)
{
    Loop out;
    out.distance = textWidth + gap;
    // Speeds below 1 count as 1, which also rules out division by zero.
    out.duration = out.distance / std::max(1.0, speed);
    out.delay = startDelay;
    return out;
}

Bounce bounce(double textWidth, double width, double speed, double startDelay, double endHold)
{
    Bounce out;
    out.distance = std::max(0.0, textWidth - width);
    out.travel = std::max(1.0, out.distance / std::max(1.0, speed));
    out.hold = std::max(startDelay, endHold);
    out.endHold = endHold;
    const double t1 = out.hold + out.travel;
    const double t2 = t1 + endHold;
    // Text 300, width 200, speed 50, startDelay 1 and endHold 2 give distance 100, travel 2, hold
    // 2 and total 8, so key times 0, 0.25, 0.5, 0.75 and 1.
    out.total = std::max(0.1, t2 + out.travel);
    out.values = { 0, 0, -out.distance, -out.distance, 0 };
    out.keyTimes = { 0, out.hold / out.total, t1 / out.total, t2 / out.total, 1 };
    return out;
}

LoopStep loopStep(double elapsedMs, double delayMs, double distance, double cycleMs, double step)
{
    // Written as negations so that NaN is turned away too.
    if (!(distance > 0) || !(cycleMs > 0) || !(step > 0) || !std::isfinite(elapsedMs))
        return {};
    const double moving = elapsedMs - delayMs;
    if (moving < 0)
        return {0, int(std::max(1.0, std::ceil(-moving)))};
    const double inCycle = std::fmod(moving, cycleMs);
    // With step 2, distance 200 and cycle 10000 a step lasts 100 ms; 250 ms into a pass the line
    // stands at -4 and waits 50 ms.
    const double perStep = step * cycleMs / distance;
    const double steps = std::floor(inCycle / perStep);
    // The cap ends the pass on time when the distance is not a whole number of steps.
    const double next = std::min((steps + 1) * perStep, cycleMs) - inCycle;
    return {steps > 0 ? -steps * step : 0.0, int(std::max(1.0, std::ceil(next)))};
}

bool widthChangeRestarts(double width, double laidOutWidth)
{
    // Measured against the laid-out width, so small changes add up until they pass the threshold.
    return std::abs(width - laidOutWidth) > 0.75;
}

} // namespace larkspin::MarqueePolicy
