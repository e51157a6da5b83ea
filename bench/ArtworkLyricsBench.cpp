// The lyrics over the cover stepping to the next line of a 2,000-line song:
// the engine's user seek, the view state, the overlay's restyled rows and its
// scroll, and one frame drawn (`grabWindow`), offscreen in a window of the
// artwork layout's size. The bare baseline steps a plain ListView over the
// same 2,000 texts the same way in the same window: a property for the
// active row, the view centred on it, one frame drawn.
// overlayOverTime keeps the overlay on screen on the system clock while the
// song plays (a new line every 2 s); bareLineOverTime is its baseline of the
// same run, a bare window of the same size whose one text changes at each line:
//   LARKSPIN_OVERLAY_CPU_SECONDS=30 build/default/bench/bench_ArtworkLyricsBench --benchmark_filter=OverTime

#include "bench/OverTime.h"
#include "core/async/ManualClock.h"
#include "core/async/SystemClock.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/PanelTypes.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStringListModel>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;

namespace {

constexpr int kLines = 2000;
constexpr QSize kArtworkSize{286, 286};

QString lineText(int i)
{
    return QStringLiteral("Line %1 of the song, a lyric of ordinary length").arg(i);
}

class AllLines final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        QList<LyricLine> lines;
        for (int i = 0; i < kLines; ++i) {
            lines.append(LyricLine{QString::number(i), 2.0 * (i + 1), lineText(i), std::nullopt, std::nullopt});
        }
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, lines, true, std::nullopt};
    }
};

// The overlay over the real engine, playing the long song from its middle,
// on a manual clock or, for the figures over time, the system's.
class Overlay {
public:
    explicit Overlay(Clock& clock) : clock(clock)
    {
        LyricsTrackContext song;
        song.title = QStringLiteral("Long");
        song.rawTitle = song.title;
        song.videoID = QStringLiteral("long");
        song.isPlaying = true;
        engine.addConsumer(LyricsConsumer::panel, song, 0, false);
        engine.followPlayback(song, false, 0, false);
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
            manual->advance(std::chrono::milliseconds(350));
        } else {
            overtime::runFor(500);
        }

        window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.setInitialProperties({{QStringLiteral("view"), QVariant::fromValue<QObject*>(&view)}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setColor(Qt::black);
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/ArtworkLyricsOverlay.qml")));
        window.resize(kArtworkSize);
        window.show();
        step(kLines / 2);
    }

    // The active line moves to `line`; returns once its frame is drawn.
    void step(int line)
    {
        engine.updatePlaybackTime(2.0 * (line + 1) + 0.5, false, true);
        QCoreApplication::processEvents();
        window.grabWindow();
    }

    int builtRows() const
    {
        const auto* list = window.rootObject()->findChild<QQuickItem*>(QStringLiteral("artworkLyricsList"));
        int built = 0;
        if (list) {
            for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
                built += child->objectName().startsWith(QStringLiteral("artworkLyricRow"));
        }
        return built;
    }

    Clock& clock;
    AllLines provider;
    LyricsEngine engine{provider, clock};
    LyricsViewState view{engine, clock};
    QQuickView window;
};

// Lets the spring and the rows' restyling run out, drawing their frames.
void settle(QQuickWindow& window)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 600) {
        QCoreApplication::processEvents();
        window.grabWindow();
    }
}

void BM_OverlayActiveLineStep(benchmark::State& state)
{
    const bool spring = state.range(0) == 1;
    Motion::shared().setReduceMotion(!spring);
    ManualClock clock;
    Overlay overlay(clock);
    int line = kLines / 2;
    for (auto _ : state) {
        if (spring) {
            state.PauseTiming();
            settle(overlay.window);
            state.ResumeTiming();
        }
        line = line + 1 < kLines - 10 ? line + 1 : kLines / 2;
        overlay.step(line);
    }
    state.counters["rows"] = overlay.builtRows();
}
// 0: reduce motion, the list jumps to the line; 1: the spring, from rest to
// its first frame (the frames after it are timed below).
BENCHMARK(BM_OverlayActiveLineStep)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayActiveLineStep)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

// One frame while the spring carries the list to the next line.
void BM_OverlaySpringFrame(benchmark::State& state)
{
    Motion::shared().setReduceMotion(false);
    ManualClock clock;
    Overlay overlay(clock);
    int line = kLines / 2;
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % 10 == 0) {
            line = line + 1 < kLines - 10 ? line + 1 : kLines / 2;
            overlay.engine.updatePlaybackTime(2.0 * (line + 1) + 0.5, false, true);
        }
        QCoreApplication::processEvents();
        overlay.window.grabWindow();
    }
}
BENCHMARK(BM_OverlaySpringFrame)->Unit(benchmark::kMillisecond);

constexpr char kBareList[] = R"(
import QtQuick
ListView {
    id: list
    property int active: -1
    spacing: 16
    cacheBuffer: 0
    header: Item { width: list.width; height: 110 }
    footer: Item { width: list.width; height: 110 }
    delegate: Text {
        required property int index
        required property string display
        x: 22
        width: ListView.view.width - 44
        text: display
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        color: "white"
        opacity: index === list.active ? 1 : 0.5
    }
    onActiveChanged: positionViewAtIndex(active, ListView.Center)
}
)";

void BM_BareListStep(benchmark::State& state)
{
    QStringList texts;
    for (int i = 0; i < kLines; ++i)
        texts << lineText(i);
    QStringListModel model(texts);
    QQuickWindow window;
    window.setColor(Qt::black);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kBareList, QUrl());
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(component.create()));
    list->setParentItem(window.contentItem());
    list->setSize(kArtworkSize);
    list->setProperty("model", QVariant::fromValue<QObject*>(&model));
    window.resize(kArtworkSize);
    window.show();
    int line = kLines / 2;
    for (auto _ : state) {
        line = line + 1 < kLines - 10 ? line + 1 : kLines / 2;
        list->setProperty("active", line);
        QCoreApplication::processEvents();
        window.grabWindow();
    }
}
BENCHMARK(BM_BareListStep)->Unit(benchmark::kMillisecond);

// The overlay on screen while the song plays: a new line every 2 s, its
// wipe, the rows' restyling and the spring's scroll.
void overlayOverTime(benchmark::State& state)
{
    Motion::shared().setReduceMotion(false);
    SystemClock clock;
    Overlay overlay(clock);
    overlay.engine.setPlaying(true);
    benchmarkOverTime(state, [&] { return overTime(overlay.window, overTimeSeconds("LARKSPIN_OVERLAY_CPU_SECONDS")); });
}
BENCHMARK(overlayOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The bare baseline of the same run: a window of the overlay's size whose
// one text changes at each line.
void bareLineOverTime(benchmark::State& state)
{
    benchmarkOverTime(state, [&] {
        return bareLineWindowOverTime(kArtworkSize, 2000, overTimeSeconds("LARKSPIN_OVERLAY_CPU_SECONDS"));
    });
}
BENCHMARK(bareLineOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine reads its timing offsets from the settings: the test ones.
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    registerChromeTypes();
    registerMarqueeTypes();
    registerLyricsTypes();
    registerArtworkViewModelType();
    registerPanelTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
