// The cinema renderer on a 1920 × 1080 stage at scale 2: how long a first
// scene takes from show() until its lines are on screen, beside making the
// same rasters bare; and the CPU a flowing song costs over a minute of
// frames, beside the same frame loop over an empty tree.
#include "OffscreenGuiMain.h"
#include "core/async/ManualClock.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"
#include "desktoplyrics/DesktopLyricsLayout.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

using namespace larkspin;

namespace {

constexpr double kScale = 2;

DesktopLyricsLayout::Metrics stageMetrics()
{
    return DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle,
                                        DesktopLyricsLineCount::five, DesktopLyricsFontStyle::sans,
                                        FrameRect{0, 0, 1920, 1080}, FrameRect{0, 0, 1920, 1050}, 0);
}

// Five lines: the current one in the middle fills every slot of the stack
// and leaves nothing to make ahead.
const QStringList kFiveLines{
    QStringLiteral("Under the lamps of the harbour"), QStringLiteral("we counted the ships going out"),
    QStringLiteral("one for the morning"),            QStringLiteral("two for the rain"),
    QStringLiteral("and the tide came in"),
};

// A minute of song: a line every four seconds from 2 s, with a long gap
// after the sixth, where the dots wait.
QList<LyricLine> minuteSong()
{
    const QStringList texts{
        QStringLiteral("Under the lamps of the harbour"), QStringLiteral("we counted the ships going out"),
        QStringLiteral("one for the morning"),            QStringLiteral("two for the rain"),
        QStringLiteral("and the tide came in"),           QStringLiteral("slow as a held breath"),
        QStringLiteral("over the stones"),                QStringLiteral("home again"),
        QStringLiteral("lanterns along the water"),       QStringLiteral("and nobody asking why"),
        QStringLiteral("the gulls went quiet"),           QStringLiteral("the last boat in"),
    };
    QList<LyricLine> lines;
    double time = 2;
    for (const QString& text : texts) {
        lines.append(LyricLine{QString::number(lines.size()), time, text, std::nullopt, std::nullopt});
        time += lines.size() == 6 ? 14 : 4;
    }
    return lines;
}

DesktopLyricsScene sceneOf(const QList<LyricLine>& lines, qint64 active, double songTime, double wall)
{
    DesktopLyricsScene scene;
    scene.songKey = QStringLiteral("harbour");
    scene.lines = lines;
    scene.activeIndex = active;
    scene.anchor = LyricsClockAnchor{songTime, wall, true, 0};
    scene.movement = DesktopLyricsEnergyPolicy::EffectiveMovement::flow(DesktopLyricsEnergyPolicy::Fill::sweep(30));
    scene.transitionMaxFPS = 60;
    scene.playbackRate = 1;
    return scene;
}

double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// From show() of a first scene to the replay that puts its lines on screen
// once the raster batch is in. A fresh renderer's raster thread starts with
// that batch and sets its first glyphs cold; a renderer that was cleared
// keeps its thread.
void firstSceneReady(benchmark::State& state, bool fresh)
{
    QList<LyricLine> lines;
    for (const QString& text : kFiveLines) {
        lines.append(LyricLine{QString::number(lines.size()), 10.0 + 4 * lines.size(), text, std::nullopt,
                               std::nullopt});
    }
    ManualClock clock;
    std::optional<DesktopLyricsCinemaRenderer> kept;
    for (auto _ : state) {
        if (fresh || !kept) {
            kept.reset();
            kept.emplace(clock, DesktopLyricsCinemaRenderer::Log{});
            kept->layout(stageMetrics(), kScale);
        }
        DesktopLyricsCinemaRenderer& renderer = *kept;
        renderer.clear();
        const DesktopLyricsScene scene = sceneOf(lines, 2, 18.5, double(clock.nowMs()) / 1000.0);
        const auto start = std::chrono::steady_clock::now();
        renderer.show(scene);
        renderer.rasterQueue().waitForIdle();
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        if (!renderer.hasContent() || renderer.lineLayers().size() != 5) {
            state.SkipWithError("the scene did not show its five lines");
            return;
        }
        state.SetIterationTime(seconds(end - start));
    }
}

