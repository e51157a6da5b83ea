// The library page's per-keystroke work: the open playlist's filter over a
// 5,000-track list and the global search's local tier over 20,000
// candidates, each against a bare loop doing the same substring tests; and
// building the 5,000 rows of an opened playlist into the page's list model.

#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryPagePolicy.h"
#include "ui/librarypage/TrackRowPolicy.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace larkspin;

namespace {

// Gives the same tracks on each call. The title words follow the two lowest base-8 digits of the
// index: track 10 is "river morning 10", and the pairs repeat every 64 tracks.
QList<Track> tracks(int count)
{
    static const char* const words[] = {"evening", "morning", "river", "light", "shadow", "summer", "blue", "road"};
    QList<Track> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Track t;
        t.id = QStringLiteral("id-%1").arg(i);
        t.videoID = QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0'));
        t.title = QStringLiteral("%1 %2 %3").arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8])).arg(i);
        // 97 shares no factor with the 64 word pairs, so each artist meets varied titles.
        t.artist = QStringLiteral("Artist %1").arg(i % 97);
        t.artworkURL = QStringLiteral("https://art.example/%1.jpg").arg(i);
        out.append(t);
    }
    return out;
}

// One search typed letter by letter, from the broad "e" to the narrow "evening ri", which in 5,000
// tracks fits the 78 titles starting "evening river" (16, 80, 144 and so on). The eighth entry
// ends in a space, the state between two words.
const QStringList& keystrokes()
{
    static const QStringList typed{QStringLiteral("e"),        QStringLiteral("ev"),        QStringLiteral("eve"),
                                   QStringLiteral("even"),     QStringLiteral("eveni"),     QStringLiteral("evenin"),
                                   QStringLiteral("evening"),  QStringLiteral("evening "),  QStringLiteral("evening r"),
                                   QStringLiteral("evening ri")};
    return typed;
}

void BM_FilterKeystroke(benchmark::State& state)
{
    Playlist p;
    p.id = QStringLiteral("p");
    p.items = tracks(5000);
    qsizetype i = 0;
    for (auto _ : state) {
        // Each iteration is one keystroke, so the figure is a mean over the ten texts and not the
        // cost of a single one.
        const QString& q = keystrokes()[i++ % keystrokes().size()];
        benchmark::DoNotOptimize(LibraryPagePolicy::filteredTrackEntries(p, q, {}, {}));
    }
}
// CPU time is taken for the whole process, so work done on other threads would count too.
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The bare loop: the same case-insensitive containment over title and artist,
// keeping positions only.
void BM_FilterKeystrokeBareLoop(benchmark::State& state)
{
    const QList<Track> items = tracks(5000);
    qsizetype i = 0;
    for (auto _ : state) {
        // Trimming is part of the timed work; it turns "evening " back into "evening".
        const QString q = keystrokes()[i++ % keystrokes().size()].trimmed();
        QList<int> hits;
        for (int k = 0; k < items.size(); ++k) {
            if (items[k].title.contains(q, Qt::CaseInsensitive) || items[k].artist.contains(q, Qt::CaseInsensitive)) {
                hits.append(k);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_FilterKeystrokeBareLoop)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_LocalTier(benchmark::State& state)
{
    // Made once, outside the timing, and equal to the list in the bare loop below.
    const QList<Track> candidates = tracks(20000);
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& q = keystrokes()[i++ % keystrokes().size()];
        benchmark::DoNotOptimize(GlobalSearchPolicy::localMatches(candidates, q));
    }
}
BENCHMARK(BM_LocalTier)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The baseline for BM_LocalTier: it keeps the positions of candidates that contain every typed
// word, in any order. "evening ri" therefore finds "river evening 2" as well, which the filter's
// bare loop, looking for the text as a whole, does not.
void BM_LocalTierBareLoop(benchmark::State& state)
{
    const QList<Track> candidates = tracks(20000);
    qsizetype i = 0;
    for (auto _ : state) {
        const QStringList tokens = keystrokes()[i++ % keystrokes().size()].toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<int> hits;
        for (int k = 0; k < candidates.size(); ++k) {
            // The space keeps a word from matching across the end of the title and the start of
            // the artist. Joining the two for each candidate is part of the measured cost.
            const QString hay = candidates[k].title + QLatin1Char(' ') + candidates[k].artist;
            bool all = true;
            for (const QString& t : tokens) {
                // After the first missing word, && skips the remaining searches, though the loop
                // itself runs on.
                all = all && hay.contains(t, Qt::CaseInsensitive);
            }
            if (all) {
                hits.append(k);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_LocalTierBareLoop)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// What opening a 5,000-track list costs before the view draws: the entries,
// their keys, the model's reset, and the values of the rows one screen reads
// (the rest are made when the list scrolls to them).
void BM_OpenPlaylistRows(benchmark::State& state)
{
    Playlist p;
    p.id = QStringLiteral("p");
    p.items = tracks(5000);
    // The order matters: the values in the Row made below are listed in this same order.
    const QStringList roles{QStringLiteral("key"), QStringLiteral("title"), QStringLiteral("artURL"),
                            QStringLiteral("thumbScale")};
    constexpr int rowsOnScreen = 12;
    for (auto _ : state) {
        // A new model in each iteration, so that every reset starts from an empty one; making and
        // destroying it is timed too.
        KeyedListModel model(roles);
        const auto entries = LibraryPagePolicy::filteredTrackEntries(p, {}, {}, {});
        QStringList keys;
        keys.reserve(entries.size());
        for (const auto& e : entries) {
            keys.append(e.id());
        }
        // The lambda copies entries and keys because the model keeps it to make rows later. The
        // model is declared before both and so is destroyed after them, which would leave
        // references dangling.
        model.setRows(keys, [entries, keys](qsizetype i) {
            const auto display = TrackRowPolicy::derivedDisplay(entries[i].track, std::nullopt, {});
            return KeyedListModel::Row{keys[i], display.displayTitle, display.artURL,
                                       TrackRowPolicy::thumbScale(display.artURL)};
        });
        // Reads one role of the first 12 rows, standing for the screen that is drawn first.
        for (int i = 0; i < rowsOnScreen; ++i) {
            benchmark::DoNotOptimize(model.value(i, QStringLiteral("title")));
        }
        benchmark::DoNotOptimize(model.count());
    }
}
BENCHMARK(BM_OpenPlaylistRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the benchmarks run and stay until they end, which
    // BENCHMARK_MAIN leaves no room for. Qt takes its own options out of argv first, then the
    // benchmark library reads what is left.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
