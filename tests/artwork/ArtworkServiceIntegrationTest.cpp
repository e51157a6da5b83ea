/*
 * Runs the artwork service and its MusicBrainz lookup over real HTTP against a loopback server
 * that plays the search catalogue, MusicBrainz, the cover archive and the image hosts at once.
 * Each test registers replies, starts lookups as coroutine tasks, pumps the event loop until they
 * settle, then checks both the answer and how many requests reached the server. Request counts are
 * the main evidence that a result came from memory or disk. Time has two sources: waits for the
 * network use real milliseconds, while request spacing, the download limit and the daily cleanup
 * follow a manual clock that moves only when a test advances it.
 */
#include "artwork/ArtworkService.h"
#include "artwork/MusicBrainzService.h"
#include "core/AppConfig.h"
#include "core/async/ManualClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>
#include <gtest/gtest.h>

using namespace larkspin;
using larkspin::test::LoopbackHttpServer;

namespace {

// Encodes a real 32 x 32 picture, because the service is expected to decode what it downloads and
// arbitrary bytes would be turned down. The buffer writes straight into the returned array and has
// to be open before the image is saved.
QByteArray pngBytes(QColor colour = Qt::red)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The body is sent as given and the content type stays JSON whatever it holds, so tests also use
// this for a plain "busy" with status 503 and for an HTML page posing as a picture.
LoopbackHttpServer::Reply json(const QByteArray& body, int status = 200)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

// Status and body are independent, which lets a test send a perfectly decodable picture with a 404
// and check that the status alone rules it out.
LoopbackHttpServer::Reply image(const QByteArray& body, int status = 200)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "image/png"}};
    reply.body = body;
    return reply;
}

// Pumps the Qt event loop in slices of up to 10 ms until the condition holds or the real-time
// budget runs out; the manual clock plays no part. With a condition that is constantly false it
// becomes a fixed pause in which unwanted requests would have time to show up.
bool processUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asks once more, so a condition that came true during the last slice still counts as success.
    return done();
}

// Holds what outlives a service: the server, the network manager and the clock. Tests keep their
// services in local variables, which are destroyed before these members, so a service never
// outlasts the manager or clock it was given.
class ArtworkServiceTest : public larkspin::test::TempAppFolders {
protected:
    ArtworkService::Options options() const
    {
        ArtworkService::Options o;
        // The catalogue search takes a complete address, while the two below take only a base to
        // which the lookups add paths such as /ws/2/recording and /release/rel-1.
        o.endpoints.itunesSearch = server.url("/search");
        o.endpoints.musicBrainz = server.baseUrl();
        o.endpoints.coverArtArchive = server.baseUrl();
        // The loopback server speaks plain HTTP, so its address needs this exception. The entry is
        // matched by host name: the same server reached as "localhost" is still refused, which the
        // caching test relies on.
        o.endpoints.plainHttpHosts = {"127.0.0.1"};
        o.settingsPath = path("settings.ini");
        return o;
    }
    // Each call builds a service with nothing in memory but with the same settings file and cache
    // folder, so a second call within a test stands for a restart of the app.
    std::unique_ptr<ArtworkService> makeService() { return std::make_unique<ArtworkService>(network, clock, options()); }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ManualClock clock;
};

} // namespace

