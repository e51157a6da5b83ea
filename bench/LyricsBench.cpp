/*
 * Times parsing a generated enhanced LRC text and, apart from it, finding the active line as
 * playback time moves on, each with its input built before the timed loop.
 */
#include "lyrics/LRCParser.h"
#include "lyrics/LyricsSync.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// 5,000 lines of enhanced LRC, four timed words per line.
QString enhancedLrc()
{
    QString text;
    for (int i = 0; i < 5000; ++i) {
        const double t = i * 0.7;
        const auto tag = [](double s) {
            return QStringLiteral("%1:%2").arg(int(s) / 60, 2, 10, QLatin1Char('0')).arg(s - (int(s) / 60) * 60, 5, 'f', 2, QLatin1Char('0'));
        };
        text += QStringLiteral("[%1]<%1>Lorem <%2>ipsum <%3>dolor <%4>sit amet\n")
                    .arg(tag(t), tag(t + 0.1), tag(t + 0.2), tag(t + 0.3));
    }
    return text;
}

void BM_ParseEnhancedLrc5000(benchmark::State& state)
{
    const QString text = enhancedLrc();
    for (auto _ : state) {
        // The parsed lines die with each pass, so freeing them is timed too.
        auto lines = larkspin::LRCParser::parse(text);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ParseEnhancedLrc5000)->Unit(benchmark::kMillisecond);

void BM_GetActiveLyricIndex(benchmark::State& state)
{
    const auto lines = larkspin::LRCParser::parse(enhancedLrc());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(larkspin::LyricsSync::getActiveLyricIndex(lines, t, 0.3));
        t += 0.37;
        // The last line starts at 4999 * 0.7 = 3499.3 s, so lookups also run about 100 s past it
        // before starting over.
        if (t > 3600) {
            t = 0;
        }
    }
}
BENCHMARK(BM_GetActiveLyricIndex)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
