// The settings window: built and shown, and fronted again, each beside a
// bare window with an empty item shown the same way in the same run.
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_SetupWindowBench

#include "core/async/SystemClock.h"
#include "bench/SettingsWindowWorld.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

// Refers to the statically linked QML plugin so that the linker keeps it; the macro has to stay
// outside the namespaces.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

struct World : bench::SettingsWindowWorld {
    // The window alone, as it was measured before the pages had bodies.
    std::unique_ptr<SetupWindowCoordinator> coordinator() { return makeCoordinator(nullptr); }

    std::unique_ptr<QQuickWindow> bareWindow()
    {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(760, 720);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { width: 760; height: 720 }", QUrl());
        auto* item = qobject_cast<QQuickItem*>(component.create());
        // The QObject parent makes the window delete the item; the visual parent set next is what
        // puts it in the scene.
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        return window;
    }
};

// Built on the first call, which must come after main has made the application; later calls share
// the same store, model and engine.
World& world()
{
    static World w;
    return w;
}

// Handles the events already pending and returns without waiting for later ones.
void settle()
{
    QCoreApplication::processEvents();
}

// The window is destroyed at the end of each pass, so the time covers building, showing and
// tearing down, as it does for the settings window below.
void BM_BareWindowBuiltAndShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = world().bareWindow();
        window->show();
        settle();
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_BareWindowBuiltAndShown)->Unit(benchmark::kMillisecond);

void BM_SettingsWindowBuiltAndShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto coordinator = world().coordinator();
        coordinator->show(SetupStartSection::settings);
        settle();
        benchmark::DoNotOptimize(coordinator->window());
    }
}
BENCHMARK(BM_SettingsWindowBuiltAndShown)->Unit(benchmark::kMillisecond);

void BM_BareWindowFrontedAgain(benchmark::State& state)
{
    auto window = world().bareWindow();
    window->show();
    settle();
    for (auto _ : state) {
        // Closing and its events stay outside the timing, so only bringing the existing window
        // back is measured.
        state.PauseTiming();
        window->close();
        settle();
        state.ResumeTiming();
        window->show();
        window->raise();
        window->requestActivate();
        settle();
    }
}
BENCHMARK(BM_BareWindowFrontedAgain)->Unit(benchmark::kMillisecond);

void BM_SettingsWindowFrontedAgain(benchmark::State& state)
{
    auto coordinator = world().coordinator();
    coordinator->show(SetupStartSection::settings);
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        coordinator->window()->close();
        settle();
        state.ResumeTiming();
        // The same coordinator is shown again, so no new coordinator is built in the loop.
        coordinator->show(SetupStartSection::settings);
        settle();
    }
}
BENCHMARK(BM_SettingsWindowFrontedAgain)->Unit(benchmark::kMillisecond);

// CPU seconds of this process so far (user and system).
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Joins the two fields into one number: 2 s and 500,000 µs give 2.5.
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Lets the event loop run for the given wall time and reports the share of
// one core the process used meanwhile.
void idle(benchmark::State& state, int seconds)
{
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // CPU time over the requested wall time: 0.3 s used in 30 s gives 1 percent. Time from all
    // threads counts, so several busy ones can pass 100.
    state.counters["cpu_percent_of_a_core"] = 100.0 * (cpuSeconds() - before) / seconds;
}

// Shared by both idle benchmarks so their figures compare; a 1.2 s period fits into it 25 times.
constexpr int idleSeconds = 30;

void BM_IdleWithBareWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = world().bareWindow();
        window->show();
        settle();
        idle(state, idleSeconds);
    }
}
BENCHMARK(BM_IdleWithBareWindow)->Iterations(1)->Unit(benchmark::kSecond);

// The real clock: the model refreshes every 1.2 s while the window is open.
void BM_IdleWithSettingsWindowOpen(benchmark::State& state)
{
    // The world's own model runs on a ManualClock, which moves only when advanced, so this
    // benchmark makes its own model and coordinator on a real clock. The order matters: the
    // coordinator is destroyed first, then the model, then the clock.
    SystemClock clock;
    World& w = world();
    SetupModel model(SetupModel::Services{
        *w.settings, clock, w.bridge, w.music, w.opener, w.revealer, [] { return true; }, QString(), {}, {}, {}, {}});
    SetupWindowCoordinator coordinator(SetupWindowCoordinator::Services{
        *w.settings, model, *w.defaults, clock, w.engine, nullptr, {}, QStringLiteral("1.0"), QStringLiteral("1"), {},
        QStringLiteral("Larkspin")});
    for (auto _ : state) {
        coordinator.show(SetupStartSection::settings);
        settle();
        // The bridge belongs to the shared world and its count may already be above zero, so only
        // the difference is reported.
        const int readsBefore = w.bridge.browserReads;
        idle(state, idleSeconds);
        state.counters["refreshes"] = w.bridge.browserReads - readsBefore;
    }
}
BENCHMARK(BM_IdleWithSettingsWindowOpen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace larkspin

int main(int argc, char** argv)
{
    // Must be set before the application is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The static world lives on after main returns, so its model is released here, while the
    // application still exists and the benchmarks' coordinators are already gone.
    larkspin::world().model.reset();
    return 0;
}
