// The cinema renderer's motion from one line to the next: the stack slides a
// slot on springs from wherever each line shows, the one-line presentation
// crossfades, a leaving line retires, and three dots wait out long gaps.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaFill.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaSlots.h"
#include "desktoplyrics/DesktopLyricsLineSet.h"
#include "desktoplyrics/DesktopLyricsCinemaWaiting.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"

#include <QtMath>

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

namespace {


// Time the line spring takes to come within 0.005 of rest. nextLine caps it with motionCap before
// timing the current line's base fade.
const double lineSettle = DesktopLyricsCinema::lineSpring.settleSeconds(0.005);

} // namespace

// Works without metrics too: the scale is then 1 and shape() gives the default stack.
DesktopLyricsLineMotion::MoveGeometry DesktopLyricsCinemaRenderer::moveGeometry() const
{
    return {shape(), depthOn_, metrics_ ? metrics_->scale : 1};
}

// Captures every pose first, then drops, places and animates lines, and ends with the fill and the
// dots. Without metrics it returns before shownIndex_ and clock_ change, so the former line still
// counts as shown.
void DesktopLyricsCinemaRenderer::nextLine(const DesktopLyricsScene& scene, double lyric, double now)
{
    if (!metrics_) {
        return;
    }
    const Presentation presentation = presentationOf(scene);
    const qint64 previous = shownIndex_;
    // Taken before settle() and stopAnimations() clear the running motion. The moves below start
    // from these poses, so a slide interrupted halfway goes on from where the line is seen instead
    // of jumping.
    std::map<qint64, DesktopLyricsLineMotion::Pose> poses;
    for (const auto& [index, layer] : lines_) {
        poses.emplace(index, DesktopLyricsLineMotion::pose(*layer, now));
    }
    shownIndex_ = scene.activeIndex;
    // Set before the fill and the dots are scheduled, as both are timed from this pairing of lyric
    // and media time.
    clock_ = LyricClock{lyric, now, scene.anchor.isRunning, DesktopLyricsPlanPolicy::effectiveRate(scene.playbackRate)};

    // No count is given, so assignment() takes it from scene_ and not from the `scene` argument;
    // scene_ must be set by now, or no line gets a slot.
    const Assignment assigned = assignment(shownIndex_, presentation, std::nullopt);
    // The previous line stays even without a slot, since it still has to be faded out or retired
    // below.
    DesktopLyricsLineSet::removeUnless(lines_,
                                       [&](qint64 index) { return assigned.contains(index) || index == previous; });

    if (presentation == Presentation::oneLine) {
        const Rate rate = Rate::forTransition(scene.transitionMaxFPS);
        const auto old = lines_.find(previous);
        // Showing the same line again must not retire it, or it would fade out under its own
        // entrance.
        if (old != lines_.end() && previous != shownIndex_) {
            const LinePtr leaving = old->second;
            DesktopLyricsLineMotion::stopAnimations(*leaving);
            // A line caught while still fading in leaves from the opacity it had reached, not from
            // 1.
            const double opacity = poses.contains(previous) ? poses.at(previous).opacity : 1;
            DesktopLyricsLineMotion::blurOut(*leaving, {opacity, 1, 0}, now, 0.28, TimingCurve::easeIn(), rate);
            // Retired over the same 0.28 s as the blur, so the layer lasts just as long as its
            // fade.
            DesktopLyricsLineSet::retire(lines_, leaving, 0.28, now);
        }
        if (const LinePtr entering = line(shownIndex_, scene)) {
            DesktopLyricsLineMotion::stopAnimations(*entering);
            place(*entering, Slot{0}, 0);
            // Starts 0.12 s after the old line begins its 0.28 s fade, so the two overlap for 0.16
            // s and the new line is sharp 0.64 s after `now`.
            DesktopLyricsLineMotion::sharpenIn(*entering, 6 * metrics_->scale, now + 0.12, 0.52,
                                               TimingCurve::easeOut(), rate);
        }
    } else {
        // All lines must exist before slotTops() runs, because it reads their row counts from
        // lines_. A wrapped line made later would count as one row and the lines below would sit
        // too high.
        for (const auto& [index, slot] : assigned) {
            line(index, scene);
        }
        const QMap<Slot, double> tops = slotTops(assigned);
        const Rate rate = Rate::forTransition(scene.transitionMaxFPS);
        const Rate springRate{rate.minimum, rate.maximum, rate.maximum};
        const bool flow = isFlow(scene);
        const DesktopLyricsColour blurred = DesktopLyricsCinema::mix(warmWhite, fillColour_, 0.6);
        for (const auto& [index, slot] : assigned) {
            const auto found = lines_.find(index);
            if (found == lines_.end() || !tops.contains(slot)) {
                continue;
            }
            DesktopLyricsLineLayer& layer = *found->second;
            // lift() multiplies by depthFactor before it snaps to the pixel grid. Dividing
            // afterwards gives the offset in the line's own units, while the enlarged product is
            // what falls on whole pixels.
            DesktopLyricsCinemaSlots::settle(layer, slot, tops.value(slot), flow, lift() / (depthOn_ ? depthFactor : 1), geometry());
            if (flow && slot.distance < 0) {
                layer.soft->backgroundColour = drawn(blurred);
            }
            const auto captured = poses.find(index);
            if (captured == poses.end()) {
                continue; // new to the stack: placed, not moved
            }
            // Has to follow settle(), which stops the line's animations and would remove this move
            // as well. settle() has already set the final values; the move only leads from the
            // captured pose to them.
            DesktopLyricsLineMotion::move(layer, captured->second, slot, 0, now, springRate, moveGeometry());
            // The line arriving in the middle has its base text dimmed from full to baseUnderFill
            // on the line spring, in step with its slide, so the fill stands out against it.
            if (slot.distance == 0) {
                const double duration = std::min(motionCap, lineSettle);
                for (DesktopLyricsLineLayer::PieceLayers& piece : layer.pieces) {
                    piece.base->addAnimation(QStringLiteral("opacity"),
                                             spring(LayerProperty::opacity, 1, baseUnderFill,
                                                    DesktopLyricsCinema::lineSpring, now, duration, springRate));
                }
            }
        }
        const auto old = lines_.find(previous);
        if (old != lines_.end() && !assigned.contains(previous)) {
            DesktopLyricsLineSet::retire(lines_, old->second, 1.0, now);
        }
    }
    // Comes last: the fill is laid on the current line's layer, which must already be placed and
    // have its old animations stopped.
    applyActiveTimeline(scene, now);
    logLine(scene, lyric);
}

