// Subsonic transfer figures on loopback: the stream relay against a direct
// download of the same 50 MB file, how soon a seek starts delivering through
// the relay, and the library walk over a 20,000-song server, page by page.
#include "signin/KeychainStore.h"
#include "core/async/SystemClock.h"
#include "platform/KeychainBackend.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace larkspin;

namespace {

// Times Subsonic transfers with the client and the server in one process. The server runs on a
// thread of its own, while each benchmark spins an event loop on the main thread until its reply
// or coroutine finishes. A single lazily built fixture holds the server, the signed-in session,
// the relay and the client, so connections and sign-in carry over from one benchmark to the next.
// Checks go by byte or song counts, not by content.
constexpr qint64 songBytes = 50'000'000;
constexpr int librarySongs = 20'000;

// The range is cut at the end of the library, so offset 19,750 with count 250 gives the last full
// page, and offset 20,000 gives a valid answer with an empty song array. Walks that page until a
// short answer depend on that.
QByteArray songPage(int offset, int count)
{
    QByteArray songs;
    for (int i = offset; i < std::min(offset + count, librarySongs); ++i) {
        if (!songs.isEmpty()) {
            songs += ',';
        }
        songs += R"({"id":"s)" + QByteArray::number(i) + R"(","title":"Song )" + QByteArray::number(i) +
                 R"(","artist":"Artist )" + QByteArray::number(i % 500) + R"(","album":"Album )" +
                 QByteArray::number(i % 2000) + R"(","duration":215,"coverArt":"al-)" + QByteArray::number(i % 2000) +
                 R"("})";
    }
    return R"({"subsonic-response":{"status":"ok","version":"1.16.1","searchResult3":{"song":[)" + songs + "]}}}";
}

