// One frame of the seasonal decorations at device pixel ratio 2 (46 flakes,
// a 400-point light string, four baubles, the tree, a 20-ray burst, 12
// confetti), beside a bare QPainter pass over the same pixels in the same run.
#include "core/async/ManualClock.h"
#include "ui/seasonal/BaubleCluster.h"
#include "ui/seasonal/ChristmasTree.h"
#include "ui/seasonal/ConfettiTrickle.h"
#include "ui/seasonal/FairyLights.h"
#include "ui/seasonal/GoldBurst.h"
#include "ui/seasonal/ReindeerFigure.h"
#include "ui/seasonal/SeasonalSVG.h"
#include "ui/seasonal/SeasonalTimeline.h"
#include "ui/seasonal/SnowField.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <memory>
#include <vector>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

struct Placed {
    SeasonalDecoration* decoration;
    QRectF rect;
};

class Frame {
public:
    Frame() : timeline(clock), image(QSize(440, 420) * 2, QImage::Format_ARGB32_Premultiplied)
    {
        image.setDevicePixelRatio(2);
        auto* snow = add<SnowField>(QRectF(0, 0, 420, 400));
        snow->setCount(46);
        snow->setSeed(34);
        snow->setStrength(1.5);
        auto* lights = add<FairyLights>(QRectF(10, 0, 400, 14));
        lights->setSeed(13);
        lights->setBulbScale(1.1);
        lights->setChaseTrigger(QStringLiteral("a"));
        auto* baubles = add<BaubleCluster>(QRectF(160, 0, 100, 34));
        baubles->setBaubleScale(0.9);
        add<ChristmasTree>(QRectF(20, 300, 60, 80));
        auto* burst = add<GoldBurst>(QRectF(200, 200, 110, 110));
        burst->setRays(20);
        burst->setSeed(5);
        burst->setRestingOpacity(0.55);
        burst->setTrigger(QStringLiteral("a"));
        auto* confetti = add<ConfettiTrickle>(QRectF(400, 40, 14, 170));
        confetti->setCount(12);
        confetti->setSeed(43);
        confetti->setPieceScale(0.8);
        confetti->setSpeed(9);
        for (auto& d : owned) {
            d->setTimeline(&timeline);
            d->setRunning(true);
        }
        // Mid-bloom and mid-chase: every ray and glow drawn.
        burst->setTrigger(QStringLiteral("b"));
        lights->setChaseTrigger(QStringLiteral("b"));
        clock.advance(670ms);
    }

    // Every decoration, or only the one at `only`.
    void draw(int only = -1)
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const Placed& p : placed) {
            if (only >= 0 && &p != &placed[static_cast<std::size_t>(only)]) {
                continue;
            }
            painter.save();
            painter.translate(p.rect.topLeft());
            p.decoration->drawInto(painter, p.rect.size());
            painter.restore();
        }
    }

    // The same pixels touched by the plainest QPainter work: one translucent
    // fill of each decoration's rectangle.
    void drawBare()
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const Placed& p : placed) {
            painter.fillRect(p.rect, QColor(255, 255, 255, 40));
        }
    }

private:
    template <typename T>
    T* add(QRectF rect)
    {
        auto item = std::make_unique<T>();
        T* raw = item.get();
        placed.push_back({raw, rect});
        owned.push_back(std::move(item));
        return raw;
    }

    ManualClock clock;
    SeasonalTimeline timeline;
    QImage image;
    std::vector<std::unique_ptr<SeasonalDecoration>> owned;
    std::vector<Placed> placed;
};

void BM_DecorationFrame(benchmark::State& state)
{
    Frame frame;
    frame.draw(); // the glow sprites are made once, before the first frame
    for (auto _ : state) {
        frame.draw();
    }
}
BENCHMARK(BM_DecorationFrame)->Unit(benchmark::kMicrosecond);

void BM_BareFrame(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state) {
        frame.drawBare();
    }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

// One decoration at a time (snow, lights, baubles, tree, burst, confetti),
// the frame's clearing included.
void BM_OneDecoration(benchmark::State& state)
{
    Frame frame;
    const int only = static_cast<int>(state.range(0));
    frame.draw(only);
    for (auto _ : state) {
        frame.draw(only);
    }
}
BENCHMARK(BM_OneDecoration)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// What a frame would pay if the figure's strings were parsed per frame; the
// figure keeps them parsed once instead.
void BM_ParseReindeerBody(benchmark::State& state)
{
    const QString body = QStringLiteral(
        "M30 52 C30 40 45 36 62 38 C76 39 85 40 89 45 C94 51 92 61 84 65 C70 70 45 70 36 66 C31 63 29 58 30 52Z"
        "M80 47 C84 37 89 29 94 22 L103 25 C99 33 95 43 93 52ZM93 18 C98 14 106 16 112 21 C115 23 115 27 112 28 "
        "C106 29 100 28 95 27ZM95 19 L88 13 L99 16ZM31 50 C26 47 25 43 28 42 C30 44 31 46 33 48ZM84 44 C88 50 90 "
        "58 86 64 C83 60 82 52 84 44Z");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SeasonalSVG::path(body));
    }
}
BENCHMARK(BM_ParseReindeerBody)->Unit(benchmark::kMicrosecond);

void BM_ReindeerFrame(benchmark::State& state)
{
    QImage image(QSize(46, 60) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    ReindeerFigure::body(); // parsed once
    double phase = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        ReindeerFigure::drawFigure(painter, QRectF(0, 0, 46, 60), phase,
                                   {Qt::white, QColor(255, 242, 214), 0.92});
        phase += 0.1;
    }
}
BENCHMARK(BM_ReindeerFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
