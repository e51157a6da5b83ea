// Spotify library figures: decoding and converting one page of 50 playlist
// items (as a 500-track playlist arrives, page by page, on the main thread)
// beside the bare JSON parse of the same bytes; and the liked-songs playlist
// model over 10,000 liked tracks, loaded through the store from the Web API
// fake, beside building the same Playlist from a list in hand.
#include "bench/PrivateHomeMain.h"
#include "signin/KeychainStore.h"
#include "core/async/SystemClock.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/spotify/SpotifyWebAPIModels.h"
#include "platform/Opener.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace larkspin;

namespace {

constexpr int pageItems = 50;
constexpr int likedCount = 10'000;

// A page as the Web API sends it: full track objects with their album, three
// cover sizes and the markets list that makes real pages heavy.
QByteArray playlistItemsPage()
{
    QJsonArray markets;
    for (const char* market : {"AD", "AE", "AR", "AT", "AU", "BE", "BG", "BO", "BR", "CA", "CH", "CL", "CO", "CR",
                               "CY", "CZ", "DE", "DK", "DO", "EC", "EE", "ES", "FI", "FR", "GB", "GR", "GT", "HK"}) {
        markets.append(QString::fromLatin1(market));
    }
    QJsonArray items;
    for (int i = 0; i < pageItems; ++i) {
        QJsonObject track = test::FakeSpotifyWebAPI::track(
            test::FakeSpotifyWebAPI::trackID(i), QStringLiteral("A fairly long song title %1 (Remastered)").arg(i),
            {QStringLiteral("First Artist"), QStringLiteral("Second Artist")},
            {QStringLiteral("https://i.scdn.co/image/ab67616d0000b273%1").arg(i),
             QStringLiteral("https://i.scdn.co/image/ab67616d00001e02%1").arg(i),
             QStringLiteral("https://i.scdn.co/image/ab67616d00004851%1").arg(i)});
        track.insert(QStringLiteral("available_markets"), markets);
        track.insert(QStringLiteral("duration_ms"), 215000 + i);
        track.insert(QStringLiteral("popularity"), 50);
        items.append(QJsonObject{{QStringLiteral("added_at"), QStringLiteral("2024-01-01T00:00:00Z")},
                                 {QStringLiteral("item"), track}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items},
                                     {QStringLiteral("total"), 500},
                                     {QStringLiteral("next"), QStringLiteral("https://api.example/next")}})
        .toJson(QJsonDocument::Compact);
}

void BM_DecodeAndConvertPlaylistPage(benchmark::State& state)
{
    const QByteArray page = playlistItemsPage();
    for (auto _ : state) {
        const auto decoded = SpotifyWebAPIModels::decodePlaylistTrackPage(page);
        const QList<Track> tracks = SpotifyWebAPIModels::toTracks(decoded->items);
        if (tracks.size() != pageItems) {
            state.SkipWithError("wrong track count");
        }
    }
    state.counters["page_kB"] = double(page.size()) / 1024.0;
}
BENCHMARK(BM_DecodeAndConvertPlaylistPage)->Unit(benchmark::kMicrosecond);

// The bare baseline: only the parse of the same bytes.
void BM_BareParsePlaylistPage(benchmark::State& state)
{
    const QByteArray page = playlistItemsPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(page));
    }
}
BENCHMARK(BM_BareParsePlaylistPage)->Unit(benchmark::kMicrosecond);

class NoBrowser final : public Opener {
public:
    bool open(const QUrl&) override { return true; }
};

// A connected store whose 10,000 liked songs were loaded page by page from
// the fake over loopback.
struct LikedFixture {
    LikedFixture()
    {
        KeychainStore::setBackend(std::make_shared<KeychainStore::InMemoryItems>());
        const QString service = QStringLiteral("Larkspin Bench");
        (void)KeychainStore::save(service, QStringLiteral("spotify_client_id"), QStringLiteral("client"));
        (void)KeychainStore::save(service, QStringLiteral("spotify_refresh_token"), QStringLiteral("REFRESH"));
        for (int i = 0; i < likedCount; ++i) {
            fake.liked << test::FakeSpotifyWebAPI::track(test::FakeSpotifyWebAPI::trackID(i),
                                                          QStringLiteral("Song %1").arg(i), {QStringLiteral("Artist")},
                                                          {QStringLiteral("https://i.scdn.co/image/%1").arg(i)});
        }
        auth = std::make_unique<SpotifyAuthService>(
            SpotifyAuthService::Config{server.baseUrl(), service, network, clock, browser, {}});
        store = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *auth, network, clock, fake.apiBase(), service, [] { return 0.0; }, {}, {}});
        const QDeadlineTimer deadline(120'000);
        while (store->likedTracks().size() < likedCount && !deadline.hasExpired()) {
            store->loadLikedSongsIfNeeded();
            store->loadMoreLikedSongs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    test::LoopbackHttpServer server;
    test::FakeSpotifyWebAPI fake{server};
    QNetworkAccessManager network;
    SystemClock clock;
    NoBrowser browser;
    std::unique_ptr<SpotifyAuthService> auth;
    std::unique_ptr<SpotifyLibraryStore> store;
};

LikedFixture& likedFixture()
{
    static LikedFixture fixture;
    return fixture;
}

void BM_LikedPlaylistModel(benchmark::State& state)
{
    LikedFixture& f = likedFixture();
    if (f.store->likedTracks().size() != likedCount) {
        state.SkipWithError("the liked songs did not load");
        return;
    }
    for (auto _ : state) {
        const Playlist model = f.store->likedPlaylistModel();
        benchmark::DoNotOptimize(model.items.size());
    }
}
BENCHMARK(BM_LikedPlaylistModel)->Unit(benchmark::kMicrosecond);

// The bare baseline: the same Playlist from a list in hand.
void BM_BarePlaylistFromList(benchmark::State& state)
{
    const QList<Track> tracks = likedFixture().store->likedTracks();
    for (auto _ : state) {
        const Playlist model{QStringLiteral("spotify-liked-songs"), QStringLiteral("Your Spotify Liked Songs"),
                             tracks.first().artworkURL, 0, tracks};
        benchmark::DoNotOptimize(model.items.size());
    }
}
BENCHMARK(BM_BarePlaylistFromList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
