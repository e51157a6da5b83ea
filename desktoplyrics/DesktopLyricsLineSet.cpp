/*
 * Moves lyric line layers in and out of a stage's map of shown lines. A line leaves by one of two
 * paths: remove takes it out of the map and off its parent in one go, while retire takes it out of
 * the map at once but leaves the layer up until an animation ends. leaveAll chooses between going
 * at once and a blur followed by retire. A retiring line is no longer in the map, so of the
 * functions here only sweep, which walks the layer tree itself, can still reach it.
 */
#include "desktoplyrics/DesktopLyricsLineSet.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace larkspin::DesktopLyricsLineSet {

using namespace DesktopLyricsCinemaMotion;

void riseAll(Lines& lines, const std::map<qint64, DesktopLyricsCinema::Slot>& assigned, double gap,
             const DesktopLyricsLineMotion::MoveGeometry& geometry, double now, const Rate& rate)
{
    const DesktopLyricsStackShape shape = geometry.shape;
    const int above = DesktopLyricsCinema::visibleAbove(shape);
    const int below = DesktopLyricsCinema::visibleBelow(shape);
    for (const auto& [index, slot] : assigned) {
        const auto found = lines.find(index);
        // Both limits are inclusive: with 1 visible above and 3 below, distances -1 to 3 rise. A
        // slot that has no layer in the map is passed over.
        if (slot.distance < -above || slot.distance > below || found == lines.end()) {
            continue;
        }
        DesktopLyricsLineLayer& line = *found->second;
        const DesktopLyricsLineMotion::Pose start = DesktopLyricsLineMotion::risePose(line, slot, gap, geometry, now);
        DesktopLyricsLineMotion::move(line, start, slot, 0.15, now, rate, geometry);
    }
}

void remove(Lines& lines, qint64 index)
{
    const auto found = lines.find(index);
    if (found == lines.end()) {
        return;
    }
    // A copy of the pointer, not a reference into the map: erase destroys the map's own, and the
    // layer must live through the two calls after it.
    const LinePtr line = found->second;
    lines.erase(found);
    desktopLyricsRemoveAllAnimations(*line->container);
    line->container->removeFromParent();
}

void removeAll(Lines& lines)
{
    while (!lines.empty()) {
        remove(lines, lines.begin()->first);
    }
}

void removeUnless(Lines& lines, const std::function<bool(qint64 index)>& keep)
{
    // Indices are gathered first because remove erases map entries, which would invalidate the
    // iterator of a loop still running over them.
    std::vector<qint64> leaving;
    for (const auto& [index, line] : lines) {
        if (!keep(index)) {
            leaving.push_back(index);
        }
    }
    for (qint64 index : leaving) {
        remove(lines, index);
    }
}

void leaveAll(Lines& lines, bool depart, double now, const Rate& rate)
{
    // Swapping empties the caller's map before any line is touched, so the erase inside retire
    // finds nothing and cannot disturb this loop.
    Lines old;
    old.swap(lines);
    for (const auto& [index, line] : old) {
        DesktopLyricsLineMotion::stopAnimations(*line);
        if (!depart) {
            line->container->removeFromParent();
            continue;
        }
        DesktopLyricsLineMotion::blurOut(*line, DesktopLyricsLineMotion::shownAt(*line, now), now, 0.3,
                                         TimingCurve::easeIn(), rate);
        // The same 0.3 as the blur, so the layer comes off as the fade ends.
        retire(lines, line, 0.3, now);
    }
}

void retire(Lines& lines, const LinePtr& line, double after, double now)
{
    // The index alone is not enough: a newer layer may hold it by now, and that one must stay in
    // the map.
    if (const auto found = lines.find(line->index); found != lines.end() && found->second == line) {
        lines.erase(found);
    }
    // Runs from 0 to 0 and so changes nothing visible; it serves as a timer whose completion does
    // the work.
    Animation hold = basic(LayerProperty::zPosition, 0, 0, now, after, TimingCurve::linear());
    hold.fillBackwards = false;
    // The completion keeps the line alive until it has left the tree.
    hold.completion = [line](bool) {
        desktopLyricsRemoveAllAnimations(*line->container);
        line->container->removeFromParent();
    };
    line->container->addAnimation(QStringLiteral("retire"), std::move(hold));
}

void sweep(LayerNode& stack, const std::array<LayerPtr, 3>& dots)
{
    // A copy, since removeFromParent changes the stack's own list during the loop.
    const std::vector<LayerPtr> children = stack.children();
    for (const LayerPtr& child : children) {
        if (std::find(dots.begin(), dots.end(), child) == dots.end()) {
            desktopLyricsRemoveAllAnimations(*child);
            child->removeFromParent();
        }
    }
}

std::optional<QString> lateLine(const DesktopLyricsScene& scene, double lyric)
{
    if (scene.activeIndex < 0 || scene.activeIndex >= scene.lines.size()) {
        return std::nullopt;
    }
    // Positive when the lyric time is past the line's start: 12.346 against a line at 12 gives
    // 346.
    const double late = std::round((lyric - scene.lines.at(scene.activeIndex).timeSeconds) * 1000);
    // A lyric time that is not a number, or lies past any integer, says nothing.
    const bool fits = std::isfinite(late) && late >= double(std::numeric_limits<qint64>::min())
                      && late < double(std::numeric_limits<qint64>::max());
    return QStringLiteral("desktop: line %1 late=%2")
        .arg(scene.activeIndex)
        .arg(fits ? QStringLiteral("%1ms").arg(qint64(late)) : QStringLiteral("unknown"));
}

} // namespace larkspin::DesktopLyricsLineSet
