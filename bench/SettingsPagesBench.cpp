// The settings pages: switching between two pages with bodies beside
// switching between two pages that show their hero alone, in the same
// window and run; and the main thread's longest turn while a cache folder of
// 20,000 files is cleared, beside the same timer with nothing to do.
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_SettingsPagesBench

#include "core/async/SystemClock.h"
#include "library/FavoritesStore.h"
#include "ui/setup/CacheClearer.h"
#include "ui/setup/SetupView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "bench/MainThreadGaps.h"
#include "bench/SettingsWindowWorld.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

struct World : bench::SettingsWindowWorld {
    std::unique_ptr<SetupWindowCoordinator> coordinator = makeCoordinator(services.get());

    World()
    {
        coordinator->show(SetupStartSection::settings);
        QCoreApplication::processEvents();
    }
};

// Made in main, after the application and ended before it: the window and
// its QML engine must not outlive the application object.
World* theWorld = nullptr;

World& world()
{
    return *theWorld;
}

// One page change drawn: the page's body made and a frame rendered.
void switchTo(const QString& page)
{
    world().coordinator->view()->selectSection(page);
    QCoreApplication::processEvents();
    world().coordinator->window()->grabWindow();
}

void pingPong(benchmark::State& state, const QString& a, const QString& b)
{
    bool first = true;
    for (auto _ : state) {
        switchTo(first ? a : b);
        first = !first;
    }
}

// Baseline: two pages that show their hero alone.
void BM_SwitchBetweenEmptyPages(benchmark::State& state)
{
    pingPong(state, QStringLiteral("YouTube"), QStringLiteral("Spotify"));
}
BENCHMARK(BM_SwitchBetweenEmptyPages)->Unit(benchmark::kMillisecond);

void BM_SwitchGeneralAndKeyboardShortcuts(benchmark::State& state)
{
    pingPong(state, QStringLiteral("General"), QStringLiteral("Keyboard shortcuts"));
}
BENCHMARK(BM_SwitchGeneralAndKeyboardShortcuts)->Unit(benchmark::kMillisecond);

void BM_SwitchNotchAndMenuBar(benchmark::State& state)
{
    pingPong(state, QStringLiteral("Notch"), QStringLiteral("Tray"));
}
BENCHMARK(BM_SwitchNotchAndMenuBar)->Unit(benchmark::kMillisecond);

void BM_SwitchGesturesAndHelp(benchmark::State& state)
{
    pingPong(state, QStringLiteral("Gestures"), QStringLiteral("Help"));
}
BENCHMARK(BM_SwitchGesturesAndHelp)->Unit(benchmark::kMillisecond);

using bench::Gaps;
using bench::longestGaps;
using bench::median;
using bench::wallMilliseconds;

void fill(const QString& cache, int files)
{
    for (int i = 0; i < files; ++i) {
        const QString folder = QDir(cache).filePath(QStringLiteral("art/%1").arg(i / 500));
        if (i % 500 == 0) {
            QDir().mkpath(folder);
        }
        QFile f(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
}

QCoro::Task<> clearThenQuit(CacheClearer& clearer, QEventLoop& loop)
{
    co_await clearer.clear();
    loop.quit();
}

void BM_MainThreadWhileClearing20000Files(benchmark::State& state)
{
    QTemporaryDir home;
    SystemClock clock;
    const QString cache = home.filePath(QStringLiteral("cache"));
    FavoritesStore favorites(home.path(), clock);
    CacheClearer clearer({cache, favorites, {}});
    std::vector<double> clearingWall, clearingCpu, idleWall, idleCpu, elapsed;
    for (auto _ : state) {
        state.PauseTiming();
        fill(cache, 20000);
        state.ResumeTiming();
        const Gaps idle = longestGaps([](QEventLoop& loop) { QTimer::singleShot(300, &loop, &QEventLoop::quit); });
        const double started = wallMilliseconds();
        std::optional<QCoro::Task<>> running;
        const Gaps clearing = longestGaps([&](QEventLoop& loop) { running.emplace(clearThenQuit(clearer, loop)); });
        elapsed.push_back(wallMilliseconds() - started);
        idleWall.push_back(idle.wall);
        idleCpu.push_back(idle.cpu);
        clearingWall.push_back(clearing.wall);
        clearingCpu.push_back(clearing.cpu);
    }
    state.counters["stall_wall_ms"] = median(clearingWall);
    state.counters["stall_cpu_ms"] = median(clearingCpu);
    state.counters["idle_gap_wall_ms"] = median(idleWall);
    state.counters["idle_gap_cpu_ms"] = median(idleCpu);
    state.counters["clear_ms"] = median(elapsed);
}
BENCHMARK(BM_MainThreadWhileClearing20000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace larkspin

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    larkspin::World world;
    larkspin::theWorld = &world;
    // The window is built and every page shown once before anything is timed.
    for (const char* page : {"General", "Notch", "Tray", "Gestures", "Keyboard shortcuts", "Help", "YouTube",
                             "Spotify"}) {
        larkspin::switchTo(QString::fromLatin1(page));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