TEST_F(ArtworkServiceTest, ResolvesThroughItunesOnceAndFindsItAgainAfterRestart)
{
    // The catalogue advertises the 100x100 picture, but only the 600x600 address has a reply
    // below. The lookup succeeds only if the service rewrites the size in the link before
    // downloading.
    const QString art = server.url("/img/100x100bb.png").toString();
    server.on("/search", json(R"({"results":[{"trackName":"Blue River","artistName":"The Sparrows",)"
                              R"("artworkUrl100":")" + art.toUtf8() + R"(","trackViewUrl":"https://music.example/s/1"}]})"));
    server.on("/img/600x600bb.png", image(pngBytes()));

    auto service = makeService();
    // Tasks start running when they are created, so both lookups are under way before either is
    // awaited. The second artist differs only by a channel suffix that normalising removes, so the
    // two must share one search.
    auto first = service->resolve("Blue River", QString("The Sparrows"), {}, false, false, true);
    auto second = service->resolve("Blue River", QString("The Sparrows VEVO"), {}, false, false, true);
    const auto a = QCoro::waitFor(first);
    const auto b = QCoro::waitFor(second);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.requestsTo("/search").size(), 1);
    EXPECT_EQ(a->source, ArtworkSourceKind::appleMusic);
    EXPECT_EQ(a->appleURL, "https://music.example/s/1");
    const QString file = QUrl(a->artworkURL).toLocalFile();
    ASSERT_TRUE(a->artworkURL.startsWith("file://"));
    EXPECT_TRUE(file.startsWith(AppConfig::cacheDir() + "/art/"));
    EXPECT_FALSE(QImage(file).isNull());

    // A new process reads the record from disk, without the network.
    service = makeService();
    // The lower-case artist has to find the record stored for "The Sparrows", so the key on disk
    // can't depend on letter case.
    EXPECT_EQ(service->cachedResult("Blue River", QString("the sparrows")), a);
    auto again = service->resolve("Blue River", QString("The Sparrows"), {}, false, false, true);
    EXPECT_EQ(QCoro::waitFor(again), a);
    EXPECT_EQ(server.requestsTo("/search").size(), 1);

    // A cached file that disappeared leaves the remote link, with no new
    // download, on a memory hit through either call.
    auto reader = makeService();
    // This read loads the record into the reader's memory while the picture still exists. Without
    // it, the check after the removal would test a read from disk instead of a memory hit.
    EXPECT_EQ(reader->cachedResult("Blue River", QString("The Sparrows")), a);
    QFile::remove(file);
    auto dead = service->resolve("Blue River", QString("The Sparrows"), {}, false, false, true);
    const auto afterLoss = QCoro::waitFor(dead);
    const QString remote = server.url("/img/600x600bb.png").toString();
    ASSERT_TRUE(afterLoss.has_value());
    EXPECT_EQ(afterLoss->artworkURL, remote);
    const auto readAfterLoss = reader->cachedResult("Blue River", QString("The Sparrows"));
    ASSERT_TRUE(readAfterLoss.has_value());
    EXPECT_EQ(readAfterLoss->artworkURL, remote);
    // Still the single download from the first lookup: neither service fetched the picture again
    // after its file was gone.
    EXPECT_EQ(server.requestsTo("/img/600x600bb.png").size(), 1);
}

TEST_F(ArtworkServiceTest, FallsBackToCoverArtArchiveAndRemembersOnlyDefiniteMisses)
{
    server.on("/search", json(R"({"results":[]})"));
    // Handles the paths without a reply of their own. The recording search depends on the song
    // asked for: "Paper Moon" leads through release rel-1 to a cover, and other titles get a 503.
    server.setFallback([this](const LoopbackHttpServer::Request& request) {
        // The query arrives percent-encoded, so the space in "Paper Moon" would not match without
        // decoding it first.
        const QString query = QUrl::fromPercentEncoding(request.url.query().toUtf8());
        if (request.path == "/ws/2/recording") {
            if (query.contains("Paper Moon")) {
                return json(R"({"recordings":[{"releases":[{"id":"rel-1"}]}]})");
            }
            return json("busy", 503);
        }
        if (request.path == "/release/rel-1") {
            return json(R"({"images":[{"front":true,"image":")" + server.url("/cover.png").toString().toUtf8() + R"("}]})");
        }
        if (request.path == "/cover.png") {
            return image(pngBytes(Qt::blue));
        }
        return json("", 404);
    });
    auto service = makeService();

    auto found = service->resolve("Paper Moon", QString("June Tides"), {}, false, false, true);
    const auto result = QCoro::waitFor(found);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->source, ArtworkSourceKind::coverArtArchive);
    EXPECT_EQ(result->appleURL, "");
    EXPECT_EQ(result->artist, "June Tides");
    EXPECT_TRUE(result->artworkURL.startsWith("file://"));
    const auto mbRequest = server.requestsTo("/ws/2/recording").first();
    EXPECT_TRUE(mbRequest.headers.value("user-agent").startsWith("Larkspin/"));

    // A 503 is no answer: nothing is remembered and the next call asks again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // MusicBrainz requests are spaced by this clock. Without the step the lookup would wait
        // for its turn forever, since nothing else moves the time.
        clock.advance(std::chrono::seconds(2));
        auto busy = service->resolve("Other Song", QString("June Tides"), {}, true, false, true);
        EXPECT_FALSE(QCoro::waitFor(busy).has_value());
        // One request came from "Paper Moon", so the total is 2 after the first attempt and 3
        // after the second. A remembered miss would leave it at 2.
        EXPECT_EQ(server.requestsTo("/ws/2/recording").size(), 1 + attempt);
    }
    QDir meta(AppConfig::cacheDir() + "/meta");
    EXPECT_EQ(meta.entryList(QDir::Files).size(), 1); // only the hit record

    // A definite "nothing" is remembered on disk when misses are allowed.
    server.on("/ws/2/recording", json(R"({"recordings":[]})"));
    clock.advance(std::chrono::seconds(2));
    auto none = service->resolve("Other Song", QString("June Tides"), {}, true, false, true);
    EXPECT_FALSE(QCoro::waitFor(none).has_value());
    // The hit for "Paper Moon" plus the new miss record.
    EXPECT_EQ(meta.entryList(QDir::Files).size(), 2);
    // The count is noted instead of fixed because one lookup may try several search queries. What
    // matters is that the fresh service, which knows nothing in memory, adds none.
    const auto searches = server.requestsTo("/search").size();
    auto fresh = makeService();
    auto remembered = fresh->resolve("Other Song", QString("June Tides"), {}, true, false, true);
    EXPECT_FALSE(QCoro::waitFor(remembered).has_value());
    EXPECT_EQ(server.requestsTo("/search").size(), searches);
}

