// Where the cinema renderer's lines go: which line takes which slot, how far
// each slot lies below the current line, how a line is set in its slot, and
// the text rectangle the controller measures coverage with.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaSlots.h"

#include <QtMath>

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

// Callers need no check for metrics: the default stack stands in until they are there.
DesktopLyricsStackShape DesktopLyricsCinemaRenderer::shape() const
{
    if (!metrics_) {
        return {};
    }
    return {metrics_->currentLine, metrics_->lineCount};
}

// A crossfade is shown as one line only when the scene's layout is focus; in another layout it
// uses the stack. nextLine and textBounds both decide through this method, so they agree on which
// lines have slots.
DesktopLyricsCinemaRenderer::Presentation DesktopLyricsCinemaRenderer::presentationOf(
    const DesktopLyricsScene& scene) const
{
    const Movement movement = scene.movement.kind();
    const bool oneLine = movement == Movement::focus
                         || (movement == Movement::crossfade && scene.layout == DesktopLyricsMovement::focus);
    return oneLine ? Presentation::oneLine : Presentation::stacked;
}

// Six hundredths of the font size, on the device grid. With the fallback size of 46, depth off and
// scale 2 that is 2.76, which snaps to 3. With depth on the result includes depthFactor, which the
// callers divide out again.
double DesktopLyricsCinemaRenderer::lift() const
{
    const double size = metrics_ ? metrics_->fontSize : 46;
    return DesktopLyricsCinemaSlots::snap(scale_, 0.06 * size * (depthOn_ ? depthFactor : 1));
}

// A given lineCount wins over the scene's own. With neither, nothing is assigned.
DesktopLyricsCinemaRenderer::Assignment DesktopLyricsCinemaRenderer::assignment(
    qint64 active, Presentation presentation, std::optional<qint64> lineCount) const
{
    if (!lineCount && !scene_) {
        return {};
    }
    return DesktopLyricsCinemaSlots::assignment(active, presentation == Presentation::oneLine,
                                                lineCount.value_or(scene_ ? scene_->lines.size() : 0), shape());
}

QMap<Slot, double> DesktopLyricsCinemaRenderer::slotTops(const Assignment& assigned) const
{
    if (!metrics_) {
        return {};
    }
    QMap<Slot, int> extraRows;
    for (const auto& [index, slot] : assigned) {
        const auto found = lines_.find(index);
        // Counts the rows beyond the first: three rows give 2. The size becomes an int before 1 is
        // taken off, so an empty raster gives -1 and then 0, not a huge unsigned number.
        extraRows[slot] = found == lines_.end() ? 0 : std::max<int>(0, int(found->second->raster.rows.size()) - 1);
    }
    return DesktopLyricsCinema::slotTops(shape(), extraRows, metrics_->lineHeight, metrics_->gapToNext,
                                         metrics_->gapAfterNext, metrics_->gapToPrevious);
}

// Does nothing without metrics, because geometry() dereferences them.
void DesktopLyricsCinemaRenderer::place(DesktopLyricsLineLayer& line, Slot slot, double top)
{
    if (metrics_) {
        DesktopLyricsCinemaSlots::place(line, slot, top, geometry());
    }
}

// Needs metrics_ to be set. The result refers to the metrics instead of copying them, so use it at
// once and don't keep it across a change of metrics_.
DesktopLyricsCinemaSlots::StageGeometry DesktopLyricsCinemaRenderer::geometry() const
{
    return {*metrics_, shape(), depthOn_, scale_};
}

// Gives nothing until there is content, a scene, metrics and a layer for the chosen line, so the
// caller must handle an empty result.
std::optional<QRectF> DesktopLyricsCinemaRenderer::textBounds() const
{
    if (!hasContent_ || !metrics_ || !scene_) {
        return std::nullopt;
    }
    const Assignment assigned = assignment(shownIndex_, presentationOf(*scene_), std::nullopt);
    const QMap<Slot, double> tops = slotTops(assigned);
    std::optional<std::pair<qint64, Slot>> chosen;
    for (const int distance : {0, 1}) {
        for (const auto& [index, slot] : assigned) {
            if (slot.distance == distance) {
                chosen = std::pair(index, slot);
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    const auto found = lines_.find(chosen->first);
    if (found == lines_.end() || !tops.contains(chosen->second)) {
        return std::nullopt;
    }
    return DesktopLyricsCinemaSlots::textRect(found->second->raster, chosen->second, tops.value(chosen->second),
                                              geometry());
}

} // namespace larkspin