// An HTTP/1.1 server on its own thread: "/song" is a 50 MB file with byte
// ranges, written as the socket drains; "/rest/search3.view" pages through
// the fake library.
class LoopbackServer {
public:
    LoopbackServer()
    {
        song_.resize(songBytes);
        for (qint64 i = 0; i < songBytes; ++i) {
            // The cast keeps the low eight bits, so the pattern repeats every 256 bytes.
            song_[i] = char(i * 31);
        }
        thread_.start();
        server_.moveToThread(&thread_);
        // With the server as context object the lambda runs on the server's thread, where the
        // sockets it hands out must be used.
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        // Blocks until the server is listening, so url() can read a valid port as soon as the
        // constructor returns. Port 0 lets the system pick a free one.
        QMetaObject::invokeMethod(&server_, [this] { server_.listen(QHostAddress::LocalHost, 0); },
                                  Qt::BlockingQueuedConnection);
    }
    ~LoopbackServer()
    {
        // The server has to be closed on the thread it lives in, and that thread must still be
        // running to take the blocking call. Quitting first would leave this waiting forever.
        QMetaObject::invokeMethod(&server_, [this] { server_.close(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const QByteArray& song() const { return song_; }

private:
    // Half-open range of the song still to be queued on one connection. The default is empty, so
    // pump() does nothing before a song is requested.
    struct Stream {
        qint64 next = 0;
        qint64 end = 0;
    };

    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Both are shared with the handlers below, so they live as long as the socket's
            // connections and keep their state between signals.
            auto head = std::make_shared<QByteArray>();
            auto stream = std::make_shared<Stream>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, stream] {
                head->append(socket->readAll());
                const qsizetype end = head->indexOf("\r\n\r\n");
                // A request head can arrive in several reads; the bytes gathered so far stay in
                // the buffer until the blank line shows up.
                if (end < 0) {
                    return;
                }
                // Splitting on the line feed leaves a carriage return on the lines, which the
                // trimming of the range value removes. The target is the middle word of the
                // request line, so it is unaffected.
                const QList<QByteArray> lines = head->left(end).split('\n');
                head->remove(0, end + 4);
                const QByteArray target = lines.value(0).split(' ').value(1);
                QByteArray range;
                for (const QByteArray& line : lines) {
                    if (line.toLower().startsWith("range:")) {
                        range = line.mid(6).trimmed();
                    }
                }
                respond(socket, target, range, *stream);
            });
            // Each drained write asks for more, which is what carries a song past the first chunks
            // queued by respond().
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, stream] { pump(socket, *stream); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Any target other than the search path is answered with the song.
    void respond(QTcpSocket* socket, const QByteArray& target, const QByteArray& range, Stream& stream)
    {
        if (target.startsWith("/rest/search3.view")) {
            const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
            const QByteArray body = songPage(query.queryItemValue("songOffset").toInt(),
                                             query.queryItemValue("songCount").toInt());
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return;
        }
        const auto parsed = SubsonicStreamPolicy::parseRange(range);
        stream.next = parsed ? parsed->offset : 0;
        // The end is exclusive, while Content-Range names the last byte, hence the minus one
        // below. Offset 1,000,000 with length 500 ends at 1,000,500 and is sent as
        // 1000000-1000499; without a length it runs to 50,000,000.
        stream.end = parsed && parsed->length ? std::min(stream.next + *parsed->length, songBytes) : songBytes;
        QByteArray headers = parsed ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                          QByteArray::number(stream.next) + '-' + QByteArray::number(stream.end - 1) +
                                          '/' + QByteArray::number(songBytes) + "\r\n"
                                    : QByteArray("HTTP/1.1 200 OK\r\n");
        headers += "Content-Type: audio/flac\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                   QByteArray::number(stream.end - stream.next) + "\r\n\r\n";
        socket->write(headers);
        pump(socket, stream);
    }

    void pump(QTcpSocket* socket, Stream& stream)
    {
        // Chunks are 1 MiB, queued only while less than 4 MiB waits in the socket, so under 5 MiB
        // is ever pending instead of a copy of the whole file. A full song takes 47 whole chunks
        // and a last one of 716,928 bytes.
        constexpr qint64 chunk = 1 << 20;
        while (stream.next < stream.end && socket->bytesToWrite() < 4 * chunk) {
            const qint64 n = std::min(chunk, stream.end - stream.next);
            socket->write(song_.constData() + stream.next, n);
            stream.next += n;
        }
    }

    QByteArray song_;
    QThread thread_;
    QTcpServer server_;
};

// Members are built in declaration order and several take references to earlier ones, so the order
// matters. The constructor body runs after all of them; there the keychain backend must be
// replaced before the credentials are saved through it.
struct Fixture {
    Fixture()
    {
        KeychainStore::setBackend(std::make_shared<KeychainStore::InMemoryItems>());
        (void)QCoro::waitFor(credentials.save(server.url("/"), "bench", "token", "salt", std::nullopt));
    }
    LoopbackServer server;
    SystemClock clock;
    SubsonicCredentialsStore credentials;
    SubsonicHeadersStore headers;
    SubsonicTrustStore pins;
    SubsonicTrustCoordinator trust{pins};
    SubsonicSession session{trust, credentials, headers};
    SubsonicStreamRelay relay{session};
    SubsonicClient client{session, clock};
    QNetworkAccessManager player;
};

Fixture& fixture()
{
    // Built on first use, inside a benchmark body and so after main() has created the application
    // object. It is never deleted, so no sockets or threads are torn down after that object is
    // gone.
    static Fixture* instance = new Fixture;
    return *instance;
}

// Reads the whole answer as it arrives (as a player would), returning the
// byte count.
qint64 download(QNetworkAccessManager& manager, const QUrl& url)
{
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    qint64 total = 0;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { total += reply->readAll().size(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Picks up whatever was still buffered when the finish signal ended the loop. A failed
    // transfer is not reported here; callers notice it by the smaller count.
    total += reply->readAll().size();
    reply->deleteLater();
    return total;
}

void BM_DirectDownload(benchmark::State& state)
{
    Fixture& f = fixture();
    QNetworkAccessManager direct;
    for (auto _ : state) {
        if (download(direct, f.server.url("/song")) != songBytes) {
            state.SkipWithError("short download");
        }
    }
    state.SetBytesProcessed(state.iterations() * songBytes);
}
// Wall time is used because much of the work happens on the server's thread, which the main
// thread's CPU time would miss.
BENCHMARK(BM_DirectDownload)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_RelayDownload(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUrl url = f.relay.relayURL(f.server.url("/song"));
    for (auto _ : state) {
        if (download(f.player, url) != songBytes) {
            state.SkipWithError("short download");
        }
    }
    state.SetBytesProcessed(state.iterations() * songBytes);
}
BENCHMARK(BM_RelayDownload)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// CPU time of the whole process (every thread, user and system), in ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // One second and 250,000 µs of user time plus 500,000 µs of system time gives 1,750 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Sorts its own copy, leaving the caller's order alone. The input must not be empty, since the
// even case reads the element before the middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The relay's share of a direct download, both timed on the wall clock in
// the same run: each repetition downloads directly and then through the
// relay, with the same player reading style, so load that comes and goes on
// the machine falls on both. Reported as the median over the repetitions.
void BM_RelayShareOfDirect(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUrl url = f.relay.relayURL(f.server.url("/song"));
    QNetworkAccessManager direct;
    std::vector<double> directMs;
    std::vector<double> relayMs;
    std::vector<double> shares;
    std::vector<double> directCpu;
    std::vector<double> relayCpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double cpu = processCpuMs();
        const bool directWhole = download(direct, f.server.url("/song")) == songBytes;
        const double directTime = double(timer.nsecsElapsed()) / 1e6;
        // Covers the server's thread as well as the downloading side. It is read after the wall
        // time was taken, so the reading itself is not timed.
        directCpu.push_back(processCpuMs() - cpu);
        timer.restart();
        cpu = processCpuMs();
        const bool relayWhole = download(f.player, url) == songBytes;
        const double relayTime = double(timer.nsecsElapsed()) / 1e6;
        relayCpu.push_back(processCpuMs() - cpu);
        if (!directWhole || !relayWhole) {
            state.SkipWithError("short download");
            break;
        }
        directMs.push_back(directTime);
        relayMs.push_back(relayTime);
        // A direct download of 40 ms against 50 ms through the relay gives 0.8, reported as 80
        // percent. The median is taken over these paired ratios, not as a ratio of the two
        // medians.
        shares.push_back(directTime / relayTime);
    }
    if (!shares.empty()) {
        state.counters["direct_ms"] = median(directMs);
        state.counters["relay_ms"] = median(relayMs);
        state.counters["share_pct"] = 100 * median(shares);
        state.counters["direct_cpu_ms"] = median(directCpu);
        state.counters["relay_cpu_ms"] = median(relayCpu);
    }
}
// An odd count makes each median an actual sample, the sixteenth of 31. The time the library
// itself prints covers both downloads together.
BENCHMARK(BM_RelayShareOfDirect)->Unit(benchmark::kMillisecond)->Iterations(31);

// From asking for a new range to its first bytes arriving at the player.
void BM_RelaySeekToFirstByte(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUrl url = f.relay.relayURL(f.server.url("/song"));
    qint64 offset = 1'000'000;
    for (auto _ : state) {
        QNetworkRequest request(url);
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        // Steps through the file and wraps below 49,000,000, so at least 1,000,000 bytes always
        // follow the offset. The seventh request starts at 47,666,662 and the eighth at 6,444,439;
        // none repeats within the 50 iterations.
        offset = (offset + 7'777'777) % (songBytes - 1'000'000);
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = f.player.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        // Without this a request that fails before sending data would leave the loop running
        // forever; the check for available bytes then reports it.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Manual time is given in seconds and set before the cleanup, which therefore stays out of
        // the figure.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (reply->bytesAvailable() <= 0) {
            state.SkipWithError("no bytes");
        }
        // The open-ended range would otherwise go on delivering up to 49 MB and compete with the
        // next seek.
        reply->abort();
        reply->deleteLater();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RelaySeekToFirstByte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The client's capped walk (pages of 250 up to its 2,000-song cap).
void BM_LibraryWalkCapped(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto songs = QCoro::waitFor(f.client.fetchLibrarySongs(librarySongs));
        // Asks for all 20,000 songs, so getting exactly the cap shows that the client did the
        // limiting.
        if (!songs || songs->size() != SubsonicClient::librarySongCap) {
            state.SkipWithError("walk failed");
        }
    }
}
BENCHMARK(BM_LibraryWalkCapped)->Unit(benchmark::kMillisecond);

// Every page of the 20,000 songs, one page of raw JSON in hand at a time.
void BM_LibraryWalkAllPages(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qsizetype total = 0;
        for (int offset = 0;; offset += SubsonicClient::libraryPageCap) {
            const auto page = QCoro::waitFor(f.client.searchSongs(QString(), SubsonicClient::libraryPageCap, offset));
            if (!page) {
                state.SkipWithError("page failed");
                break;
            }
            total += page->size();
            // A short page marks the end. As 20,000 divides evenly into pages of 250, all 80 are
            // full and an 81st, empty one ends the walk, so each iteration pays for 81 requests.
            if (page->size() < SubsonicClient::libraryPageCap) {
                break;
            }
        }
        if (total != librarySongs) {
            state.SkipWithError("wrong song count");
        }
    }
    state.SetItemsProcessed(state.iterations() * librarySongs);
}
BENCHMARK(BM_LibraryWalkAllPages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any benchmark runs, as the event loops and network
    // classes need it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