TEST_F(ArtworkServiceTest, MusicBrainzRequestsKeepOneSecondApart)
{
    server.on("/ws/2/recording", json(R"({"recordings":[]})"));
    // Works on a copy of the fixture's endpoints, so the contact address applies to this test
    // alone.
    auto endpoints = options().endpoints;
    endpoints.musicBrainzContact = "ops@example.test";
    MusicBrainzService service(network, clock, endpoints);
    // The three calls overlap on purpose. The first may go at once, the second has to wait for the
    // clock, and the third differs from the first only in case and outer spaces.
    auto a = service.resolveArtwork("Song A", "Artist", std::nullopt);
    auto b = service.resolveArtwork("Song B", "Artist", std::nullopt);
    auto c = service.resolveArtwork("song a ", " ARTIST", std::nullopt); // joins a
    ASSERT_TRUE(processUntil([&] { return a.isReady(); }));
    ASSERT_EQ(server.requestsTo("/ws/2/recording").size(), 1);
    EXPECT_TRUE(server.requestsTo("/ws/2/recording").front().headers.value("user-agent").endsWith(
        "(ops@example.test)"));
    // The limit is checked from both sides: after 999 ms the second request must still be held
    // back, and one more millisecond, 1000 in all, lets it go.
    clock.advance(std::chrono::milliseconds(999));
    processUntil([] { return false; }, 100);
    EXPECT_EQ(server.requestsTo("/ws/2/recording").size(), 1);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processUntil([&] { return b.isReady() && c.isReady(); }));
    // Three calls made two requests, because the third shared the first one's lookup.
    EXPECT_EQ(server.requestsTo("/ws/2/recording").size(), 2);
    auto again = service.resolveArtwork("Song B", "Artist", std::nullopt);
    EXPECT_FALSE(QCoro::waitFor(again).has_value());
    EXPECT_EQ(server.requestsTo("/ws/2/recording").size(), 2); // remembered miss
}

