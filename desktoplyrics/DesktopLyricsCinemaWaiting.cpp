/*
 * Schedules the fades for times without singing, on the dots and on the whole stage. Each fade
 * sets the model opacity to its end value and lays an animation over it, so the layer stays right
 * once the animation is gone. With the clock running, lyric times are converted to media time;
 * with it standing, the dots get a still frame and the stage a fixed wait. Schedules hold only for
 * the clock passed in, so they must be made anew when it changes.
 */
#include "desktoplyrics/DesktopLyricsCinemaWaiting.h"

#include "desktoplyrics/DesktopLyricsCinemaSlots.h"

#include <cmath>

namespace larkspin::DesktopLyricsCinemaWaiting {

using namespace DesktopLyricsCinemaMotion;

void scheduleDots(const std::array<LayerPtr, 3>& dots, const std::optional<DesktopLyricsTimeline::TimeWindow>& window,
                  std::optional<int> heldRows, double lyric, const LyricClock& clock,
                  const std::optional<DesktopLyricsLayout::Metrics>& metrics, double scale)
{
    const bool running = clock.running;
    // Cleared before the early return, so a call without a window is also the way to hide the
    // dots.
    for (const LayerPtr& dot : dots) {
        dot->removeAnimation(QStringLiteral("dot"));
        dot->model.opacity = 0;
    }
    if (!window || !(window->upper > lyric) || !metrics) {
        return;
    }
    // Centres the dots in the space between the current line and the next. With line height 50 and
    // gapToNext 60, one row ends at 50 and the next line starts at 60, giving 55; two rows give
    // 105. Without held rows it is the middle of the first line's own row.
    const double offset = heldRows ? std::max(*heldRows, 1) * metrics->lineHeight
                                         + (metrics->gapToNext - metrics->lineHeight) / 2
                                   : metrics->lineHeight / 2;
    const double y = DesktopLyricsCinemaSlots::snap(scale, metrics->stageFrame.height - (metrics->activeLineTop + offset));
    for (const LayerPtr& dot : dots) {
        dot->model.positionY = y;
    }
    const std::array<double, 3> lights = DesktopLyricsCinema::dotLightTimes(window->lower, window->upper);
    const double fadeStart = window->upper - 0.3;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        LayerNode& dot = *dots[i];
        const double light = lights[i];
        if (running) {
            // Each dot brightens over 0.9 lyric seconds from its own light time, but all share the
            // last 0.3 s fade and end together.
            const std::vector<double> times{clock.mediaAt(light), clock.mediaAt(light + 0.9),
                                            clock.mediaAt(fadeStart), clock.mediaAt(window->upper)};
            dot.addAnimation(QStringLiteral("dot"),
                             keyframesAt(LayerProperty::opacity, {0, 1, 1, 0}, times, Rate::standard()));
        } else {
            // The same ramp read at one moment: 0.45 s after its light time a dot stands at 0.5.
            dot.model.opacity = lyric >= fadeStart ? 0 : std::clamp((lyric - light) / 0.9, 0.0, 1.0);
        }
    }
}

// With no lines, or once the expiry has passed, the layer is left untouched.
void scheduleExpiry(LayerNode& layer, const QList<LyricLine>& lines, qint64 shown, const LyricClock& clock, double now)
{
    if (lines.isEmpty()) {
        return;
    }
    const double lyric = clock.lyricAt(now);
    const qint64 last = lines.size() - 1;
    double expiry = 0;
    if (shown < 0) {
        expiry = lines.first().timeSeconds + 10;
    } else {
        // An index beyond the list is held to the last line, which also gets the longer wait.
        expiry = DesktopLyricsTimeline::lineEnd(lines, std::min(shown, last))
                 + (shown >= last ? 15 : 10);
    }
    if (!(lyric < expiry)) {
        return;
    }
    // Lyric seconds pass at the playback rate, so at half speed the stage
    // stays as long as the controller still reports the line visible.
    const double delay = clock.running ? (expiry - lyric) / clock.rate : 310;
    layer.model.opacity = 0;
    const double total = std::max(delay + 0.5, 0.001);
    // Key times are fractions of the total: a delay of 9.5 s makes a total of 10 s, so the stage
    // holds until 0.95 and fades from there to 1.
    Animation a = Animation::keyframes(LayerProperty::opacity, {1, 1, 0},
                                       {0, std::clamp(delay / total, 0.0, 1.0),
                                        std::clamp((delay + 0.5) / total, 0.0, 1.0)});
    layer.addAnimation(QStringLiteral("expiry"),
                                 timed(std::move(a), now, total, TimingCurve::linear(), Rate::standard()));
}

} // namespace larkspin::DesktopLyricsCinemaWaiting
