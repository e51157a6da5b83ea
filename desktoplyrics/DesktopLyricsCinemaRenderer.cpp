/*
 * Compares each incoming scene with what is on screen and picks the smallest change that brings
 * the stage up to date: a retimed fill, a move to the next line, a rebuild or a change of song.
 * The scene last accepted is kept apart from the newest one asked for, because a scene may have to
 * wait for its rasters and is then replayed from the newest. Nothing is built before a layout has
 * supplied metrics; a scene that comes earlier is held until then. While windows cover the stage
 * scenes are only noted, and the first uncovered one is built from scratch.
 */
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "core/async/Clock.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineSet.h"
#include "desktoplyrics/DesktopLyricsCinemaPresence.h"
#include "desktoplyrics/DesktopLyricsLineMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaWaiting.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;

DesktopLyricsCinemaRenderer::DesktopLyricsCinemaRenderer(Clock& clock, Log log)
    : wallClock_(clock)
    , media_(clock)
    , log_(std::move(log))
    , layers_(DesktopLyricsCinemaLayers::make())
    , fillColour_(warmWhite)
{
}

DesktopLyricsCinemaRenderer::~DesktopLyricsCinemaRenderer()
{
    // Completions of animations still on the tree refer to this renderer.
    desktopLyricsRemoveAllAnimations(*layers_.root);
}

QColor DesktopLyricsCinemaRenderer::fillColour() const { return drawn(fillColour_); }

double DesktopLyricsCinemaRenderer::now() const { return media_.now(); }

double DesktopLyricsCinemaRenderer::designScale() const { return metrics_ ? metrics_->scale : 1; }

// Null when the shown index has no layer, as after clearContent, which sets the index to -1.
DesktopLyricsLineLayer* DesktopLyricsCinemaRenderer::currentLine() const
{
    const auto found = lines_.find(shownIndex_);
    return found == lines_.end() ? nullptr : found->second.get();
}

double DesktopLyricsCinemaRenderer::projectedLyricTime(const DesktopLyricsScene& scene) const
{
    return DesktopLyricsPlanPolicy::songTimeAt(scene.anchor, double(wallClock_.nowMs()) / 1000.0,
                                               scene.playbackRate);
}

void DesktopLyricsCinemaRenderer::changed() const
{
    if (treeChanged_) {
        treeChanged_();
    }
}

int DesktopLyricsCinemaRenderer::animationCount() const { return int(desktopLyricsAnimationCount(*layers_.root)); }

QMatrix4x4 DesktopLyricsCinemaRenderer::depthPlane() const
{
    return DesktopLyricsCinemaLayers::depthPlane(metrics_, depthOn_);
}

void DesktopLyricsCinemaRenderer::layout(const DesktopLyricsLayout::Metrics& metrics, double scale)
{
    // With the same scale and form the existing lines stay and only the layers are laid out again.
    const bool reshaped = !metrics_ || scale != scale_ || !DesktopLyricsLayout::sameForm(*metrics_, metrics);
    metrics_ = metrics;
    scale_ = scale;
    fonts_.emplace(metrics.fontSize, metrics.fontStyle);

    layers_.layOut(metrics, scale, depthPlane());

    if (!hasContent_ && scene_) {
        // A copy, because scene_ is emptied before show runs; show then has no old scene to
        // compare with and treats the colours as changed.
        const DesktopLyricsScene waiting = *scene_;
        scene_.reset();
        show(waiting);
        changed();
        return;
    }
    // A covered stage is left alone here, since its lines are rebuilt anyway when it is uncovered.
    if (hasContent_ && scene_ && !isCovered_ && reshaped) {
        rasters_.dropRasters();
        DesktopLyricsLineSet::removeAll(lines_);
        const double at = now();
        if (scene_->movement.kind() != Movement::still) {
            fade(0.2, at);
        }
        build(*scene_, projectedLyricTime(*scene_), at);
    }
    changed();
}

void DesktopLyricsCinemaRenderer::fade(double seconds, double now)
{
    if (isCovered_) {
        return;
    }
    Animation a = Animation::fade();
    a.begin = now;
    a.duration = seconds;
    a.frameRate = Rate::standard();
    layers_.stack->addAnimation(QStringLiteral("crossfade"), std::move(a));
}

