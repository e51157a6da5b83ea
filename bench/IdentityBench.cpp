/*
 * Times title cleaning, same-song comparison and key hashing on generated input. makeTitles puts
 * artist and song names into upload-like shapes with a fixed-seed generator, and titles() keeps
 * the 1,000 results for the three title benchmarks, which walk them with a wrapping index. The
 * hash benchmark makes its own 256 keys ahead of its timed loop. DoNotOptimize keeps the compiler
 * from dropping results that nothing reads.
 */
#include "core/Normalizer.h"
#include "library/SongIdentity.h"
#include "titles/TitleCleaner.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace larkspin;

// Small deterministic generator so every run cleans the same table.
struct Lcg {
    std::uint64_t state;
    // The step wraps modulo 2^64, as unsigned arithmetic does, and the top 31 bits are returned:
    // the low bits of such a generator repeat after short periods.
    std::uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[next() % N];
    }
};

// Latin names stand beside CJK, Cyrillic, Devanagari, Hangul and Arabic ones, so the timings cover
// text beyond ASCII.
const char* const kArtists[] = {
    "Aurora Lane", "The Midnight Owls", "DJ Kestrel", "Beyonc\u00e9e Rivers", "Los Caminos", "Sigur Fj\u00f6ll",
    "\u7c73\u6d25\u7384\u5e2b\u98a8", "\u30e8\u30eb\u30b7\u30ab", "\u0410\u043b\u0438\u0441\u0430", "\u0905\u0930\u093f\u091c\u0940\u0924 \u0938\u093f\u0902\u0939",
    "\ubc29\ud0c4\uc18c\ub144\ub2e8", "\u0641\u064a\u0631\u0648\u0632", "Mot\u00f6rhead Tribute", "Ana & Luis", "K-Pop Unit X",
};

// No entry here or in kArtists may contain %1 or %2, because makeTitles replaces the markers one
// after the other in the same string.
const char* const kSongs[] = {
    "Blinding Lights", "Wildflower", "Caf\u00e9 de Flore", "Don't Stop Me Now", "Summer Rain", "Ocean Eyes",
    "\u30ec\u30e2\u30f3", "\u591c\u306b\u99c6\u3051\u308b", "\u041a\u0443\u043a\u0443\u0448\u043a\u0430",
    "\u0924\u0941\u092e \u0939\u0940 \u0939\u094b", "\ubd04\ub0a0", "Tiny Dancer", "Paper Planes", "Heatwave",
    "Rock & Roll!", "Golden Hour",
};

// Decorations as uploads carry them; %1 is the artist, %2 the song.
const char* const kShapes[] = {
    "%1 - %2 (Official Music Video)",
    "%1 - %2 (Official Video) [4K]",
    "%2 (Lyric Video)",
    "%1 \u2013 %2 [Lyrics]",
    "%2 | %1 | Official Lyrical Video | T-Series",
    "%2 (feat. %1) (feat. %1)",
    "%1 - %2 ft. Guest",
    "%2 - Remastered 2011",
    "%2 (Remastered 2009)",
    "%1 - %2 - Official Video HD",
    "%2",
    "%1 - %2",
    "%2 (Live at the Arena)",
    "%2 - Live",
    "%2 *NEW* Mix",
    "%2 (Acoustic)",
    "%1 \u2022 %2 \u2022 Album",
    "%2 \U0001F3B5\U0001F525 | %1",
    "%1 - %2 | Full Video Song | Film Name | Label Music",
    "%2 Video Song | %1",
    "%1 - %2 (Visualizer)",
    "%2 [MV]",
    "%1 - %2 - YouTube",
    "%2 {HD}",
};

QStringList makeTitles(int count)
{
    Lcg rng{20240611};
    QStringList titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Three draws for each title, in separate statements so that their order, and with it the
        // table, is fixed. The artist is drawn even when the shape has no place for it.
        const QString shape = QString::fromUtf8(rng.pick(kShapes));
        const QString artist = QString::fromUtf8(rng.pick(kArtists));
        const QString song = QString::fromUtf8(rng.pick(kSongs));
        // replace() fits shapes that arg() would get wrong: in "%2 (Lyric Video)" arg() would put
        // the artist into the lowest marker present, which is %2. It also fills both places of a
        // repeated %1.
        titles.append(QString(shape).replace(QLatin1String("%1"), artist).replace(QLatin1String("%2"), song));
    }
    return titles;
}

const QStringList& titles()
{
    // Built on the first call and shared afterwards. The benchmarks call titles() before their
    // loops, so building the table is not timed.
    static const QStringList t = makeTitles(1000);
    return t;
}

void BM_TitleCleanerClean(benchmark::State& state)
{
    const QStringList& table = titles();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TitleCleaner::clean(table[i]));
        i = (i + 1) % table.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitleCleanerClean);

void BM_TitleCleanerCleanYouTubeTitle(benchmark::State& state)
{
    // The same table in the same order as BM_TitleCleanerClean, so the two figures can be set side
    // by side.
    const QStringList& table = titles();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TitleCleaner::cleanYouTubeTitle(table[i]));
        i = (i + 1) % table.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitleCleanerCleanYouTubeTitle);

void BM_SongIdentitySameSong(benchmark::State& state)
{
    const QStringList& table = titles();
    // The last artist is a null string, so half of the comparisons lack an artist on one side.
    const QString artists[] = {QStringLiteral("Aurora Lane feat. Guest"), QStringLiteral("aurora lane"),
        QString::fromUtf8("\u30e8\u30eb\u30b7\u30ab"), QString()};
    qsizetype i = 0;
    for (auto _ : state) {
        // Pairs title 0 with 3, 1 with 10, and so on. An index never meets itself: that would need
        // 6i + 3 to be a multiple of 1,000, and it is odd.
        const qsizetype j = (i * 7 + 3) % table.size();
        benchmark::DoNotOptimize(
            SongIdentity::sameSong(table[i], artists[i % 4], table[j], artists[(i + 1) % 4]));
        i = (i + 1) % table.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SongIdentitySameSong);

void BM_StableHash40ByteKey(benchmark::State& state)
{
    // Keys as callers build them: artist, title and duration joined by bars.
    QStringList keys;
    Lcg rng{7};
    for (int i = 0; i < 256; ++i) {
        QString key = QStringLiteral("artist-%1|title-%2|%3").arg(rng.next() % 100000).arg(rng.next()).arg(i);
        // Brings each key to exactly 40 characters. The longest built above has 33 (7 + 5 + 7 + 10
        // + 1 + 3), so keys are padded and not cut.
        key = key.leftJustified(40, QLatin1Char('.'), true);
        keys.append(key);
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Normalizer::stableHash(keys[i]));
        // The mask wraps the index only because there are 256 keys, a power of two; another count
        // needs another wrap.
        i = (i + 1) & 255;
    }
    state.SetItemsProcessed(state.iterations());
    // Counts one byte for each character of the ASCII key, though QString holds two, so the rate
    // reads as characters per second. The 40 must follow the length set above.
    state.SetBytesProcessed(state.iterations() * 40);
}
BENCHMARK(BM_StableHash40ByteKey);

} // namespace

BENCHMARK_MAIN();