// At quit a lookup may still wait for its turn at MusicBrainz: the service
// goes without that lookup touching what is already gone.
TEST_F(ArtworkServiceTest, GoesWhileALookupWaitsItsTurnAtMusicBrainz)
{
    server.on("/search", json(R"({"results":[]})"));
    server.on("/ws/2/recording", json(R"({"recordings":[]})"));
    auto service = makeService();
    auto a = service->resolve("Song A", QString("Artist"), {}, false, false, true);
    auto b = service->resolve("Song B", QString("Artist"), {}, false, false, true);
    // Whichever catalogue search answers first takes MusicBrainz's first
    // turn; the other waits for its turn on the clock, which stands still.
    ASSERT_TRUE(processUntil([&] { return a.isReady() || b.isReady(); }, test::kPeerBudgetMs));
    // Gives a second request that ignored the spacing 200 ms of real time to arrive before the
    // count is checked.
    processUntil([] { return false; }, 200);
    EXPECT_EQ(server.requestsTo("/ws/2/recording").size(), 1);
    // Either lookup may have come first, so the rest of the test follows whichever is still open.
    auto& waiting = a.isReady() ? b : a;
    ASSERT_FALSE(waiting.isReady());
    service.reset();
    // Destroying the service must also finish the waiting task, with no result. If it stayed
    // suspended, this wait would never return.
    EXPECT_FALSE(QCoro::waitFor(waiting).has_value());
}

// The manager is the app's, shared with services that keep cookies: the
// catalogues neither get those nor leave their own in the jar.
TEST_F(ArtworkServiceTest, CataloguesNeitherGetNorLeaveCookiesOnTheSharedManager)
{
    const QUrl host = server.baseUrl();
    // An ordinary request to this host through the shared manager would carry this cookie, which
    // is what makes its absence below meaningful.
    network.cookieJar()->setCookiesFromUrl({QNetworkCookie("session", "other-service")}, host);
    LoopbackHttpServer::Reply search = json(R"({"results":[]})");
    // The path "/" matters: had the cookie been stored, it would match the base address and show
    // up in the final look at the jar. The picture's cookie is set up the same way.
    search.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("tracker=search; Path=/")));
    server.on("/search", search);
    server.on("/ws/2/recording", json(R"({"recordings":[]})"));
    LoopbackHttpServer::Reply picture = image(pngBytes());
    picture.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("tracker=image; Path=/")));
    server.on("/good.png", picture);

    auto service = makeService();
    auto none = service->resolve("Cookie Song", QString("Jar"), {}, true, false, true);
    QCoro::waitFor(none);
    auto cached = service->cacheRemoteArtwork(server.url("/good.png").toString(), "fav-cookie");
    EXPECT_TRUE(QCoro::waitFor(cached).startsWith("file://"));

    // Without these two checks the loop below could pass simply because no catalogue request was
    // made.
    ASSERT_FALSE(server.requestsTo("/search").isEmpty());
    ASSERT_FALSE(server.requestsTo("/ws/2/recording").isEmpty());
    for (const auto& request : server.requests()) {
        EXPECT_FALSE(request.headers.contains("cookie")) << request.target.toStdString();
    }
    const auto kept = network.cookieJar()->cookiesForUrl(host);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front().name(), "session");
}

