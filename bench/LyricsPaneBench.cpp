// The lyrics pane's list on a song of 2,000 lines: what one step of the
// active line costs, from the engine's new position until the list has laid
// itself out again (the rows it shows, the depth of each, the centring), in
// an offscreen window of the pane's list size. The list is the pane's own
// QML over the real engine, the lyric views' state, the glide memory and the
// real rows; the pane's model is stood in for by an object answering with
// the same rules (LyricsPanePolicy), as the full model needs the whole
// coordinator. The bare baseline steps a plain ListView of the same 2,000
// lines (one Text each) by the same index, centred the same way, in the same
// window.
// BM_PaneListFramesOfALine, BM_PanePreviewFramesOfALine (the pane's
// three-line preview, its first face) and BM_PaneListWipeFrames step Qt's
// animations by hand (tests/support/SteppedFrames) and draw each frame the
// window asks for at once: the frames one line draws and the main thread's
// CPU time for them, apart for the rows' springs and glide (the wipe held
// still) and for the wipe alone (everything else at rest). The animations
// step 16 ms at a time, as Qt's own timer ticks; the preview's /paced case
// steps them 34 ms at a time, as they tick where Qt Quick draws in software
// (PacedAnimationDriver).
// BM_PaneListGrabsOfALine, with LARKSPIN_PANE_GRABS naming a folder, saves
// the list as drawn after every step of the same stepping over three lines
// (step-LINE-STEP.png), to compare two builds' pixels mid-spring.
// paneOverTime keeps the same list on screen on the system clock while the
// song plays and while it is paused (the idle pane), and playing over the
// panel's backdrop as the panel has it under the pane (drawn from its still
// picture, and drawn live as where shader effects draw); bareLineOverTime is
// their baseline of the same run, a bare window of the same size whose one
// text changes at each line:
//   LARKSPIN_PANE_CPU_SECONDS=30 build/default/bench/bench_LyricsPaneBench --benchmark_filter=OverTime

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "bench/MainThreadGaps.h"
#include "bench/OverTime.h"
#include "core/async/ManualClock.h"
#include "core/async/SystemClock.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "tests/support/SteppedFrames.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Rendering.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/LyricsPanePolicy.h"
#include "ui/panel/PanelTypes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

constexpr int kLines = 2000;
constexpr double kLineSeconds = 2.0;
constexpr QSize listSize{272, 168};

class ManyLines final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        QList<LyricLine> lines;
        for (int i = 0; i < kLines; ++i) {
            lines.append(LyricLine{QString::number(i), kLineSeconds * (i + 1),
                                   QStringLiteral("Line %1 of a song that goes on and on").arg(i), std::nullopt,
                                   std::nullopt});
        }
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, lines, true, std::nullopt};
    }
};

// The pane's model as the three-line preview asks it, with the pane's rules:
// the rows around the engine's active line and the key that swaps the active row.
class PreviewPane : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList previewTexts READ previewTexts NOTIFY lyricsChanged)
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY lyricsChanged)
public:
    explicit PreviewPane(LyricsEngine& engine) : engine_(engine)
    {
        connect(&engine_, &LyricsEngine::stateChanged, this, &PreviewPane::lyricsChanged);
    }
    QStringList previewTexts() const
    {
        const LyricsState& state = engine_.state();
        const LyricsPanePolicy::PreviewRows rows = LyricsPanePolicy::previewRows(state.activeLineIndex);
        return {LyricsPanePolicy::lineText(state.lines, rows.previous),
                LyricsPanePolicy::lineText(state.lines, rows.active),
                LyricsPanePolicy::lineText(state.lines, rows.next)};
    }
    QString previewKey() const { return QStringLiteral("active3-") + QString::number(engine_.state().activeLineIndex); }
    Q_INVOKABLE void setExpanded(bool) {}

signals:
    void lyricsChanged();

private:
    LyricsEngine& engine_;
};

// The pane's model as the list asks it, with the pane's rules.
class ListPane : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString scrollFor(int from, int to) const
    {
        return LyricsPanePolicy::toString(LyricsPanePolicy::scrollOnActiveChange(from, to, false));
    }
    Q_INVOKABLE int restingLine(int active) const { return int(LyricsPanePolicy::restingScrollTarget(active)); }
    Q_INVOKABLE void seekToLineAt(int) {}
    Q_INVOKABLE void setExpanded(bool) {}
};

void settle(ManualClock& clock)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        clock.advance(0ms);
    }
}

