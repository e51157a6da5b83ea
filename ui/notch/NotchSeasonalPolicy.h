#pragma once

#include "ui/chrome/SeasonalPolicy.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The notch's seasonal pieces: the seasonal window around the pill, the
// fairy lights under the pill, the New Year moment (two bursts beside the
// pill, confetti below it) and the reindeer that crosses the pill at
// Christmas. Times are seconds; frames are in the layer's coordinates (top
// left, y down). Pure; any thread.
namespace larkspin::NotchSeasonalPolicy {

// A song change starts a moment or a crossing only from one song to another:
// not the first song, not a song that becomes empty.
bool triggerStarts(const QString& previous, const QString& next);

// ---- the seasonal window and its layer

// Wider and taller than the pill, centred on the screen, its top on the
// notch window's top.
QRectF seasonalWindowFrame(const QRectF& screen, double notchTop, const QSizeF& pill, double notchInset);

// The pill's left edge in a layer where it hangs centred from the top.
double pillLeft(double layerWidth, double pillWidth);
// The lights hang just under the pill and stop 14 short of each end.
QRectF eavesLightsFrame(double layerWidth, const QSizeF& pill);
// The bursts' 64 × 64 frames, their centres 19.2 outside each end of the
// pill, the right one higher, neither above topInset.
QRectF leftBurstFrame(double layerWidth, const QSizeF& pill, double topInset);
QRectF rightBurstFrame(double layerWidth, const QSizeF& pill, double topInset);
// The confetti falls in the column under the pill.
QRectF confettiFrame(const QSizeF& layer, const QSizeF& pill);

// ---- the New Year moment

// 6 s, or 3 s when the plan does not animate.
double momentDuration(bool animates);

struct MomentFrame {
    double elapsed = 0;
    // Full until the last 1.2 s, then fading out.
    double opacity = 1;
    // The bursts bloom and move.
    bool burstsLive = false;
};

// Elapsed is the time since the moment started, none when none is; none
// when nothing shows. A still moment shows its first instant whatever.
std::optional<MomentFrame> momentFrame(std::optional<double> elapsed, bool animates, bool stillMoment);

// ---- the reindeer crossing

constexpr double crossingDuration = 3.2;
// The reindeer's width per point of height (23 / 30).
constexpr double reindeerAspect = 0.7666666666666667;

struct CrossingFrame {
    QRectF reindeer;
    // Radians; none: legs at rest.
    std::optional<double> legPhase;
    double opacity = 0.88;
};

// The reindeer walks from beyond the leading edge to beyond the trailing one
// in 3.2 s (under reduce motion it fades in and out in place at 12 % of the
// width), centred vertically. stillFraction, when given, freezes the
// crossing at that fraction of its run whatever the elapsed time. None when
// nothing shows, also for a frame or a reindeer without a positive size.
std::optional<CrossingFrame> crossingFrame(std::optional<double> elapsed, std::optional<double> stillFraction,
                                           const QSizeF& frame, double height, bool reduceMotion);

} // namespace larkspin::NotchSeasonalPolicy
