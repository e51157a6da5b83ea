#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"
#include "desktoplyrics/DesktopLyricsScene.h"
#include "desktoplyrics/LayerAnimation.h"

#include <QColor>

#include <algorithm>

// What the cinema renderer's parts share: how an animation of the stage is
// made, the movement's cases and the colours every part draws with.
namespace larkspin::DesktopLyricsCinemaMotion {

using Movement = DesktopLyricsEnergyPolicy::EffectiveMovement::Kind;
using Rate = DesktopLyricsCinema::FrameRate;

// The depth look's eye stands this far in front of the current line, which
// its depth tier brings 44 points forward: seen from there it looks larger
// by depthFactor, and its rasters and lift are made that much finer.
inline constexpr double eyeDistance = 900;
inline constexpr double depthFactor = 900.0 / 856.0;
// Every motion of an advance has ended a second after it.
inline constexpr double motionCap = 1.0;
// Under the current line's fill, and on sung lines, the plain text dims.
inline constexpr double baseUnderFill = 0.68;

// The default fill, dot and soft-copy colour: a warm white.
inline constexpr DesktopLyricsColour warmWhite{245.0 / 255.0, 241.0 / 255.0, 234.0 / 255.0};

inline bool isFlow(const DesktopLyricsScene& scene) { return scene.movement.kind() == Movement::flow; }
inline bool hasMotion(const DesktopLyricsScene& scene)
{
    return scene.movement.kind() == Movement::flow || scene.movement.kind() == Movement::focus;
}

// Channels clamped, as every drawn colour is.
inline QColor drawn(const DesktopLyricsColour& colour, double alpha = 1)
{
    const auto channel = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(colour.red)), float(channel(colour.green)), float(channel(colour.blue)),
                            float(alpha));
}

// The lyric clock of a stage's content: lyric time `lyric` at media time
// `media`, running at `rate` (already clamped).
struct LyricClock {
    double lyric = 0;
    double media = 0;
    bool running = false;
    double rate = 1;

    double lyricAt(double mediaTime) const { return running ? lyric + std::max(0.0, mediaTime - media) * rate : lyric; }
    double mediaAt(double lyricTime) const { return media + (lyricTime - lyric) / rate; }
};

// The colour with alpha 0: where a gradient turns clear.
inline QColor clearOf(const QColor& colour)
{
    QColor clear = colour;
    clear.setAlphaF(0);
    return clear;
}

// Where a piece's fill gradient stands for a filled share of the piece.
inline double gradientShift(const DesktopLyricsLineLayer::PieceLayers& piece, double share)
{
    return piece.gradient->bounds.width() / 2 + (share - 1) * (piece.width + piece.feather);
}

// An animation that begins at `begin` and shows its start before then.
inline Animation timed(Animation a, double begin, double duration, TimingCurve curve, const Rate& rate)
{
    a.begin = begin;
    a.duration = duration;
    a.curve = curve;
    a.fillBackwards = true;
    a.frameRate = rate;
    return a;
}

inline Animation basic(LayerProperty property, double from, double to, double begin, double duration,
                       TimingCurve curve, const Rate& rate = Rate::standard())
{
    return timed(Animation::basic(property, from, to), begin, duration, curve, rate);
}

inline Animation spring(LayerProperty property, double from, double to, const DesktopLyricsCinema::Spring& physics,
                        double begin, double duration, const Rate& rate)
{
    return timed(Animation::spring(property, from, to, physics), begin, duration, TimingCurve::linear(), rate);
}

// Keyframes in media times: values at k[0], k[1], …, played linearly.
inline Animation keyframesAt(LayerProperty property, std::vector<double> values, const std::vector<double>& times,
                             const Rate& rate)
{
    const double span = std::max(times.back() - times.front(), 0.001);
    std::vector<double> keyTimes;
    keyTimes.reserve(times.size());
    for (double t : times) {
        keyTimes.push_back(std::clamp((t - times.front()) / span, 0.0, 1.0));
    }
    return timed(Animation::keyframes(property, std::move(values), std::move(keyTimes)), times.front(), span,
                 TimingCurve::linear(), rate);
}

} // namespace larkspin::DesktopLyricsCinemaMotion
