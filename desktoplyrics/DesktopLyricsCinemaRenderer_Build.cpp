// How the cinema renderer gets its lines on screen: rasters made on their
// queue and kept by the conditions they were made under, the line layers,
// building every line at its slot, the stage's entrance and a song change.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaLook.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineSet.h"
#include "desktoplyrics/DesktopLyricsCinemaPresence.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <cmath>
#include <vector>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

double DesktopLyricsCinemaRenderer::rasterPixelScale(bool depth) const
{
    // The same factor divides the lift in build, so the two must change together.
    return depth ? scale_ * depthFactor : scale_;
}

// Looks up by the renderer's present signature, depth and halo, so these must be up to date before
// lines are made. Gives null without raster inputs or for an index outside the scene.
DesktopLyricsCinemaRenderer::RasterPtr DesktopLyricsCinemaRenderer::raster(qint64 index,
                                                                           const DesktopLyricsScene& scene)
{
    const auto inputs = DesktopLyricsRasterStore::inputs(metrics_, fonts_, rasterPixelScale(depthOn_), halo_);
    if (!inputs || index < 0 || index >= scene.lines.size()) {
        return nullptr;
    }
    return rasters_.raster(index, scene.lines.at(index).text, DesktopLyricsRasterStore::key(metrics_, signature_, rasterPixelScale(depthOn_), halo_), *inputs);
}

DesktopLyricsCinemaRenderer::LinePtr DesktopLyricsCinemaRenderer::line(qint64 index, const DesktopLyricsScene& scene)
{
    if (const auto found = lines_.find(index); found != lines_.end()) {
        return found->second;
    }
    const RasterPtr made = raster(index, scene);
    if (!made) {
        return nullptr;
    }
    auto layer = std::make_shared<DesktopLyricsLineLayer>(index, *made, made->pixelsPerPoint);
    layer->setFillColour(drawn(fillColour_), drawn(fillColour_, 0));
    layer->soft->backgroundColour = drawn(warmWhite);
    // Starts unseen, as build makes the lines before it works out where they go.
    layer->container->model.opacity = 0;
    // Behind every line made before it, and behind the dots.
    layers_.stack->insertChild(0, layer->container);
    lines_[index] = layer;
    return layer;
}

// True tells show to keep the old picture. The signature and depth come as arguments because the
// members still describe the old content at this point.
bool DesktopLyricsCinemaRenderer::awaitRasters(const DesktopLyricsScene& scene, std::size_t signature, bool depth)
{
    // A replay after a batch passes once without a check. Otherwise a raster the batch did not
    // deliver would start batch after batch.
    if (rastersJustArrived_) {
        rastersJustArrived_ = false;
        return false;
    }
    // The look the scene is drawn with decides the halo, before it is applied.
    const bool halo = DesktopLyricsCinemaLook::lookOf(scene).halo;
    const auto inputs = DesktopLyricsRasterStore::inputs(metrics_, fonts_, rasterPixelScale(depth), halo);
    if (!inputs) {
        return false;
    }
    const QString key = DesktopLyricsRasterStore::key(metrics_, signature, rasterPixelScale(depth), halo);
    std::vector<std::pair<qint64, QString>> missing;
    // The line count is passed because the texts are read by index just below.
    for (const auto& [index, slot] : assignment(scene.activeIndex, presentationOf(scene), scene.lines.size())) {
        if (!rasters_.holds(index, key)) {
            missing.emplace_back(index, scene.lines.at(index).text);
        }
    }
    if (missing.empty()) {
        return false;
    }
    // The batch under way has the same key, so its completion will replay this scene too.
    if (rasters_.batchRunningFor(key)) {
        return true;
    }
    // The old content stays on screen until the newest scene is replayed.
    rasters_.startBatch(std::move(missing), key, *inputs, [this] {
        if (latest_) {
            // A copy, since show assigns latest_ and may empty it through clear while still
            // reading its argument.
            const DesktopLyricsScene newest = *latest_;
            rastersJustArrived_ = true;
            show(newest);
            // show can return before it reaches awaitRasters, for a covered or empty scene, and
            // the pass must not last into a later call.
            rastersJustArrived_ = false;
        }
    });
    return true;
}

