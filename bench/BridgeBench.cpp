// Throughput of the loopback link's frame codec and of reading the relays'
// tab-state frames, the bridge's hot path.

#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

using namespace larkspin;

namespace {

// Makes one message body whose two placeholders both come from seq: seq 42 gives a currentTime of
// 10.5 and a seq of 42. The line breaks inside the raw string fall between members, where JSON
// allows white space.
QByteArray stateUpdateBody(int seq)
{
    return QStringLiteral(R"({"type":"STATE_UPDATE","token":"lk-dev-bridge-token-01","state":{"url":"https://www.youtube.com/watch?v=abcdefghijk",
      "title":"A song title – with some words","duration":213.4,"currentTime":%1,"playing":true,"volume":0.8,"muted":false,
      "playbackRate":1,"captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"uuid":"tab-1","seq":%2,
      "updatedAtMs":1700000000000,"eventReason":"timeupdate"}})")
        .arg(seq * 0.25)
        .arg(seq)
        .toUtf8();
}

void BM_FrameEncode64K(benchmark::State& state)
{
    const QByteArray body(64 * 1024, 'x');
    for (auto _ : state) {
        auto framed = LengthPrefixedJSON::frame(body);
        benchmark::DoNotOptimize(framed);
    }
    // Counts payload only, 65,536 bytes a pass, without what framing adds.
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_FrameEncode64K);

void BM_FrameDecode64K(benchmark::State& state)
{
    // The frame is built once, before timing, and dereferenced unchecked, so framing a body of
    // this size has to succeed.
    const QByteArray framed = *LengthPrefixedJSON::frame(QByteArray(64 * 1024, 'x'));
    QByteArray stream;
    for (int i = 0; i < 16; ++i) {
        stream += framed;
    }
    for (auto _ : state) {
        // A new decoder for each pass, so no bytes carry over and its construction and the copying
        // in of the stream are part of the time.
        FrameDecoder decoder(1'000'000);
        decoder.append(stream);
        // Draining ends at the first result that holds no QByteArray, whichever other alternative
        // it is.
        for (auto n = decoder.next(); std::holds_alternative<QByteArray>(n); n = decoder.next()) {
            benchmark::DoNotOptimize(n);
        }
    }
    // Unlike the encode figure, this counts the whole stream, framing bytes included.
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_FrameDecode64K);

// Small frames arriving a few at a time, as a relay's updates do.
void BM_SmallFramesDecoded(benchmark::State& state)
{
    const QByteArray framed = *LengthPrefixedJSON::frame(QByteArray(R"({"type":"PONG","token":"t","id":"1"})"));
    QByteArray chunk;
    for (int i = 0; i < 64; ++i) {
        chunk += framed;
    }
    // One decoder lives through all passes, so the cost of keeping its buffer over a long stream
    // shows here. Each chunk ends on a frame boundary, so every pass starts with nothing half
    // read.
    FrameDecoder decoder(1'000'000);
    for (auto _ : state) {
        decoder.append(chunk);
        for (auto n = decoder.next(); std::holds_alternative<QByteArray>(n); n = decoder.next()) {
            benchmark::DoNotOptimize(n);
        }
    }
    // The rate is per frame, not per chunk of 64.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_SmallFramesDecoded);

// A STATE_UPDATE body read into a message with its tab state, strict checks included.
void BM_StateUpdateRead(benchmark::State& state)
{
    const QByteArray body = stateUpdateBody(42);
    for (auto _ : state) {
        auto message = YouTubeBridgeMessage::fromJsonBytes(body);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StateUpdateRead);

void BM_StateUpdateWrite(benchmark::State& state)
{
    // Read before the loop, so only writing and framing are timed. The dereference relies on the
    // reader accepting the body made above.
    const auto message = *YouTubeBridgeMessage::fromJsonBytes(stateUpdateBody(42));
    for (auto _ : state) {
        auto framed = LengthPrefixedJSON::encode(message);
        benchmark::DoNotOptimize(framed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StateUpdateWrite);

} // namespace

BENCHMARK_MAIN();
