// Every synced lyric line reaches the notch pill as new inputs: its view
// model commits, re-reads the state's sizes and signals what changed. Its
// cost per line beside a bare baseline that only builds the same geometry
// and reads the lyric state's size.
#include "core/async/ManualClock.h"
#include "ui/chrome/Motion.h"
#include "ui/notch/NotchPlayerViewModel.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace larkspin;

namespace {

// 200 lines of a song, each with its own identity.
std::vector<NotchViewInputs> lyricLines()
{
    std::vector<NotchViewInputs> lines;
    for (int i = 0; i < 200; ++i) {
        NotchViewInputs in;
        in.showLyrics = true;
        in.lyricContentWidth = 300;
        in.lyricLine = QStringLiteral("A line of the song that is sung, number %1").arg(i);
        in.lyricIdentity = QString::number(i);
        lines.push_back(in);
    }
    return lines;
}

NotchTextWidths sevenPointWidths()
{
    return NotchTextWidths([](const QString& text, const MarqueeFont&) { return 7.0 * double(text.size()); });
}

PlayerState playing()
{
    PlayerState s;
    s.track = QStringLiteral("A Song (Official Video)");
    s.artist = QStringLiteral("The Artist");
    s.state = QStringLiteral("playing");
    return s;
}

void BM_LyricLineThroughTheViewModel(benchmark::State& state)
{
    ManualClock clock;
    NotchTextWidths widths = sevenPointWidths();
    Motion motion;
    int told = 0;
    NotchPlayerViewModel model({.clock = clock, .textWidths = widths, .motion = &motion});
    model.setOnStateChange([&told](NotchState) { ++told; });
    // A view's bindings: every group's signal has a receiver.
    int heard = 0;
    for (auto signal : {&NotchPlayerViewModel::pillChanged, &NotchPlayerViewModel::songChanged,
                        &NotchPlayerViewModel::lyricChanged, &NotchPlayerViewModel::tintChanged}) {
        QObject::connect(&model, signal, [&heard] { ++heard; });
    }
    model.setDisplayState(playing());
    model.shown();
    const auto lines = lyricLines();
    for (auto _ : state) {
        for (const NotchViewInputs& in : lines) {
            model.setInputs(in);
        }
    }
    benchmark::DoNotOptimize(heard + told);
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
}
BENCHMARK(BM_LyricLineThroughTheViewModel);

void BM_LyricLineBaseline(benchmark::State& state)
{
    NotchTextWidths widths = sevenPointWidths();
    const PlayerState s = playing();
    const auto lines = lyricLines();
    double sum = 0;
    for (auto _ : state) {
        for (const NotchViewInputs& in : lines) {
            const NotchGeometry g = widths.geometry(in.minWidth, in.notchInset, in.showArtwork, in.showLyrics, true,
                                                    in.lyricContentWidth, s.track);
            sum += g.shapeSize(NotchState::lyric).width() + double(in.lyricLine->size());
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
}
BENCHMARK(BM_LyricLineBaseline);

} // namespace

BENCHMARK_MAIN();
