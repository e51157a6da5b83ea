// The desktop-lyrics stage item's sync of one frame of the five-line flowing
// stack (its nodes brought to the presented tree), offscreen with the
// software scene graph on a stage of 1280 × 553 points, beside the bare
// presented values of the same tree at the same times. Thread CPU time.
#include "OffscreenGuiMain.h"
#include "bench/DesktopLyricsFlowingStack.h"
#include "core/async/ManualClock.h"
#include "ui/desktoplyrics/DesktopLyricsStageItem.h"
#include "ui/desktoplyrics/DesktopLyricsStageScene.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

constexpr QSize kStage(1280, 553);

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The stack with what the renderer gives it to draw: line rasters of two
// pieces' rows at scale 2, soft copies, fill gradients and the depth plane.
LayerPtr dressedStage()
{
    LayerPtr root = LayerNode::create();
    root->bounds = QRectF(QPointF(), QSizeF(kStage));
    root->masksToBounds = true;
    LayerPtr stack = bench::flowingStack();
    stack->anchorPoint = {0, 0};
    stack->bounds = root->bounds;
    QMatrix4x4 eye;
    eye(3, 2) = -1.0f / 1800;
    stack->sublayerTransform.translate(640, 300);
    stack->sublayerTransform *= eye;
    stack->sublayerTransform.translate(-640, -300);
    root->addChild(stack);
    int line = 0;
    for (const LayerPtr& container : stack->children()) {
        const QImage row = filled({2400, 150}, QColor(255, 255, 255, 200));
        const QImage soft = filled({600, 40}, QColor(255, 255, 255, 90));
        container->bounds = QRectF(0, 0, 1200, 80);
        container->model.positionX = 640;
        container->model.positionY = 100 + 90 * line++;
        const LayerPtr& softLayer = container->children()[0];
        softLayer->setFrame(container->bounds);
        softLayer->backgroundColour = QColor(245, 241, 234);
        softLayer->mask->setFrame(container->bounds);
        softLayer->mask->contents = soft;
        const LayerPtr& sharp = container->children()[1];
        sharp->setFrame(container->bounds);
        const LayerPtr& rowLayer = sharp->children()[0];
        rowLayer->setFrame(QRectF(0, 0, 1200, 75));
        double x = 0;
        for (const LayerPtr& holder : rowLayer->children()) {
            holder->setFrame(QRectF(x, 0, 100, 75));
            const QRectF unit(x / 1200, 0, 100.0 / 1200, 1);
            x += 100;
            const LayerPtr& base = holder->children()[0];
            base->setFrame(QRectF(0, 0, 100, 75));
            base->contents = row;
            base->contentsRect = unit;
            const LayerPtr& fillHolder = holder->children()[1];
            fillHolder->setFrame(QRectF(0, 0, 100, 75));
            fillHolder->mask->setFrame(QRectF(0, 0, 100, 75));
            fillHolder->mask->contents = row;
            fillHolder->mask->contentsRect = unit;
            fillHolder->model.opacity = 1;
            const LayerPtr& gradient = fillHolder->children()[0];
            gradient->anchorPoint = {0, 0};
            gradient->bounds = QRectF(0, 0, 212, 75);
            gradient->gradient = LayerGradient{LayerGradient::Kind::axial, {0, 100.0 / 212, 112.0 / 212, 1}, {0, 0.5},
                                               {1, 0.5}};
            const QColor fill(255, 214, 120);
            QColor clear = fill;
            clear.setAlpha(0);
            gradient->model.gradientColours = {fill, fill, clear, clear};
        }
    }
    return root;
}

// Media times inside the advance, where every animation of the stack runs.
class Times {
public:
    explicit Times(ManualClock& clock) : clock_(clock), start_(clock.now()) {}
    void next()
    {
        step_ = step_ < 300 ? step_ + 1 : 0;
        clock_.setNow(start_ + 200ms + Clock::Duration(step_));
    }

private:
    ManualClock& clock_;
    Clock::TimePoint start_;
    int step_ = 0;
};

void BM_StageItemSync(benchmark::State& state)
{
    ManualClock clock;
    MediaClock media(clock);
    Times times(clock);
    const LayerPtr root = dressedStage();
    QQuickWindow window;
    window.resize(kStage);
    window.setColor(Qt::transparent);
    DesktopLyricsStageItem item(clock, media, window.contentItem());
    item.setSize(QSizeF(kStage));
    item.setRoot(root);
    double syncStart = 0;
    double syncSeconds = 0;
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncStart = threadSeconds(); },
                     Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window,
                     [&] { syncSeconds = threadSeconds() - syncStart; }, Qt::DirectConnection);
    // The first frame makes every node and texture.
    times.next();
    window.grabWindow();
    for (auto _ : state) {
        times.next();
        item.treeChanged();
        window.grabWindow();
        state.SetIterationTime(syncSeconds);
    }
    std::size_t layers = 0;
    auto count = [&](const LayerNode&) { ++layers; };
    bench::walk(*root, count);
    state.counters["layers"] = double(layers);
    state.counters["synced"] = item.framesSynced();
}
BENCHMARK(BM_StageItemSync)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_SceneSyncAlone(benchmark::State& state)
{
    ManualClock clock;
    MediaClock media(clock);
    Times times(clock);
    const LayerPtr root = dressedStage();
    QQuickWindow window;
    DesktopLyricsStageScene scene(window);
    times.next();
    scene.sync(root, media.now());
    for (auto _ : state) {
        times.next();
        const double start = threadSeconds();
        scene.sync(root, media.now());
        state.SetIterationTime(threadSeconds() - start);
    }
}
BENCHMARK(BM_SceneSyncAlone)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Baseline: the presented values of the same tree at the same times, which
// the sync reads once per layer.
void BM_BarePresentedValues(benchmark::State& state)
{
    ManualClock clock;
    MediaClock media(clock);
    Times times(clock);
    const LayerPtr root = dressedStage();
    std::vector<LayerValues> shown;
    shown.reserve(512);
    for (auto _ : state) {
        times.next();
        const double t = media.now();
        const double start = threadSeconds();
        shown.clear();
        auto visit = [&](const LayerNode& node) { shown.push_back(presentedValues(node, t)); };
        bench::walk(*root, visit);
        benchmark::DoNotOptimize(shown.data());
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["layers"] = double(shown.size());
}
BENCHMARK(BM_BarePresentedValues)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOffscreen(argc, argv, [] { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); });
}
