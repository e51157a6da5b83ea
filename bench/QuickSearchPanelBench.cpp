// The quick-search panel as the user meets it, offscreen: an already built
// panel shown again until its first frame is drawn (against a bare window of
// the same size shown and drawn), and what a hidden panel costs: the timer
// events the process receives over a stretch of idle time with the panel
// hidden, against the same stretch before the panel exists.
#include "bench/QuickSearchWorld.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;

namespace {

constexpr int kCandidates = 2000;

struct PanelWorld {
    QuickSearchWorld search{kCandidates};
    QQmlEngine engine;
    std::unique_ptr<QuickSearchPanelController> controller;

    PanelWorld()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        controller = std::make_unique<QuickSearchPanelController>(QuickSearchPanelController::Services{
            engine, [](const QString&, const QString&) {}, [] { return true; }, [] { return true; },
            [] { return true; }, [] { return QPointF(10, 10); }});
        controller->configure(search.model);
        // Built once: the first showing makes the window and its view.
        controller->show(false);
        controller->panel()->grabWindow();
        hide();
    }
    void hide()
    {
        controller->hide();
        while (controller->panel()->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

// Counts the timer events delivered anywhere in the process.
class TimerCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++count;
            if (qEnvironmentVariableIsSet("LARKSPIN_BENCH_TIMERS"))
                qWarning("timer to %s %s", watched->metaObject()->className(), qPrintable(watched->objectName()));
        }
        return false;
    }
};

int timerEventsOver(std::chrono::milliseconds span)
{
    TimerCounter counter;
    qApp->installEventFilter(&counter);
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    qApp->removeEventFilter(&counter);
    return counter.count - 1; // the stretch's own end
}

void BM_ShowBuiltPanelFirstFrame(benchmark::State& state)
{
    PanelWorld world;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        world.controller->show(false);
        QCoreApplication::processEvents();
        const QImage frame = world.controller->panel()->grabWindow();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.width());
        world.hide();
    }
}
BENCHMARK(BM_ShowBuiltPanelFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_BareWindowFirstFrame(benchmark::State& state)
{
    QQuickWindow window;
    window.resize(560, 56);
    auto* card = new QQuickItem(window.contentItem());
    card->setSize(window.size());
    window.show();
    window.grabWindow();
    window.hide();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.show();
        QCoreApplication::processEvents();
        const QImage frame = window.grabWindow();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.width());
        window.hide();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Half a second of idle time before the panel exists, then with a built
// panel hidden after a search that left a list and a focused field behind.
void BM_HiddenPanelTimerEvents(benchmark::State& state)
{
    for (auto _ : state) {
        const int bare = timerEventsOver(std::chrono::milliseconds(500));
        PanelWorld world;
        world.controller->show(false);
        world.search.model->setQuery(QStringLiteral("song 1"));
        QCoreApplication::processEvents();
        world.hide();
        // The animations' driver stops on the tick after the fade ends.
        timerEventsOver(std::chrono::milliseconds(100));
        const int hidden = timerEventsOver(std::chrono::milliseconds(500));
        state.counters["bare"] = bare;
        state.counters["hidden"] = hidden;
    }
}
BENCHMARK(BM_HiddenPanelTimerEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerChromeTypes();
    registerLibraryPageTypes();
    Motion::shared().setReduceMotion(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
