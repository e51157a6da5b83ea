// One look of the desktop-lyrics stage watcher: the window list read (from
// the tests' fake, so the window system's own time is not in it), every
// display measured and the windows to leave uncovered found. Sixty windows
// of a busy desktop over three displays, each with a stage's text. Beside
// it the whole look through the watcher (its queue and the hop back to the
// main thread), and the bare baseline: one loop over the same windows that
// only asks which of them meet each text.

#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "desktoplyrics/DesktopStageWatcher.h"
#include "desktoplyrics/DesktopStageWatcherPolicy.h"
#include "tests/desktoplyrics/StageWatcherFakes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace larkspin;

constexpr qint64 kBenchOwnPID = 700;

QList<DesktopScreen> threeScreens()
{
    QList<DesktopScreen> screens;
    for (int i = 0; i < 3; ++i) {
        DesktopScreen screen;
        screen.displayID = std::uint32_t(i + 1);
        screen.frame = {i * 1920.0, 0, 1920, 1080};
        screen.visibleFrame = {i * 1920.0, 0, 1920, 1052};
        screens << screen;
    }
    return screens;
}

QHash<std::uint32_t, FrameRect> textFrames()
{
    QHash<std::uint32_t, FrameRect> frames;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        frames.insert(id, {(id - 1) * 1920.0 + 320, 400, 1280, 280});
    }
    return frames;
}

// A desktop window per display, a panel, our three stages, and ordinary
// windows spread over the displays, some minimised or on other workspaces.
QList<ScreenWindow> sixtyWindows()
{
    QList<ScreenWindow> windows;
    for (int i = 0; i < 3; ++i) {
        ScreenWindow desktop;
        desktop.ownerPID = 900;
        desktop.type = ScreenWindow::Type::desktop;
        desktop.frame = QRect(i * 1920, 0, 1920, 1080);
        windows << desktop;
        ScreenWindow stage = desktop;
        stage.ownerPID = kBenchOwnPID;
        windows << stage;
    }
    ScreenWindow panel;
    panel.ownerPID = 901;
    panel.type = ScreenWindow::Type::dock;
    panel.frame = QRect(0, 0, 5760, 28);
    windows << panel;
    for (int i = 0; windows.size() < 60; ++i) {
        ScreenWindow window;
        window.ownerPID = 1000 + i % 17;
        window.frame = QRect((i * 397) % 5200, 40 + (i * 131) % 700, 500 + (i * 53) % 700, 300 + (i * 37) % 500);
        window.hidden = i % 11 == 0;
        window.onCurrentWorkspace = i % 7 != 0;
        window.active = i == 40;
        windows << window;
    }
    return windows;
}

void BM_MeasureOneLook(benchmark::State& state)
{
    test::FakeScreenWindows windows;
    windows.setWindows(sixtyWindows());
    const QList<DesktopScreen> screens = threeScreens();
    const QHash<std::uint32_t, FrameRect> text = textFrames();
    for (auto _ : state) {
        const auto targets = DesktopStageWatcherPolicy::lookTargets(screens, text);
        const QList<ScreenWindow> listed = windows.list().value_or(QList<ScreenWindow>{});
        benchmark::DoNotOptimize(DesktopStageWatcherPolicy::measure(targets, listed, kBenchOwnPID));
        benchmark::DoNotOptimize(DesktopStageWatcherPolicy::uncoveredFrames(listed, 1080));
    }
}
BENCHMARK(BM_MeasureOneLook);

void BM_WatcherLook(benchmark::State& state)
{
    ManualClock clock;
    test::FakeScreenWindows windows;
    windows.setWindows(sixtyWindows());
    test::FakeDesktopScreenList screens;
    screens.setScreens(threeScreens());
    test::FakeLoginSession session;
    test::FakeScreenSaverState screenSaver;
    test::FakeSleepWake sleepWake;
    SerialQueue queue(QStringLiteral("bench.stagewatcher"));
    DesktopStageWatcher watcher({clock, windows, screens, session, screenSaver, sleepWake, queue, kBenchOwnPID,
                                 [](const QString&, const QString&) {}});
    watcher.coverageFrames = [] { return textFrames(); };
    int applied = 0;
    watcher.onWindows = [&](const QList<FrameRect>&) { ++applied; };
    watcher.start();
    while (applied == 0) {
        queue.waitForIdle();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        const int before = applied;
        watcher.look();
        while (applied == before) {
            queue.waitForIdle();
            QCoreApplication::processEvents();
        }
    }
    watcher.stop();
}
BENCHMARK(BM_WatcherLook);

// The least a look could do: one pass over the same windows per display.
void BM_BareLoopBaseline(benchmark::State& state)
{
    const QList<ScreenWindow> windows = sixtyWindows();
    const QHash<std::uint32_t, FrameRect> text = textFrames();
    for (auto _ : state) {
        int meeting = 0;
        for (const FrameRect& frame : text) {
            const QRectF rect = frame.toQt(1080);
            for (const ScreenWindow& window : windows) {
                meeting += QRectF(window.frame).intersects(rect) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(meeting);
    }
}
BENCHMARK(BM_BareLoopBaseline);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
