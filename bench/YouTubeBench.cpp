// The YouTube catalogue's reading cost: one 50-item page of playlist items
// decoded strictly and mapped to tracks, beside a bare QJsonDocument parse of
// the same bytes in the same run (the ratio is the figure to keep).
#include "sources/youtube/YouTubeCatalogPolicy.h"
#include "sources/youtube/YouTubeResponses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace larkspin;

namespace {

// A page as the Data API sends it, with the parts we do not read.
QByteArray playlistItemsPage()
{
    // Fifty items built in memory, with no file or network read, so both benchmarks work on the
    // same bytes in each run.
    QJsonArray items;
    for (int i = 0; i < 50; ++i) {
        // The index is padded to two digits, which keeps every id distinct and equally long: 7
        // gives vid07xxxxx and 42 gives vid42xxxxx.
        const QString id = QStringLiteral("vid%1xxxxx").arg(i, 2, 10, QLatin1Char('0'));
        QJsonObject thumbnails;
        for (const char* size : {"default", "medium", "high", "standard", "maxres"}) {
            // The sizes differ only in key and URL; each carries the same 480 by 360.
            thumbnails.insert(QLatin1String(size),
                              QJsonObject{{"url", QStringLiteral("https://i.ytimg.com/vi/%1/%2.jpg").arg(id, QLatin1String(size))},
                                          {"width", 480},
                                          {"height", 360}});
        }
        // The 400-character description and the escaped ampersand in the title give the parser
        // realistic bulk and text, not just short plain fields.
        items.append(QJsonObject{
            {"kind", "youtube#playlistItem"},
            {"etag", "abcdefghijklmnopqrstuvwxyz0"},
            {"id", QStringLiteral("UExpdGVtLSVsaXN0LWl0ZW0t%1").arg(i)},
            {"snippet",
             QJsonObject{{"publishedAt", "2024-05-01T12:00:00Z"},
                         {"channelId", "UCxxxxxxxxxxxxxxxxxxxxxx"},
                         {"title", QStringLiteral("Song number %1 (Official Video) &amp; more").arg(i)},
                         {"description", QString(400, u'd')},
                         {"thumbnails", thumbnails},
                         {"channelTitle", "My Channel"},
                         {"playlistId", "PLxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
                         {"position", i},
                         {"resourceId", QJsonObject{{"kind", "youtube#video"}, {"videoId", id}}},
                         {"videoOwnerChannelTitle", QStringLiteral("Artist %1").arg(i)},
                         {"videoOwnerChannelId", "UCyyyyyyyyyyyyyyyyyyyyyy"}}}});
    }
    // Compact output leaves out indentation, so the byte count used for the throughput holds no
    // padding.
    return QJsonDocument(QJsonObject{{"kind", "youtube#playlistItemListResponse"},
                                     {"nextPageToken", "EAAaBlBUOkNESQ"},
                                     {"items", items},
                                     {"pageInfo", QJsonObject{{"totalResults", 50}, {"resultsPerPage", 50}}}})
        .toJson(QJsonDocument::Compact);
}

// The baseline: Qt builds its whole document tree, and no field is checked or copied into a type
// of ours.
void BM_BareParsePage50(benchmark::State& state)
{
    // Built before the loop, so the cost of making the page is not timed.
    const QByteArray page = playlistItemsPage();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(page);
        // Without this the compiler could treat the unused document as dead work.
        benchmark::DoNotOptimize(document);
    }
    // Both benchmarks count the same page size, so their bytes per second compare directly.
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_BareParsePage50)->Unit(benchmark::kMicrosecond);

// Times both stages together: the page is decoded into typed entries, then each entry is mapped to
// a track. The result list is built anew in every iteration, so its allocation is part of the
// figure.
void BM_DecodeAndMapPage50(benchmark::State& state)
{
    const QByteArray page = playlistItemsPage();
    const QString host = QStringLiteral("https://i.ytimg.com");
    for (auto _ : state) {
        Result<YouTubeResponses::PlaylistItems> decoded = YouTubeResponses::decodePlaylistItems(page);
        QList<Track> tracks;
        // One allocation up front keeps regrowth of the list out of the timing.
        tracks.reserve(decoded->items.size());
        for (const YouTubeResponses::PlaylistEntry& entry : decoded->items) {
            // An entry may map to no track and is then left out, so the list can end up shorter
            // than the page.
            if (std::optional<Track> track = YouTubeCatalogPolicy::playlistEntryTrack(entry, host)) {
                tracks.append(std::move(*track));
            }
        }
        // Dropped entries would make the mapping look cheaper than it is, so any count other than
        // 50 is reported as an error.
        if (tracks.size() != 50) {
            state.SkipWithError("the page did not map to 50 tracks");
        }
        benchmark::DoNotOptimize(tracks);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_DecodeAndMapPage50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