TEST_F(ArtworkServiceTest, CacheRemoteArtworkStoresOnlyGoodImagesInTime)
{
    server.on("/good.png", image(pngBytes()));
    server.on("/error-page.png", image(pngBytes(), 404));
    server.on("/text.png", json("<html>not an image</html>"));
    LoopbackHttpServer::Reply huge;
    // That is 21,000,000 bytes, more than the service is expected to take for one picture.
    huge.chunkedBytes = 21LL * 1000 * 1000;
    server.on("/huge.png", huge);
    LoopbackHttpServer::Reply slow;
    // The server keeps this reply back until the held replies are released at the end, so only the
    // service's own time limit can finish the download.
    slow.hold = true;
    server.on("/slow.png", slow);

    auto service = makeService();
    struct Case {
        QString url;
        QString key;
        bool stored;
    };
    // Same server and same picture as the good case, but under a host name that isn't on the plain
    // HTTP list. Only the address can be the reason for refusal.
    const QString insecure = "http://localhost:" + QString::number(server.port()) + "/good.png";
    const Case cases[] = {
        {server.url("/good.png").toString(), "fav-1", true},
        {server.url("/good.png").toString(), "   ", false},
        {server.url("/error-page.png").toString(), "fav-2", false},
        {server.url("/text.png").toString(), "fav-3", false},
        {server.url("/huge.png").toString(), "fav-4", false},
        {insecure, "fav-5", false},
    };
    for (const auto& c : cases) {
        auto task = service->cacheRemoteArtwork(c.url, c.key);
        const QString answer = QCoro::waitFor(task);
        EXPECT_EQ(answer.startsWith("file://"), c.stored) << c.url.toStdString();
        // When nothing is stored the caller gets its own address back unchanged, so the answer can
        // be used as a link either way.
        if (!c.stored) {
            EXPECT_EQ(answer, c.url);
        }
    }
    EXPECT_TRUE(server.requestsTo("/good.png").size() == 1); // the http host was never asked

    // An existing image is answered without a download.
    auto reuse = service->cacheRemoteArtwork(server.url("/text.png").toString(), "fav-1");
    // The key decides, not the address: this address serves no image, so a file link can only come
    // from the picture stored under "fav-1".
    EXPECT_TRUE(QCoro::waitFor(reuse).startsWith("file://"));

    // A download still running after 4 s is given up.
    auto pending = service->cacheRemoteArtwork(server.url("/slow.png").toString(), "fav-6");
    // The clock may move only once the request has reached the server. Advanced earlier, the time
    // could pass before the download's limit had begun to count.
    ASSERT_TRUE(processUntil([&] { return !server.requestsTo("/slow.png").isEmpty(); }));
    clock.advance(std::chrono::milliseconds(3999));
    processUntil([] { return false; }, 50);
    EXPECT_FALSE(pending.isReady());
    // 3999 + 1 = 4000 ms, the exact point at which the download is dropped and the original
    // address returned.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processUntil([&] { return pending.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(pending), server.url("/slow.png").toString());
    server.releaseHeld();
}

TEST_F(ArtworkServiceTest, LoadImageUsesCacheFilesAndNeverDownloadsFileLinks)
{
    auto service = makeService();
    auto empty = service->loadImage("", "");
    EXPECT_FALSE(QCoro::waitFor(empty).has_value());

    // The name says JPEG while the bytes written below are PNG, so loading has to go by the
    // content and not by the extension.
    const QString path = AppConfig::cacheDir() + "/art/a.jpg";
    QDir().mkpath(AppConfig::cacheDir() + "/art");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes());
    file.close();
    auto fromPath = service->loadImage(path, "");
    EXPECT_TRUE(QCoro::waitFor(fromPath).has_value());
    // With the file gone, the next load of the same path can only be answered from memory.
    QFile::remove(path);
    auto fromMemory = service->loadImage(path, "");
    EXPECT_TRUE(QCoro::waitFor(fromMemory).has_value());

    auto missing = service->loadImage("", QUrl::fromLocalFile(path + ".gone").toString());
    EXPECT_FALSE(QCoro::waitFor(missing).has_value());
    EXPECT_TRUE(server.requests().isEmpty());
}