void DesktopLyricsCinemaRenderer::show(const DesktopLyricsScene& scene)
{
    using Change = DesktopLyricsTimeline::Change;
    // Recorded before any early return, so that a raster batch finishing later replays the newest
    // scene and not the one that started it.
    latest_ = scene;
    if (!metrics_) {
        scene_ = scene;
        return;
    }
    if (isLeaving_) {
        clear();
        // clear has just emptied latest_, so it is set a second time.
        latest_ = scene;
    }
    const double at = now();

    // Covered scenes return before any comparison or building. The lines fall behind the song
    // meanwhile, and staleUnderWindows_ makes the next uncovered scene replace them.
    if (scene.covered) {
        if (!isCovered_) {
            if (hasContent_) {
                coveredChanged(true, at);
            } else {
                layers_.presence->model.opacity = 0;
            }
        }
        isCovered_ = true;
        staleUnderWindows_ = true;
        scene_ = scene;
        changed();
        return;
    }

    const double rate = DesktopLyricsPlanPolicy::effectiveRate(scene.playbackRate);
    const double lyric = projectedLyricTime(scene);
    const std::size_t sig = DesktopLyricsTimeline::signature(scene.lines);
    const std::optional<DesktopLyricsScene> old = scene_;
    const bool stale = staleUnderWindows_;

    std::optional<DesktopLyricsTimeline::Moment> from;
    // Without content, or with stale content, there is no earlier moment worth comparing with, so
    // none is passed.
    if (hasContent_ && !stale) {
        from = DesktopLyricsTimeline::Moment{old ? old->songKey : QString(), signature_, shownIndex_,
                                             clock_.lyricAt(at), clock_.running};
    }
    Change change = DesktopLyricsTimeline::change(
        from, DesktopLyricsTimeline::Moment{scene.songKey, sig, scene.activeIndex, lyric, scene.anchor.isRunning});

    const bool flow = isFlow(scene);
    // Flowing stages use rasters of another pixel scale, so a switch of depth makes the present
    // lines unusable even within one song.
    const bool depthMismatch = hasContent_ && flow != depthOn_;
    // Returning here leaves scene_, the clock and the lines as they were, so the old picture runs
    // on. The batch's completion calls show again.
    if (!scene.lines.isEmpty()
        && (change == Change::firstScene || change == Change::newSong || depthMismatch || stale)
        && awaitRasters(scene, sig, flow)) {
        return;
    }

    bool motionChanged = false;
    bool coloursChanged = true;
    bool rateChanged = false;
    if (old) {
        motionChanged = !(old->movement == scene.movement) || old->layout != scene.layout;
        coloursChanged = old->accent != scene.accent || old->scrimStrength != scene.scrimStrength
                         || old->wallpaper != scene.wallpaper || old->textColour != scene.textColour;
        rateChanged = !(old->playbackRate == scene.playbackRate);
    }
    scene_ = scene;

    // Lines made for the other pixel scale are dropped here, because line() would otherwise hand
    // them out again by index.
    if (flow != depthOn_) {
        depthOn_ = flow;
        layers_.stack->sublayerTransform = depthPlane();
        DesktopLyricsLineSet::removeAll(lines_);
    }
    if (scene.lines.isEmpty()) {
        // A batch still running would replay a scene when it ends, so it is cancelled along with
        // the content.
        rasters_.cancelBatch();
        staleUnderWindows_ = false;
        clearContent();
        changed();
        return;
    }
    if (stale) {
        resumeFromWindows(scene, lyric, at, sig);
        changed();
        return;
    }

    if (change == Change::firstScene || change == Change::newSong) {
        // Only a new song crossfades the colours here, and it passes false for linesStay because
        // songChange replaces the lines right after.
        updateLook(scene, at, change == Change::newSong, change != Change::newSong);
    } else {
        // A new rate alone must still reach the clock and the fill, which only the retime case
        // sees to.
        if (change == Change::unchanged && rateChanged) {
            change = Change::retime;
        }
        if (coloursChanged) {
            updateLook(scene, at, true, true);
        }
    }

    const Movement movement = scene.movement.kind();
    switch (change) {
    case Change::firstScene:
        // Set before build, because raster() puts signature_ into the key it looks rasters up by.
        signature_ = sig;
        build(scene, lyric, at);
        // Comes after build, which makes the current line that the entrance brings into focus.
        appear(scene, at);
        break;
    case Change::newSong:
        signature_ = sig;
        songChange(scene, lyric, at);
        break;
    case Change::jump:
        if (movement != Movement::still) {
            fade(0.15, at);
        }
        build(scene, lyric, at);
        break;
    case Change::advance:
        // The order matters: a crossfade or a changed movement or layout rebuilds behind a fade, a
        // still stage rebuilds without one, and only what is left moves from slot to slot.
        if (movement == Movement::crossfade) {
            fade(0.2, at);
            build(scene, lyric, at);
        } else if (motionChanged) {
            fade(0.3, at);
            build(scene, lyric, at);
        } else if (movement == Movement::still) {
            build(scene, lyric, at);
        } else {
            nextLine(scene, lyric, at);
        }
        break;
    case Change::retime: {
        // Read before the clock is altered. At a projected 10.0 s, a scene saying 9.2 keeps 10.0,
        // while one saying 8.0 is 2 s behind and is taken as it is.
        const double projected = clock_.lyricAt(at);
        // Small corrections backwards would only make the fill stutter.
        clock_.lyric = (lyric < projected && projected - lyric < 1.5) ? projected : lyric;
        clock_.media = at;
        clock_.running = scene.anchor.isRunning;
        clock_.rate = rate;
        if (motionChanged) {
            fade(0.3, at);
            build(scene, clock_.lyric, at);
        } else {
            applyActiveTimeline(scene, at);
        }
        break;
    }
    case Change::unchanged:
        if (motionChanged) {
            // The scene brings no new timing, so the rebuild carries on from the running clock.
            const double projected = clock_.lyricAt(at);
            fade(0.3, at);
            build(scene, projected, at);
        }
        break;
    }

    if (scene.dimmed != isDimmed_) {
        dimChanged(scene.dimmed, at);
    }
    // Runs after the switch, since it reads the shown index and the clock that the cases above
    // set.
    scheduleExpiry(scene, at);
    prefetch(scene);
    changed();
}