void DesktopLyricsCinemaRenderer::logLine(const DesktopLyricsScene& scene, double lyric) const
{
    if (const std::optional<QString> line = DesktopLyricsLineSet::lateLine(scene, lyric); line && log_) {
        log_(*line);
    }
}

// The waiting dots for the gap before the first line or after the current
// one, then the current line's fill.
void DesktopLyricsCinemaRenderer::applyActiveTimeline(const DesktopLyricsScene& scene, double now)
{
    const double lyric = clock_.lyricAt(now);
    const qint64 active = shownIndex_;
    const Movement movement = scene.movement.kind();
    const bool dotsShow = movement == Movement::flow || movement == Movement::focus;

    std::optional<DesktopLyricsTimeline::TimeWindow> window;
    // Other movements leave the window empty. scheduleDots() is still called with it, because that
    // call also hides dots left from an earlier gap.
    if (dotsShow) {
        window = active < 0 ? DesktopLyricsTimeline::introWindow(scene.lines)
                            : DesktopLyricsTimeline::interludeWindow(scene.lines, active);
    }
    // Before the first line there are no held rows to put the dots under, and no line to fill.
    if (active < 0) {
        DesktopLyricsCinemaWaiting::scheduleDots(layers_.dots, window, std::nullopt, lyric, clock_, metrics_, scale_);
        return;
    }
    const auto current = lines_.find(active);
    // Counts at least one row, even when the current line has no layer or an empty raster, so the
    // dots never move up onto the line's own row.
    const int heldRows =
        current == lines_.end() ? 1 : std::max(1, int(current->second->raster.rows.size()));
    DesktopLyricsCinemaWaiting::scheduleDots(layers_.dots, window, heldRows, lyric, clock_, metrics_, scale_);
    if (current == lines_.end()) {
        return;
    }
    // Uses the same divided lift as settle() in nextLine, so a line keeps its height when it
    // passes from current to sung.
    DesktopLyricsCinemaFill::apply(*current->second, scene, clock_, lift() / (depthOn_ ? depthFactor : 1),
                                   drawn(fillColour_), now);
}

} // namespace larkspin
