// The notch pill showing a song's lyric lane, on screen on the system clock
// while the song plays: a new line every 2 s rising in, the cover, and the
// level bars moving beside it; the pill's own QML over the real view model,
// offscreen, in a window of the size the controller gives the lyric pill.
// bareLineOverTime is its baseline of the same run, a bare Qt Quick window of
// the same size whose one text changes at each line:
//   LARKSPIN_NOTCH_CPU_SECONDS=30 build/default/bench/bench_NotchLaneBench

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "artwork/ArtworkService.h"
#include "bench/OffscreenGuiMain.h"
#include "bench/OverTime.h"
#include "core/async/SystemClock.h"
#include "library/HeartBridge.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/GestureTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/notch/NotchPlayerViewModel.h"
#include "ui/notch/NotchTypes.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;

namespace {

constexpr int kLineMs = 2000;

QCoro::Task<std::optional<QColor>> noTint()
{
    co_return std::nullopt;
}

PlayerState playing()
{
    PlayerState s;
    s.track = QStringLiteral("A Measured Song");
    s.artist = QStringLiteral("Bench Artist");
    s.state = QStringLiteral("playing");
    return s;
}

// The pill in its lyric state, a new line every kLineMs as a song sings them.
class Lane {
public:
    Lane()
    {
        inputs.showLyrics = true;
        inputs.lyricContentWidth = 300;
        model.setInputs(inputs);
        model.setDisplayState(playing());
        nextLine();
        window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(artwork, clock, *window.engine());
        SeasonalTimeline::install(clock, *window.engine());
        window.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setColor(Qt::black);
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchPlayerView.qml")));
        if (window.status() != QQuickView::Ready) {
            qFatal("the notch pill did not load");
        }
        window.resize(size());
        window.show();
        model.shown();
        lines.setInterval(kLineMs);
        QObject::connect(&lines, &QTimer::timeout, [this] { nextLine(); });
        lines.start();
    }

    // The window the controller gives the pill showing a line.
    QSize size() const { return model.geometry().windowSize(NotchState::lyric).toSize(); }

    void nextLine()
    {
        ++line;
        inputs.lyricLine = QStringLiteral("Line %1 of a song that goes on and on").arg(line);
        inputs.lyricIdentity = QString::number(line);
        model.setInputs(inputs);
    }

    SystemClock clock;
    QNetworkAccessManager network;
    ArtworkService artwork{network, clock};
    HeartBridge heart;
    NotchViewInputs inputs;
    NotchPlayerViewModel model{NotchPlayerViewModel::Services{
        .clock = clock,
        .textWidths = NotchTextWidths::shared(),
        .heart = &heart,
        .gestures = nullptr,
        .resolveTint = [](QString, QString, QString) { return noTint(); },
        .send = [](PlayerAction) {},
        .openPlayer = [] {},
        .openSettings = [] {},
        .popUpMenu = [](const QPoint&, const QList<StatusItem::MenuEntry>&) {},
        .motion = nullptr,
        .log = {},
    }};
    QQuickView window;
    QTimer lines;
    int line = 0;
};

QSize laneSize;

// The lane on screen for LARKSPIN_NOTCH_CPU_SECONDS (10 when unset): the
// process's share of one core, its wake-ups and the window's frames a second.
void laneOverTime(benchmark::State& state)
{
    Lane lane;
    if (lane.model.state() != NotchState::lyric) {
        state.SkipWithError("the pill does not show the lyric lane");
        return;
    }
    laneSize = lane.size();
    benchmarkOverTime(state, [&] { return overTime(lane.window, overTimeSeconds("LARKSPIN_NOTCH_CPU_SECONDS")); });
    state.counters["width"] = laneSize.width();
    state.counters["height"] = laneSize.height();
}
BENCHMARK(laneOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The bare baseline of the same run: a window of the lane's size whose one
// text changes at each line.
void bareLineOverTime(benchmark::State& state)
{
    benchmarkOverTime(state, [&] {
        return bareLineWindowOverTime(laneSize.isEmpty() ? QSize(400, 60) : laneSize, kLineMs,
                                      overTimeSeconds("LARKSPIN_NOTCH_CPU_SECONDS"));
    });
}
BENCHMARK(bareLineOverTime)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    return runBenchmarksOffscreen(argc, argv, [] {
        registerChromeTypes();
        registerGestureTypes();
        registerMarqueeTypes();
        registerNotchTypes();
        Motion::shared().setReduceMotion(false);
    });
}