void DesktopLyricsCinemaRenderer::clear()
{
    desktopLyricsRemoveAllAnimations(*layers_.root);
    clearContent();
    scene_.reset();
    latest_.reset();
    rasters_.cancelBatch();
    staleUnderWindows_ = false;
    isLeaving_ = false;
    isCovered_ = false;
    isDimmed_ = false;
    // A leave or a cover ends with the presence layer at opacity 0, and a leave may also shift it;
    // without this the next scene would start from there.
    layers_.presence->model.opacity = 1;
    layers_.presence->model.transform = LayerTransform{};
    layers_.dim->model.opacity = 1;
    changed();
}

void DesktopLyricsCinemaRenderer::clearContent()
{
    // Retiring lines are no longer in `lines_` but still in the stack.
    DesktopLyricsLineSet::removeAll(lines_);
    DesktopLyricsLineSet::sweep(*layers_.stack, layers_.dots);
    rasters_.clear();
    hasContent_ = false;
    shownIndex_ = -1;
    // Tells the next updateLook that no glow is showing.
    glowColour_.reset();
    for (const LayerPtr& dot : layers_.dots) {
        dot->model.opacity = 0;
    }
    layers_.glow->model.opacity = 0;
    layers_.expiry->model.opacity = 0;
}

void DesktopLyricsCinemaRenderer::resumeFromWindows(const DesktopLyricsScene& scene, double lyric, double now,
                                                    std::size_t signature)
{
    staleUnderWindows_ = false;
    isCovered_ = false;
    DesktopLyricsLineSet::removeAll(lines_);
    // Cleared so that a halo change in updateLook does not build the old way first; the build
    // below sets it again.
    hasContent_ = false;
    signature_ = signature;
    updateLook(scene, now, false, true);
    build(scene, lyric, now);
    coveredChanged(false, now);
    if (scene.dimmed != isDimmed_) {
        dimChanged(scene.dimmed, now);
    }
    scheduleExpiry(scene, now);
    prefetch(scene);
}

void DesktopLyricsCinemaRenderer::scheduleExpiry(const DesktopLyricsScene& scene, double now)
{
    if (hasContent_) {
        DesktopLyricsCinemaWaiting::scheduleExpiry(*layers_.expiry, scene.lines, shownIndex_, clock_, now);
    }
}

double DesktopLyricsCinemaRenderer::fadeOut()
{
    // Rasters arriving during the fade would otherwise replay a scene and bring the stage back.
    rasters_.cancelBatch();
    if (!hasContent_) {
        return 0;
    }
    const double seconds = DesktopLyricsCinemaPresence::leave(*layers_.presence, currentLine(),
                                                               scene_ && hasMotion(*scene_), designScale(), now());
    // A length of 0 means nothing was visible, so the stage is not marked as leaving. Once marked,
    // it stays so until clear, which show calls itself if a scene comes first.
    if (seconds > 0) {
        isLeaving_ = true;
        changed();
    }
    return seconds;
}

} // namespace larkspin
