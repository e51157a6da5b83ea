// Subsonic library figures: turning a 20,000-song library, page by page,
// into the library playlist's tracks (as the library refresh and the paging
// do, duplicates dropped and every song's metadata kept), with and without
// decoding the pages' JSON; and a song search through the store against the
// bare HTTP round trip of the same answer on loopback.
#include "bench/PrivateHomeMain.h"
#include "signin/KeychainStore.h"
#include "core/async/SystemClock.h"
#include "platform/KeychainBackend.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicResponse.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

using namespace larkspin;

namespace {

constexpr int librarySongs = 20'000;
constexpr int pageSize = 250;
constexpr int searchSongs = 100;

// One answer page of songs as a server sends it; the same song now and then
// appears twice, as on a real server whose pages shift under a rescan.
QByteArray songPage(int offset, int count)
{
    QByteArray songs;
    for (int i = offset; i < std::min(offset + count, librarySongs); ++i) {
        const int id = i % 97 == 0 && i > 0 ? i - 1 : i;
        if (!songs.isEmpty()) {
            songs += ',';
        }
        songs += R"({"id":"s)" + QByteArray::number(id) + R"(","title":"Song )" + QByteArray::number(id) +
                 R"(","artist":"Artist )" + QByteArray::number(id % 500) + R"(","album":"Album )" +
                 QByteArray::number(id % 2000) + R"(","duration":215,"coverArt":"al-)" +
                 QByteArray::number(id % 2000) + R"(","contentType":"audio/flac","suffix":"flac"})";
    }
    return R"({"subsonic-response":{"status":"ok","version":"1.16.1","searchResult3":{"song":[)" + songs + "]}}}";
}

QList<QByteArray> rawPages()
{
    QList<QByteArray> pages;
    for (int offset = 0; offset < librarySongs; offset += pageSize) {
        pages.append(songPage(offset, pageSize));
    }
    return pages;
}

QList<SubsonicSong> decodePage(const QByteArray& raw)
{
    const auto body = SubsonicResponse::decode(raw);
    return body && body->searchResult3 ? body->searchResult3->song.value_or(QList<SubsonicSong>())
                                       : QList<SubsonicSong>();
}

// What the store does with each page it receives: every song's metadata is
// kept by its trimmed id, the new songs become tracks appended to the library
// playlist, the set of ids already present carried from page to page.
qsizetype mergePages(const QList<QList<SubsonicSong>>& pages, QHash<QString, SubsonicSong>& metadata)
{
    QList<Track> items;
    SubsonicLibraryPolicy::TrackIDIndex index;
    for (const QList<SubsonicSong>& page : pages) {
        SubsonicLibraryPolicy::ingestSongs(metadata, page);
        SubsonicLibraryPolicy::appendNewTracks(items, page, index);
    }
    return items.size();
}

void BM_MapLibraryPagesToTracks(benchmark::State& state)
{
    QList<QList<SubsonicSong>> pages;
    for (const QByteArray& raw : rawPages()) {
        pages.append(decodePage(raw));
    }
    for (auto _ : state) {
        QHash<QString, SubsonicSong> metadata;
        benchmark::DoNotOptimize(mergePages(pages, metadata));
    }
    state.SetItemsProcessed(state.iterations() * librarySongs);
}
BENCHMARK(BM_MapLibraryPagesToTracks)->Unit(benchmark::kMillisecond);

void BM_DecodeAndMapLibraryPages(benchmark::State& state)
{
    const QList<QByteArray> raw = rawPages();
    for (auto _ : state) {
        QList<QList<SubsonicSong>> pages;
        for (const QByteArray& page : raw) {
            pages.append(decodePage(page));
        }
        QHash<QString, SubsonicSong> metadata;
        benchmark::DoNotOptimize(mergePages(pages, metadata));
    }
    state.SetItemsProcessed(state.iterations() * librarySongs);
}
BENCHMARK(BM_DecodeAndMapLibraryPages)->Unit(benchmark::kMillisecond);

// The same songs built in one pass, as a library refresh builds its playlist
// from the client's walk: duplicates dropped by one set, then mapped.
void BM_BuildLibraryInOnePass(benchmark::State& state)
{
    QList<QList<SubsonicSong>> pages;
    for (const QByteArray& raw : rawPages()) {
        pages.append(decodePage(raw));
    }
    for (auto _ : state) {
        QList<SubsonicSong> songs;
        songs.reserve(librarySongs);
        QSet<QString> taken;
        taken.reserve(librarySongs);
        for (const QList<SubsonicSong>& page : pages) {
            for (const SubsonicSong& song : page) {
                if (SubsonicLibraryPolicy::isBlankSongID(song.id)) {
                    continue;
                }
                const qsizetype before = taken.size();
                taken.insert(song.id);
                if (taken.size() != before) {
                    songs.append(song);
                }
            }
        }
        QHash<QString, SubsonicSong> metadata;
        SubsonicLibraryPolicy::ingestSongs(metadata, songs);
        const Playlist playlist = SubsonicLibraryPolicy::makeSyntheticPlaylist(
            SubsonicLibraryPolicy::libraryID, QStringLiteral("Library"), songs, 0);
        benchmark::DoNotOptimize(playlist.items.size());
    }
    state.SetItemsProcessed(state.iterations() * librarySongs);
}
BENCHMARK(BM_BuildLibraryInOnePass)->Unit(benchmark::kMillisecond);

