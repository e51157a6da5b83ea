/*
 * Times log redaction on two fixed lines, then LogLine::prepare on the first of them; the lines
 * are constants built once, so the loops time the calls and the release of their results.
 */
#include "logging/LogLine.h"
#include "logging/LogRedaction.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// About 200 characters: an event phrase with the key=value pairs a source
// logs, one of them a web address.
const QString kTypicalLine = QStringLiteral(
    "youtube command ack id=42 action=play videoId=dQw4w9WgXcQ title=\"Some Song (Official Video)\" "
    "artist=Someone url=https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=12 elapsedMs=1234 state=playing");

// Nearly as long as the typical line, both a little under 200 characters, but with no title,
// artist, video id or web address, so a gap between the two redaction times comes from content
// rather than length.
const QString kPlainLine = QStringLiteral(
    "nowplaying poll finished source=music state=playing position=123.4 duration=245.0 generation=17 "
    "interval=1.0 sync=false notch=true desktopLyrics=false reason=timer elapsedMs=3 queued=0 attempts=1");

void BM_RedactTypicalLine(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(larkspin::LogRedaction::redact(kTypicalLine));
    }
    // Set after the loop, so building the label is not timed.
    state.SetLabel(QString::number(kTypicalLine.size()).toStdString() + " chars");
}
BENCHMARK(BM_RedactTypicalLine);

void BM_RedactLineWithoutSensitiveValues(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(larkspin::LogRedaction::redact(kPlainLine));
    }
    state.SetLabel(QString::number(kPlainLine.size()).toStdString() + " chars");
}
BENCHMARK(BM_RedactLineWithoutSensitiveValues);

void BM_PrepareTypicalLine(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(larkspin::LogLine::prepare(kTypicalLine));
    }
}
BENCHMARK(BM_PrepareTypicalLine);

} // namespace

BENCHMARK_MAIN();
