/*
 * Times MarqueeController::apply at a width of 200 in two cases, a configuration equal to the one
 * already applied and a text that changes on each call, both built from titleConfiguration and run
 * once main has its application object.
 */
#include "ui/chrome/MarqueeController.h"
#include "ui/chrome/MarqueeFont.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace larkspin;

namespace {

MarqueeConfiguration titleConfiguration()
{
    MarqueeConfiguration c;
    c.text = QStringLiteral("A title that is far too long to fit a two hundred point line");
    c.font = MarqueeFont(13, QStringLiteral("semibold"), QStringLiteral("default")).font();
    c.color = Qt::white;
    c.edgeFade = 12;
    return c;
}

// Views re-apply their configuration on every update; an identical one must
// cost next to nothing.
void BM_ApplyIdentical(benchmark::State& state)
{
    MarqueeController controller;
    controller.setWidth(200);
    controller.setWindowVisible(true);
    const auto config = titleConfiguration();
    // Applied once untimed, so that even the first timed call repeats a configuration.
    controller.apply(config);
    for (auto _ : state)
        controller.apply(config);
}
BENCHMARK(BM_ApplyIdentical);

// A new title: measure, lay out, restart.
void BM_ApplyNewText(benchmark::State& state)
{
    MarqueeController controller;
    controller.setWidth(200);
    controller.setWindowVisible(true);
    auto a = titleConfiguration();
    auto b = a;
    b.text += QStringLiteral(" (live)");
    bool flip = false;
    for (auto _ : state) {
        // Passes go b, a, b, a, so no call gets the text of the call before it.
        controller.apply(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_ApplyNewText);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts need a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