// A source's own reference (a server's cover marker on a library row, a
// local song's) loads through its source's resolver; a reference no resolver
// knows, or one that names another reference, loads nothing, and addresses
// never reach them.
TEST_F(ArtworkServiceTest, LoadImageTurnsASourcesReferenceIntoItsCover)
{
    auto service = makeService();
    const QString path = AppConfig::cacheDir() + "/art/cover.png";
    QDir().mkpath(AppConfig::cacheDir() + "/art");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes());
    file.close();
    QStringList asked;
    // The resolver notes each reference it is asked for, so the lists at the end show which
    // references reached it and in what order. It takes the string by value, which keeps a copy
    // inside the coroutine.
    service->addReferenceResolver([&](QString reference) -> QCoro::Task<std::optional<QString>> {
        asked << reference;
        if (reference == "subsonic-cover:c1") {
            co_return QUrl::fromLocalFile(path).toString();
        }
        // Answers with another reference that would resolve if followed. The load must still fail,
        // which shows that only one step is taken.
        if (reference == "subsonic-cover:loop") {
            co_return QString("subsonic-cover:c1");
        }
        co_return std::nullopt;
    });
    // A second source's references reach its own resolver after the first
    // declined them.
    QStringList askedSecond;
    service->addReferenceResolver([&](QString reference) -> QCoro::Task<std::optional<QString>> {
        askedSecond << reference;
        if (reference == "localfiles-cover:t1") {
            co_return QUrl::fromLocalFile(path).toString();
        }
        co_return std::nullopt;
    });
    auto known = service->loadImage("", "subsonic-cover:c1");
    EXPECT_TRUE(QCoro::waitFor(known).has_value());
    auto unknown = service->loadImage("", "subsonic-cover:none");
    EXPECT_FALSE(QCoro::waitFor(unknown).has_value());
    auto loop = service->loadImage("", "subsonic-cover:loop");
    EXPECT_FALSE(QCoro::waitFor(loop).has_value());
    auto address = service->loadImage("", QUrl::fromLocalFile(path).toString());
    EXPECT_TRUE(QCoro::waitFor(address).has_value());
    auto second = service->loadImage("", "localfiles-cover:t1");
    EXPECT_TRUE(QCoro::waitFor(second).has_value());
    // The file address is absent because it never went to a resolver. The second list lacks "c1",
    // which the first resolver settled, but has "loop": an answer that is itself a reference
    // counts as none, so the next resolver is asked.
    EXPECT_EQ(asked, (QStringList{"subsonic-cover:c1", "subsonic-cover:none", "subsonic-cover:loop",
                                  "localfiles-cover:t1"}));
    EXPECT_EQ(askedSecond, (QStringList{"subsonic-cover:none", "subsonic-cover:loop", "localfiles-cover:t1"}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ArtworkServiceTest, DailyCleanupRunsOnFirstCallAndThenWaitsADay)
{
    const QString art = AppConfig::cacheDir() + "/art";
    QDir().mkpath(art);
    // File ages are measured from the manual clock, converted from milliseconds to seconds. Real
    // file times would have no fixed relation to the time the cleanup sees.
    const double now = double(clock.nowMs()) / 1000.0;
    const auto put = [&](const QString& name, double age) {
        QFile file(art + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The byte has to be on disk before the time is set; otherwise the write on closing would
        // give the file a current modification time again.
        file.flush();
        file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(now - age)), QFileDevice::FileModificationTime);
    };
    put("old.jpg", 61 * 86'400.0);

    auto service = makeService();
    // An empty request loads nothing, yet it is enough to start the daily cleanup.
    auto load = service->loadImage("", "");
    QCoro::waitFor(load);
    // The cleanup runs separately from the load that started it, so a finished load doesn't mean
    // the old file is gone yet.
    ASSERT_TRUE(processUntil([&] { return !service->isCleanupRunning(); }));
    EXPECT_FALSE(QFile::exists(art + "/old.jpg"));

    put("old2.jpg", 61 * 86'400.0);
    clock.advance(std::chrono::seconds(86'400));
    auto sameDay = service->loadImage("", "");
    QCoro::waitFor(sameDay);
    EXPECT_FALSE(service->isCleanupRunning()); // exactly one day: not yet
    // 86,400 + 1 = 86,401 seconds since the first cleanup, so the wait is now over by the smallest
    // step tested.
    clock.advance(std::chrono::seconds(1));
    auto nextDay = service->loadImage("", "");
    QCoro::waitFor(nextDay);
    ASSERT_TRUE(processUntil([&] { return !service->isCleanupRunning(); }));
    EXPECT_FALSE(QFile::exists(art + "/old2.jpg"));
}
