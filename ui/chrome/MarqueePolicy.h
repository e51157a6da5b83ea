#pragma once

#include <QRectF>

#include <array>
#include <optional>

namespace larkspin {
struct MarqueeConfiguration;
}

// The arithmetic of the marquee line: what a new configuration changes, when
// text overflows, where the two copies sit, the edge fade, and the two kinds
// of motion. Pure; any thread.
namespace larkspin::MarqueePolicy {

// Work that applying a configuration asks for. remeasure implies repaint and
// restart; relayout is only set when nothing restarts.
struct ApplyPlan {
    bool remeasure = false; // measure text width and line height
    bool repaint = false;   // redraw the two copies (text, font or colour)
    bool restart = false;   // lay out and rebuild the motion from x = 0
    bool relayout = false;  // lay out again, keep the running motion

    bool nothing() const { return !remeasure && !repaint && !restart && !relayout; }
    friend bool operator==(const ApplyPlan&, const ApplyPlan&) = default;
};

// previous is the configuration applied last, if any. An identical
// configuration asks for nothing so that a running scroll is not disturbed;
// timing fields alone only relayout and take effect at the next restart.
ApplyPlan planApply(const MarqueeConfiguration* previous, const MarqueeConfiguration& next);

// Text up to 1 point wider than the view does not count as overflowing;
// empty text and a view of no width never overflow.
bool overflows(bool hasText, double width, double textWidth);

// Space between the end of one copy and the start of the next.
double gap(double spacing, bool gapFollowsWidth, double width);

// Each edge fades over edgeFade, but never over more than a third of the width.
double fadeWidth(double edgeFade, double width);

enum class FadeKind { none, bothEdges, trailingEdge };

// Four opacity stops of the horizontal mask, left to right. The trailing
// fade has three; its last stop is repeated.
struct Fade {
    FadeKind kind = FadeKind::none;
    std::array<double, 4> locations {};
    std::array<double, 4> alphas {};
    friend bool operator==(const Fade&, const Fade&) = default;
};

struct LayoutInputs {
    double width = 0;
    double height = 0;
    double textWidth = 0;
    double lineHeight = 0;
    bool hasText = false;
    bool animated = false;
    bool reduceMotion = false;
    bool bounces = false;
    double spacing = 0;
    bool gapFollowsWidth = true;
    double edgeFade = 0;
    double staticTrailingFadeFraction = 0;
};

struct Layout {
    bool scrolling = false;      // motion runs (either mode)
    double y = 0;                // top of the text line, whole points
    double gap = 0;
    QRectF leadingFrame;         // in the scroll layer
    QRectF trailingFrame;
    bool trailingVisible = false; // only while the loop runs
    double scrollWidth = 0;      // width of the scroll layer
    Fade fade;
};

Layout layout(const LayoutInputs& in);

// Loop: move from 0 to -distance, linear, forever; the delay comes once.
struct Loop {
    double distance = 0;
    double duration = 0; // seconds per cycle
    double delay = 0;    // seconds before the first cycle
};
Loop loop(double textWidth, double gap, double speed, double startDelay);

// Where a looping line stands `elapsedMs` after its restart when it moves in
// whole steps of `step` points (x, at most 0), and the milliseconds until its
// next step (at least 1). It rests at 0 through the delay, then moves
// `distance` points in every `cycleMs` and starts the next pass at once.
// A loop of no distance, cycle or step stands at 0.
struct LoopStep {
    double x = 0;
    int waitMs = 1;

    friend bool operator==(const LoopStep&, const LoopStep&) = default;
};
LoopStep loopStep(double elapsedMs, double delayMs, double distance, double cycleMs, double step);

// Bounce: values [0, 0, -D, -D, 0] at keyTimes (fractions of total), the
// two moves eased, the holds still; repeats forever, no separate delay.
struct Bounce {
    double distance = 0;
    double travel = 0;   // seconds per move
    double hold = 0;     // opening hold
    double endHold = 0;  // hold at the far end
    double total = 0;    // seconds per cycle
    std::array<double, 5> values {};
    std::array<double, 5> keyTimes {};
};
Bounce bounce(double textWidth, double width, double speed, double startDelay, double endHold);

// Sub-point jitter of the width keeps the scroll going.
bool widthChangeRestarts(double width, double laidOutWidth);

} // namespace larkspin::MarqueePolicy
