// The notch's placement when nothing changed (the lyrics feed asks for one
// at every position tick) beside a bare look at the screens, which every
// placement makes; and a song's lyric lane measured over 5,000 lines beside
// the bare font measurement of the same lines.
#include "core/async/ManualClock.h"
#include "tests/support/FakeNotchParts.h"
#include "tests/support/FakeScreenWindows.h"
#include "ui/notch/NotchPlayerController.h"

#include <benchmark/benchmark.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

using namespace larkspin;

namespace {

// Builds a new list from Qt's current screens on each call. BM_RepositionUnchanged hands this
// function to the controller and BM_BareScreensLook times it alone, so both figures rest on the
// same work.
QList<NotchScreen> screens()
{
    QList<NotchScreen> list;
    for (QScreen* screen : QGuiApplication::screens()) {
        list.append({screen->geometry(), screen->availableGeometry()});
    }
    return list;
}

// Lines of two to twelve words from a vocabulary of 2,000, as long lyrics
// with little repetition would have them.
QStringList lyricLines(int count)
{
    QStringList vocabulary;
    for (int i = 0; i < 2000; ++i) {
        // Word i ends in i % 7 letters "o", which varies the word widths: 9 gives "w9oo", 14 gives
        // plain "w14".
        vocabulary.append(QStringLiteral("w%1%2").arg(i).arg(QString(i % 7, QLatin1Char('o'))));
    }
    QStringList lines;
    // The fixed seed gives the lane and bare benchmarks identical lines, so their times can be
    // compared.
    quint32 seed = 7;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
        // repeat quickly, so the shift drops eight of them and also keeps the result small enough
        // for int.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        QStringList words;
        // The first draw is 4006077, whose remainder by 11 is 9, so the first line has 11 words.
        const int n = 2 + int(next() % 11);
        for (int w = 0; w < n; ++w) {
            words.append(vocabulary.at(int(next() % 2000)));
        }
        lines.append(words.join(QLatin1Char(' ')));
    }
    return lines;
}

void BM_RepositionUnchanged(benchmark::State& state)
{
    ManualClock clock;
    test::FakeNotchWindowFactory windows;
    test::FakeScreenWindows list;
    PlayerState shown;
    shown.track = QStringLiteral("A song with a title of some length (Live)");
    // The controller is declared last because its services refer to the locals above, which must
    // outlive it.
    NotchPlayerController controller(
        NotchPlayerController::Services{
            .clock = clock,
            .windows = windows,
            .widths = NotchTextWidths::shared(),
            .makeView = [] { return std::make_unique<test::FakeNotchPill>(); },
            .screens = screens,
            .displayState = [&shown] { return shown; },
            .reduceMotion = [] { return false; },
            .fullScreen = std::make_unique<NotchFullScreenWatcher>(
                NotchFullScreenWatcher::Services{.clock = clock, .windows = &list}),
            .log = {},
        });
    controller.lyricLine = [] { return std::optional<QString>(QStringLiteral("and the line that shows")); };
    controller.lyricIdentity = [] { return QStringLiteral("subsonic:tr-1:42:7:original"); };
    controller.showLyrics = [] { return true; };
    controller.lyricContentWidth = [] { return 300.0; };
    // Shown before the loop, so the cost of first appearing stays out of the timing.
    controller.setVisible(true);
    for (auto _ : state) {
        controller.reposition(false);
    }
    // The expected count does not depend on the number of iterations, so a loop that placed the
    // window again would fail here.
    if (windows.placements.size() != 2) {
        state.SkipWithError("an unchanged placement moved the window");
    }
}
BENCHMARK(BM_RepositionUnchanged);

void BM_BareScreensLook(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(screens());
    }
}
BENCHMARK(BM_BareScreensLook);

void BM_LaneContentWidth5000(benchmark::State& state)
{
    const QStringList lines = lyricLines(5000);
    NotchTextWidths widths;
    for (auto _ : state) {
        benchmark::DoNotOptimize(widths.laneContentWidth(lines, true));
    }
}
BENCHMARK(BM_LaneContentWidth5000)->Unit(benchmark::kMillisecond);

void BM_BareMeasure5000(benchmark::State& state)
{
    const QStringList lines = lyricLines(5000);
    // Built once outside the loop, leaving only the measuring of the text in the figure.
    const QFontMetricsF metrics(NotchTextWidths::lyricFont().font());
    for (auto _ : state) {
        double total = 0;
        for (const QString& line : lines) {
            total += metrics.horizontalAdvance(line);
        }
        // Using the sum keeps the compiler from dropping the measurements.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BareMeasure5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts and screens need a GUI application
    benchmark::Initialize(&argc, argv);
    // The benchmarks were only registered before main; they run here, while the application
    // exists.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