// One more page of 250 onto a library that already holds the other 19,750
// songs: what one "load more" costs the main thread at that size, the held
// list shared as the store shares it (so the append copies it once) and its
// id set carried from the page before.
void BM_AppendLastPage(benchmark::State& state)
{
    const QList<QByteArray> raw = rawPages();
    QList<Track> held;
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        for (const SubsonicSong& song : decodePage(raw[i])) {
            held.append(SubsonicLibraryPolicy::mapSongToTrack(song));
        }
    }
    const QList<SubsonicSong> last = decodePage(raw.last());
    SubsonicLibraryPolicy::TrackIDIndex index;
    QList<Track> warm = held;
    SubsonicLibraryPolicy::appendNewTracks(warm, {}, index);
    for (auto _ : state) {
        QList<Track> items = held;
        benchmark::DoNotOptimize(SubsonicLibraryPolicy::appendNewTracks(items, last, index));
        state.PauseTiming();
        // Back to the state before the page for the next round.
        for (qsizetype i = held.size(); i < items.size(); ++i) {
            index.ids.remove(items.at(i).id);
        }
        index.indexed = held;
        items = QList<Track>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendLastPage)->Unit(benchmark::kMillisecond);

// A loopback Subsonic server on its own thread answering every search with
// the same page of 100 songs (the decoding is part of what the store pays).
class SearchServer {
public:
    SearchServer() : answer_(songPage(0, searchSongs))
    {
        thread_.start();
        server_.moveToThread(&thread_);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        QMetaObject::invokeMethod(&server_, [this] { server_.listen(QHostAddress::LocalHost, 0); },
                                  Qt::BlockingQueuedConnection);
    }
    ~SearchServer()
    {
        QMetaObject::invokeMethod(&server_, [this] { server_.close(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                head->append(socket->readAll());
                qsizetype end = head->indexOf("\r\n\r\n");
                while (end >= 0) {
                    const QByteArray target = head->left(end).split(' ').value(1);
                    head->remove(0, end + 4);
                    const bool search = target.startsWith("/rest/search3.view");
                    const QByteArray body = search ? answer_ : QByteArray();
                    socket->write(QByteArray(search ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  "Content-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    end = head->indexOf("\r\n\r\n");
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QByteArray answer_;
    QThread thread_;
    QTcpServer server_;
};

struct SearchFixture {
    SearchFixture()
    {
        KeychainStore::setBackend(std::make_shared<KeychainStore::InMemoryItems>());
        (void)QCoro::waitFor(credentials.save(server.url("/"), "bench", "token", "salt", std::nullopt));
        store = std::make_unique<SubsonicStore>(clock, session);
        // Let the start-up validation of the stored sign-in finish first.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    SearchServer server;
    SystemClock clock;
    SubsonicCredentialsStore credentials;
    SubsonicHeadersStore headers;
    SubsonicTrustStore pins;
    SubsonicTrustCoordinator trust{pins};
    SubsonicSession session{trust, credentials, headers};
    std::unique_ptr<SubsonicStore> store;
    QNetworkAccessManager bare;
};

SearchFixture& searchFixture()
{
    static SearchFixture* instance = new SearchFixture;
    return *instance;
}

// The same request and answer with nothing of ours around it.
void BM_SearchBareRoundTrip(benchmark::State& state)
{
    SearchFixture& f = searchFixture();
    const QUrl url = f.server.url("/rest/search3.view?u=bench&t=token&s=salt&v=1.16.1&c=Larkspin&f=json&query=song"
                                  "&songCount=100&songOffset=0");
    for (auto _ : state) {
        QNetworkReply* reply = f.bare.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->readAll().size() < 1000) {
            state.SkipWithError("short answer");
        }
        reply->deleteLater();
    }
}
BENCHMARK(BM_SearchBareRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2);

// From the search call to its tracks in hand.
void BM_SearchThroughTheStore(benchmark::State& state)
{
    SearchFixture& f = searchFixture();
    for (auto _ : state) {
        const QList<Track> tracks =
            QCoro::waitFor(f.store->library().searchLibrary(QStringLiteral("song"), searchSongs));
        if (tracks.size() != searchSongs) {
            state.SkipWithError("wrong track count");
        }
    }
}
BENCHMARK(BM_SearchThroughTheStore)->Unit(benchmark::kMicrosecond)->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