void BM_FirstFiveLineSceneReady(benchmark::State& state) { firstSceneReady(state, true); }
BENCHMARK(BM_FirstFiveLineSceneReady)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FirstFiveLineSceneReadyClearedRenderer(benchmark::State& state) { firstSceneReady(state, false); }
BENCHMARK(BM_FirstFiveLineSceneReadyClearedRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline: the same five rasters made one after another on this thread,
// with the renderer's inputs (its fonts, the stage's type and the depth
// look's pixel scale), and nothing else.
void BM_BareFiveRasters(benchmark::State& state)
{
    const DesktopLyricsLayout::Metrics metrics = stageMetrics();
    const DesktopLyricsLineRaster::Fonts fonts(metrics.fontSize, metrics.fontStyle);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& text : kFiveLines) {
            auto raster = DesktopLyricsLineRaster::make(text, fonts, metrics.fontSize, metrics.tracking,
                                                        metrics.maxTextWidth,
                                                        kScale * DesktopLyricsCinemaMotion::depthFactor, false);
            benchmark::DoNotOptimize(raster);
        }
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
}
BENCHMARK(BM_BareFiveRasters)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the stage item reads each frame: every layer's presented values.
void presentTree(const LayerNode& node, double time)
{
    benchmark::DoNotOptimize(presentedValues(node, time));
    if (node.mask) {
        presentTree(*node.mask, time);
    }
    for (const LayerPtr& child : node.children()) {
        presentTree(*child, time);
    }
}

// A minute at 30 frames a second: the clock moves a frame, ended animations
// go, the tree is presented; the renderer gets a scene at every line change,
// as the controller hands it over, and its rasters arrive before the next
// frame.
// Reported time: the process's CPU seconds (raster queue included).
void runMinute(benchmark::State& state, bool withRenderer)
{
    const QList<LyricLine> lines = minuteSong();
    for (auto _ : state) {
        ManualClock clock;
        DesktopLyricsCinemaRenderer renderer(clock, {});
        renderer.layout(stageMetrics(), kScale);
        const LayerPtr empty = LayerNode::create();
        LayerNode& root = withRenderer ? *renderer.rootLayer() : *empty;
        const double startCpu = processSeconds();
        qint64 shown = -2;
        std::int64_t elapsedMs = 0;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            const double songTime = frame / 30.0;
            if (withRenderer) {
                qint64 active = -1;
                while (active + 1 < lines.size() && lines.at(active + 1).timeSeconds <= songTime) {
                    ++active;
                }
                if (active != shown) {
                    renderer.show(sceneOf(lines, active, songTime, double(clock.nowMs()) / 1000.0));
                    shown = active;
                    // The frames run faster than real time; rasters made
                    // in the background are in well before the next line.
                    renderer.rasterQueue().waitForIdle();
                }
                QCoreApplication::processEvents();
            }
            const std::int64_t nextMs = std::llround((frame + 1) * 1000.0 / 30.0);
            clock.advance(std::chrono::milliseconds(nextMs - elapsedMs));
            elapsedMs = nextMs;
            const double media = renderer.mediaClock().now();
            removeEndedAnimations(root, media);
            presentTree(root, media);
        }
        renderer.rasterQueue().waitForIdle();
        const double cpu = processSeconds() - startCpu;
        if (withRenderer && !renderer.hasContent()) {
            state.SkipWithError("the song never showed");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

void BM_FlowingSongMinuteCpu(benchmark::State& state) { runMinute(state, true); }
BENCHMARK(BM_FlowingSongMinuteCpu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_EmptyTreeMinuteCpu(benchmark::State& state) { runMinute(state, false); }
BENCHMARK(BM_EmptyTreeMinuteCpu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the GUI application; no window is shown.
    return runBenchmarksOffscreen(argc, argv);
}
