/*
 * Turns a scene and its layout metrics into the lines to show, each with its text, top, font size
 * and opacity, plus colour, outline and crossfade values. All of it hangs on a signed distance
 * from the active line: negative for earlier lines, 0 for the active one, positive for later ones.
 * The functions keep no state, so the same inputs give the same answer in whatever order they are
 * called.
 */
#include "ui/desktoplyrics/DesktopLyricsTextPolicy.h"

#include "desktoplyrics/DesktopLyricsCinema.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace larkspin::DesktopLyricsTextPolicy {

namespace {

const DesktopLyricsCinema::Tier& tierAt(int distance)
{
    // Distances beyond 5 share the tier at index 5, so the table needs at least six entries.
    return DesktopLyricsCinema::tiers[std::min<std::size_t>(std::size_t(std::abs(distance)), 5)];
}

double channel(double value)
{
    // NaN has to be caught before the clamp, which would pass it through; infinities become 0 too,
    // not 1.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

} // namespace

bool oneLine(const DesktopLyricsScene& scene)
{
    using Kind = DesktopLyricsEnergyPolicy::EffectiveMovement::Kind;
    const Kind kind = scene.movement.kind();
    return kind == Kind::focus || (kind == Kind::crossfade && scene.layout == DesktopLyricsMovement::focus);
}

QList<int> distances(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount lineCount, bool oneLine)
{
    if (oneLine) {
        return {0};
    }
    const int count = lineCount == DesktopLyricsLineCount::five ? 5 : 3;
    // Centred, three lines run from -1 to 1 and five from -2 to 2; with the current line at the
    // top, three run from 0 to 2.
    const int first = currentLine == DesktopLyricsCurrentLine::top ? 0 : -(count / 2);
    QList<int> out;
    for (int d = first; d < first + count; ++d) {
        out.append(d);
    }
    return out;
}

double offset(const DesktopLyricsLayout::Metrics& metrics, int distance)
{
    if (distance == 0) {
        return 0;
    }
    // The first step away has its own gap and later ones add gapAfterNext, so distance 3 gives
    // gapToNext + 2 * gapAfterNext.
    const int further = std::abs(distance) - 1;
    if (distance > 0) {
        return metrics.gapToNext + further * metrics.gapAfterNext;
    }
    // A stack whose current line is at the top keeps no gap above it; the
    // line before it, shown alone, sits a next line's gap above.
    const double previous = metrics.gapToPrevious != 0 ? metrics.gapToPrevious : metrics.gapToNext;
    return -(previous + further * metrics.gapAfterNext);
}

double opacity(int distance)
{
    const auto& tier = tierAt(distance);
    // The active line, at distance 0, takes nextOpacity.
    return distance >= 0 ? tier.nextOpacity : tier.previousOpacity;
}

double fontSize(const DesktopLyricsLayout::Metrics& metrics, int distance)
{
    return tierAt(distance).scale * metrics.fontSize;
}

QList<Line> lines(const DesktopLyricsScene& scene, const DesktopLyricsLayout::Metrics& metrics)
{
    QList<Line> out;
    if (scene.covered) {
        return out;
    }
    for (const int d : distances(metrics.currentLine, metrics.lineCount, oneLine(scene))) {
        const qint64 index = scene.activeIndex + d;
        // A slot past either end of the song is dropped without moving the others, as each top is
        // measured from activeLineTop.
        if (index < 0 || index >= scene.lines.size()) {
            continue;
        }
        out.append(Line{index, d, scene.lines[index].text, metrics.activeLineTop + offset(metrics, d),
                        fontSize(metrics, d), opacity(d)});
    }
    return out;
}

std::optional<Line> reported(const QList<Line>& lines)
{
    for (const int wanted : {0, 1}) {
        const auto it = std::find_if(lines.begin(), lines.end(), [wanted](const Line& l) { return l.distance == wanted; });
        if (it != lines.end()) {
            return *it;
        }
    }
    return std::nullopt;
}

DesktopLyricsColour textColour(const DesktopLyricsScene& scene)
{
    if (scene.textColour == DesktopLyricsTextColour::white || !scene.accent) {
        return {1, 1, 1};
    }
    return {channel(scene.accent->red), channel(scene.accent->green), channel(scene.accent->blue)};
}

double outlineStrength(double scrimStrength)
{
    // 0.2 over a dark wallpaper, 0.46 without a reading or over a middling
    // one, 0.55 over a light one.
    const double strength = std::isfinite(scrimStrength) ? scrimStrength : 0.46;
    // Strengths from 0.625 up reach the full 1; 0.46 gives 0.736.
    return std::clamp(strength * 1.6, 0.0, 1.0);
}

double crossfade(const DesktopLyricsScene& scene)
{
    using Kind = DesktopLyricsEnergyPolicy::EffectiveMovement::Kind;
    return scene.movement.kind() == Kind::still ? 0 : crossfadeSeconds;
}

} // namespace larkspin::DesktopLyricsTextPolicy