void DesktopLyricsCinemaRenderer::prefetch(const DesktopLyricsScene& scene)
{
    const auto inputs = DesktopLyricsRasterStore::inputs(metrics_, fonts_, rasterPixelScale(depthOn_), halo_);
    if (!inputs) {
        return;
    }
    const bool single = presentationOf(scene) == Presentation::oneLine;
    const DesktopLyricsTimeline::IndexWindow keep =
        DesktopLyricsTimeline::rasterWindow(scene.activeIndex, single, shape());
    // Rasters outside the window go first, then those ahead are asked for, skipping what is held
    // or already being made.
    rasters_.keepOnly(keep.first, keep.last);

    for (qint64 index : DesktopLyricsTimeline::rasterAhead(scene.activeIndex, single, shape())) {
        if (index < 0 || index >= scene.lines.size() || rasters_.rasters().contains(index)
            || rasters_.prefetching(index)) {
            continue;
        }
        // Kept only while it lies in the window of the line shown when it arrives.
        rasters_.prefetch(index, scene.lines.at(index).text, *inputs, [this](qint64 arrived) {
            const bool oneLine = scene_ && presentationOf(*scene_) == Presentation::oneLine;
            const DesktopLyricsTimeline::IndexWindow window =
                DesktopLyricsTimeline::rasterWindow(shownIndex_, oneLine, shape());
            return arrived >= window.first && arrived <= window.last;
        });
    }
}

// Puts the stage at rest for one moment of the song without any movement of its own; callers add a
// fade, an entrance or a rise around it. It restarts the lyric clock from the given pair of times,
// so callers pass a corrected lyric time where they have one.
void DesktopLyricsCinemaRenderer::build(const DesktopLyricsScene& scene, double lyric, double now)
{
    clock_ = LyricClock{lyric, now, scene.anchor.isRunning, DesktopLyricsPlanPolicy::effectiveRate(scene.playbackRate)};
    shownIndex_ = scene.activeIndex;
    hasContent_ = true;

    const Assignment assigned = assignment(shownIndex_, presentationOf(scene), std::nullopt);
    // Lines that keep a slot are reused as they are, so a caller whose rasters have changed must
    // empty lines_ beforehand.
    DesktopLyricsLineSet::removeUnless(lines_, [&](qint64 index) { return assigned.contains(index); });
    for (const auto& [index, slot] : assigned) {
        line(index, scene);
    }
    const QMap<Slot, double> tops = slotTops(assigned);
    for (const auto& [index, slot] : assigned) {
        const auto found = lines_.find(index);
        // An index outside the scene may have a slot but gets no layer, and is passed over here.
        if (found != lines_.end() && tops.contains(slot)) {
            // With depth on, the lift is divided by the factor the rasters were enlarged by: were
            // it 1.5, a lift of 6 would be passed as 4.
            DesktopLyricsCinemaSlots::settle(*found->second, slot, tops.value(slot), isFlow(scene),
                                             lift() / (depthOn_ ? depthFactor : 1), geometry());
        }
    }
    applyActiveTimeline(scene, now);
    logLine(scene, lyric);
}

void DesktopLyricsCinemaRenderer::appear(const DesktopLyricsScene& scene, double now)
{
    DesktopLyricsCinemaPresence::enter(*layers_.presence, currentLine(), scene, designScale(), now);
}

void DesktopLyricsCinemaRenderer::songChange(const DesktopLyricsScene& scene, double lyric, double now)
{
    const Rate rate = Rate::forTransition(scene.transitionMaxFPS);
    const bool animate = scene.movement.kind() != Movement::still && !scene.covered;
    const bool depart = animate && scene.movement.kind() != Movement::crossfade;

    // The old lines blur and fade out, or go at once.
    DesktopLyricsLineSet::leaveAll(lines_, depart, now, rate);

    if (!animate) {
        build(scene, lyric, now);
        return;
    }
    if (!depart) {
        fade(0.2, now);
        build(scene, lyric, now);
        return;
    }
    build(scene, lyric, now);
    if (!metrics_) {
        return;
    }
    // The new lines are already settled in their slots, and the rise is laid over them using the
    // same assignment as build.
    DesktopLyricsLineSet::riseAll(lines_, assignment(shownIndex_, presentationOf(scene), std::nullopt),
                                  metrics_->gapAfterNext, moveGeometry(), now, rate);
}

} // namespace larkspin