// The engine playing the 2,000-line song on `clock`, its view state, and a window.
struct World {
    explicit World(Clock& clock) : clock(clock)
    {
        engine.addConsumer(LyricsConsumer::panel,
                           LyricsTrackContext{.source = LyricsSource::localFiles, .title = QStringLiteral("Long"),
                                              .url = QStringLiteral("file:///long.flac"), .duration = 5000,
                                              .isPlaying = true},
                           0, false);
        waitFor(1s);
        if (viewState.lineCount() != kLines) {
            qFatal("the engine has no lines");
        }
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(listSize);
        // The pane's dark backdrop, so that grabs show its white text.
        view.setColor(Qt::black);
    }

    void show(QQuickItem* root)
    {
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(listSize));
        view.show();
        waitFor(0ms);
        view.grabWindow();
    }

    // Lets `d` pass: driven on a manual clock, waited for on the system's.
    void waitFor(Clock::Duration d)
    {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
            manual->advance(d);
            settle(*manual);
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(d, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The pane's list over this song, as the pane makes it.
    std::unique_ptr<QQuickItem> makeList(ListPane& pane, QObject& glideBox)
    {
        rootComponent = std::make_unique<QQmlComponent>(view.engine(),
                                                        QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/LyricsList.qml")));
        QQmlComponent& component = *rootComponent;
        std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(component.createWithInitialProperties({
            {QStringLiteral("pane"), QVariant::fromValue<QObject*>(&pane)},
            {QStringLiteral("lyrics"), QVariant::fromValue<QObject*>(&viewState)},
            {QStringLiteral("glideBox"), QVariant::fromValue<QObject*>(&glideBox)},
        })));
        if (!list) {
            qFatal("%s", qPrintable(component.errorString()));
        }
        show(list.get());
        return list;
    }

    // The pane's three-line preview over this song, as the pane makes it.
    std::unique_ptr<QQuickItem> makePreview(PreviewPane& pane)
    {
        rootComponent = std::make_unique<QQmlComponent>(
            view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/LyricsPreview.qml")));
        std::unique_ptr<QQuickItem> preview(qobject_cast<QQuickItem*>(rootComponent->createWithInitialProperties({
            {QStringLiteral("pane"), QVariant::fromValue<QObject*>(&pane)},
            {QStringLiteral("lyrics"), QVariant::fromValue<QObject*>(&viewState)},
        })));
        if (!preview) {
            qFatal("%s", qPrintable(rootComponent->errorString()));
        }
        show(preview.get());
        return preview;
    }

    std::unique_ptr<QObject> makeGlideBox()
    {
        QQmlComponent box(view.engine());
        box.setData("import Larkspin\nLyricGlideBox {}", QUrl());
        return std::unique_ptr<QObject>(box.create());
    }

    Clock& clock;
    std::unique_ptr<QQmlComponent> rootComponent;
    ManyLines provider;
    LyricsEngine engine{provider, clock};
    LyricsViewState viewState{engine, clock};
    QQuickView view;
};

// The active line walks forward one line per iteration (the spring's
// small step), wrapping at the end.
void BM_PaneListActiveLineStep(benchmark::State& state)
{
    ManualClock clock;
    World world(clock);
    ListPane pane;
    const std::unique_ptr<QObject> glide = world.makeGlideBox();
    const std::unique_ptr<QQuickItem> list = world.makeList(pane, *glide);
    auto* listView = list->findChild<QQuickItem*>(QStringLiteral("lyricsList"));
    int line = 0;
    for (auto _ : state) {
        line = (line + 1) % kLines;
        QElapsedTimer timer;
        timer.start();
        world.engine.updatePlaybackTime(kLineSeconds * (line + 1) + 0.5, false, true);
        listView->ensurePolished();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (world.viewState.activeLineIndex() != line) {
            qFatal("the active line did not follow");
        }
        QCoreApplication::processEvents();
    }
    state.counters["rowsMade"] = double(listView->property("contentItem").value<QQuickItem*>()->childItems().size());
}
BENCHMARK(BM_PaneListActiveLineStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

// The pane's list, or its preview, in a world on a manual clock, its
// animations stepped by hand.
enum class Face { list, preview };

struct SteppedList {
    explicit SteppedList(Face face = Face::list)
    {
        driver.install();
        list = face == Face::list ? world.makeList(pane, *glide) : world.makePreview(previewPane);
        frames = std::make_unique<test::SteppedFrames>(world.view, driver);
        toLine(100);
        world.engine.setPlaying(true);
        steps(100, 16);
    }
    ~SteppedList()
    {
        frames.reset();
        driver.uninstall();
    }

    void toLine(int line) { world.engine.updatePlaybackTime(kLineSeconds * (line + 1) + 0.5, false, true); }
    int steps(int count, qint64 ms)
    {
        int drawn = 0;
        for (int i = 0; i < count; ++i) {
            drawn += frames->step(ms);
        }
        return drawn;
    }

    // Runs `drawFrames` (which answers the frames it drew) as one timed
    // iteration: the main thread's CPU time for it.
    void timed(benchmark::State& state, const std::function<int()>& drawFrames)
    {
        const double start = bench::threadCpuMicroseconds();
        framesDrawn += drawFrames();
        const double spent = bench::threadCpuMicroseconds() - start;
        cpuMicroseconds += spent;
        state.SetIterationTime(spent / 1e6);
    }
    void report(benchmark::State& state, const char* framesName) const
    {
        state.counters[framesName] = double(framesDrawn) / double(state.iterations());
        state.counters["usPerFrame"] = framesDrawn > 0 ? cpuMicroseconds / framesDrawn : 0;
    }

    ManualClock clock;
    World world{clock};
    ListPane pane;
    PreviewPane previewPane{world.engine};
    int framesDrawn = 0;
    double cpuMicroseconds = 0;
    test::SteppedAnimationDriver driver;
    const std::unique_ptr<QObject> glide = world.makeGlideBox();
    std::unique_ptr<QQuickItem> list;
    std::unique_ptr<test::SteppedFrames> frames;
};

// One line on, the wipe held still (the manual clock stands): the rows
// spring to their new depth and the list glides (the preview: the active row
// swaps and its neighbours move aside), `stepMs` a step for a second. The
// time is the main thread's CPU time for the line.
void framesOfALine(benchmark::State& state, Face face, int stepMs)
{
    SteppedList stepped(face);
    int line = 100;
    for (auto _ : state) {
        stepped.timed(state, [&] {
            stepped.toLine(++line);
            // Just short of a second: 62 steps of 16 ms.
            return stepped.steps(992 / stepMs, stepMs);
        });
    }
    stepped.report(state, "framesPerLine");
}
void BM_PaneListFramesOfALine(benchmark::State& state) { framesOfALine(state, Face::list, 16); }
BENCHMARK(BM_PaneListFramesOfALine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
void BM_PanePreviewFramesOfALine(benchmark::State& state, int stepMs) { framesOfALine(state, Face::preview, stepMs); }
BENCHMARK_CAPTURE(BM_PanePreviewFramesOfALine, qt, 16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_PanePreviewFramesOfALine, paced, int(Rendering::softwareFrameInterval.count()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// The wipe alone: each line stepped to and its springs left to settle
// untimed, then 1.36 s of it sung with every row at rest, the wipe clock's
// ticks (at most 30 a second) as the manual clock moves 34 ms a step. The
// time is the main thread's CPU time for that part of the line.
void BM_PaneListWipeFrames(benchmark::State& state)
{
    SteppedList stepped;
    int line = 100;
    for (auto _ : state) {
        stepped.toLine(++line);
        stepped.steps(62, 16);
        stepped.timed(state, [&] {
            int drawn = 0;
            for (int i = 0; i < 40; ++i) {
                stepped.clock.advance(34ms);
                drawn += stepped.frames->step(34);
            }
            return drawn;
        });
        if (stepped.world.viewState.activeLineIndex() != line) {
            qFatal("the line ended while its wipe was measured");
        }
    }
    stepped.report(state, "framesPerLine");
}
BENCHMARK(BM_PaneListWipeFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PaneListGrabsOfALine(benchmark::State& state)
{
    const QString folder = qEnvironmentVariable("LARKSPIN_PANE_GRABS");
    if (folder.isEmpty()) {
        state.SkipWithError("LARKSPIN_PANE_GRABS names no folder");
        return;
    }
    SteppedList stepped;
    int saved = 0;
    for (auto _ : state) {
        for (int line = 101; line <= 103; ++line) {
            stepped.toLine(line);
            for (int step = 0; step < 62; ++step) {
                stepped.frames->step(16);
                const QString name = QStringLiteral("%1/step-%2-%3.png").arg(folder).arg(line).arg(step, 2, 10, QLatin1Char('0'));
                if (!stepped.world.view.grabWindow().save(name)) {
                    qFatal("could not save %s", qPrintable(name));
                }
                ++saved;
            }
        }
    }
    state.counters["grabs"] = saved;
}
BENCHMARK(BM_PaneListGrabsOfALine)->Iterations(1);

// The engine's part of the step alone: the new position, the active line
// and the views' state following it.
void BM_EngineStepOnly(benchmark::State& state)
{
    ManualClock clock;
    World world(clock);
    int line = 0;
    for (auto _ : state) {
        line = (line + 1) % kLines;
        QElapsedTimer timer;
        timer.start();
        world.engine.updatePlaybackTime(kLineSeconds * (line + 1) + 0.5, false, true);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_EngineStepOnly)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

// The same step on a bare ListView of the same lines.
void BM_BareListViewStep(benchmark::State& state)
{
    ManualClock clock;
    World world(clock);
    QQmlComponent component(world.view.engine());
    component.setData("import QtQuick\n"
                      "ListView {\n"
                      "  id: list\n"
                      "  property int active: -1\n"
                      "  objectName: 'bare'\n"
                      "  spacing: 11; topMargin: 58; bottomMargin: 58; clip: true\n"
                      "  delegate: Text { required text; width: ListView.view.width;"
                      " wrapMode: Text.Wrap; color: 'white' }\n"
                      "  onActiveChanged: positionViewAtIndex(active, ListView.Center)\n"
                      "}\n",
                      QUrl());
    auto* list = qobject_cast<QQuickItem*>(component.create());
    if (!list) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    list->setProperty("model", QVariant::fromValue<QObject*>(world.viewState.lines()));
    world.show(list);
    int line = 0;
    for (auto _ : state) {
        line = (line + 1) % kLines;
        QElapsedTimer timer;
        timer.start();
        list->setProperty("active", line);
        list->ensurePolished();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QCoreApplication::processEvents();
    }
    delete list;
}
BENCHMARK(BM_BareListViewStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

// What lies under the list: the window's plain colour, or the panel's
// surface and backdrop (glowing in an accent) as the panel has them under
// the pane, the backdrop from its picture or drawn live.
enum class Under { plain, backdropPictured, backdropDrawn };

std::unique_ptr<QQuickItem> makeBackdrop(World& world, Under under)
{
    if (under == Under::plain) {
        return nullptr;
    }
    QQmlComponent component(world.view.engine());
    component.setData(QByteArray("import QtQuick\nimport Larkspin\n"
                                 "Rectangle { color: PanelPalette.surface; radius: 26; border.color: Qt.rgba(1, 1, 1, 0.08)\n"
                                 "  PanelBackdrop { anchors.fill: parent; radius: 26; accent: \"#c83c14\"; accentShown: true; "
                                 "pictured: ")
                          + (under == Under::backdropPictured ? "true" : "false") + " } }",
                      QUrl());
    std::unique_ptr<QQuickItem> backdrop(qobject_cast<QQuickItem*>(component.create()));
    if (!backdrop) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    backdrop->setParentItem(world.view.contentItem());
    backdrop->setSize(QSizeF(listSize));
    return backdrop;
}

// The list on screen for LARKSPIN_PANE_CPU_SECONDS (10 when unset) on the
// system clock, the song playing (a new line every 2 s, each with its wipe)
// or paused (the idle pane): the process's share of one core, its wake-ups
// and the window's frames a second.
void paneOverTime(benchmark::State& state, bool playing, Under under)
{
    SystemClock clock;
    World world(clock);
    ListPane pane;
    const std::unique_ptr<QQuickItem> backdrop = makeBackdrop(world, under);
    const std::unique_ptr<QObject> glide = world.makeGlideBox();
    const std::unique_ptr<QQuickItem> list = world.makeList(pane, *glide);
    world.engine.updatePlaybackTime(kLineSeconds * 100, false, true);
    world.engine.setPlaying(playing);
    benchmarkOverTime(state, [&] { return overTime(world.view, overTimeSeconds("LARKSPIN_PANE_CPU_SECONDS")); });
}

// The bare baseline of the same run: a window of the list's size whose one
// text changes at each line.
void bareLineOverTime(benchmark::State& state)
{
    benchmarkOverTime(state, [&] {
        return bareLineWindowOverTime(listSize, int(kLineSeconds * 1000), overTimeSeconds("LARKSPIN_PANE_CPU_SECONDS"));
    });
}
// The floor of any wipe redrawn at its most, 30 times a second: the same
// bare window with its text changing on the wipe clock's interval.
void bareWipeRateOverTime(benchmark::State& state)
{
    benchmarkOverTime(state, [&] {
        return bareLineWindowOverTime(listSize, int(LyricWipeClock::frameInterval.count()),
                                      overTimeSeconds("LARKSPIN_PANE_CPU_SECONDS"));
    });
}
BENCHMARK_CAPTURE(paneOverTime, playing, true, Under::plain)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(paneOverTime, paused, false, Under::plain)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(paneOverTime, playingOverBackdrop, true, Under::backdropPictured)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(paneOverTime, playingOverDrawnBackdrop, true, Under::backdropDrawn)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(bareLineOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(bareWipeRateOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine reads and writes its timing offsets in the settings: keep them here.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QGuiApplication app(argc, argv);
    registerChromeTypes();
    registerMarqueeTypes();
    registerLyricsTypes();
    // The list's rows fade at its edges by ArtworkLyrics' rule.
    registerPanelTypes();
    Motion::shared().setReduceMotion(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "LyricsPaneBench.moc"
