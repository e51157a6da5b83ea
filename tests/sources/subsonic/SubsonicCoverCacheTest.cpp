/*
 * Resolves cover art through a SubsonicStore talking to a scripted loopback server, and checks
 * what lands on disk, when a cover is fetched again and when it reaches the player. A test scripts
 * the getCoverArt reply, builds the store with makeStore, resolves covers by id and compares the
 * returned file URL with the path cachePath works out. Request counts tell an answer read from
 * disk from one that crossed the network. The reply handlers capture test locals by reference, so
 * those locals must live as long as requests can arrive.
 */
#include "tests/sources/subsonic/SubsonicScriptedServer.h"

#include "core/AppConfig.h"
#include "core/Normalizer.h"
#include "tests/support/HostileFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;

QByteArray redPicture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SubsonicCoverCacheTest : public test::SubsonicScriptedServer {
protected:
    // Works out the expected path independently of the store. The hash covers the host and the
    // cover id but not the port, and the suffix is .jpg even though the replies here carry PNG
    // bytes. A change to the store's cache key has to be repeated here.
    QString cachePath(const QString& coverArtId) const
    {
        return QDir(AppConfig::cacheDir())
            .filePath(QStringLiteral("navidrome-art/") + Normalizer::stableHash(QStringLiteral("127.0.0.1|") + coverArtId)
                      + QStringLiteral(".jpg"));
    }
    // Counts from the start of the test, so callers compare with a running total or with a number
    // taken just before.
    qsizetype coverRequests() const { return server.requestsTo("/rest/getCoverArt.view").size(); }

    QMap<QString, LoopbackHttpServer::Reply> covers;
};

TEST_F(SubsonicCoverCacheTest, CoversAreAskedAtSize320CachedByHashAndErrorBodiesNeverCached)
{
    const QByteArray picture = redPicture();
    // The map is looked up when a request comes in, so covers may be filled after the handler is
    // registered. An id without an entry would get a default-built Reply.
    server.on("/rest/getCoverArt.view", [&](const LoopbackHttpServer::Request& request) {
        return covers.value(QUrlQuery(request.url).queryItemValue("id"));
    });
    covers.insert("c1", LoopbackHttpServer::Reply{200, "OK", {{"Content-Type", "image/png"}}, picture});
    // A server that cannot give the cover answers with its error document.
    covers.insert("c2", test::apiFailure(70, "Cover not found"));
    covers.insert("c3", LoopbackHttpServer::Reply{404, "Not Found", {}, "<html>missing</html>"});
    SubsonicStore& s = makeStore();

    const std::optional<QString> url = QCoro::waitFor(s.resolveCoverArtURL("c1"));
    ASSERT_TRUE(url);
    EXPECT_EQ(QUrl(*url).toLocalFile(), cachePath("c1"));
    QFile cached(cachePath("c1"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), picture); // the bytes as sent
    const QUrlQuery asked(server.requestsTo("/rest/getCoverArt.view").last().url);
    EXPECT_EQ(asked.queryItemValue("size"), "320");
    EXPECT_EQ(asked.queryItemValue("id"), "c1");

    EXPECT_EQ(QCoro::waitFor(s.resolveCoverArtURL("c1")), url);
    EXPECT_EQ(coverRequests(), 1); // the second answer came from disk

    for (const QString& id : {QStringLiteral("c2"), QStringLiteral("c3")}) {
        // The second attempt is what shows that failures are not cached: a remembered failure
        // would answer without a request.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const qsizetype before = coverRequests();
            EXPECT_FALSE(QCoro::waitFor(s.resolveCoverArtURL(id))) << id.toStdString();
            EXPECT_FALSE(QFile::exists(cachePath(id))) << id.toStdString();
            EXPECT_EQ(coverRequests(), before + 1) << "a failure is not remembered";
        }
    }

    // An empty file left by an interrupted run is fetched again.
    QFile::resize(cachePath("c1"), 0);
    EXPECT_EQ(QCoro::waitFor(s.resolveCoverArtURL("c1")), url);
    // One request for c1, four for c2 and c3 (two ids, two attempts each) and one for the emptied
    // c1 make six. The empty id that follows yields nothing and leaves the count at six, so it is
    // turned down before the network.
    EXPECT_EQ(coverRequests(), 6);
    EXPECT_FALSE(QCoro::waitFor(s.resolveCoverArtURL("")));
    EXPECT_EQ(coverRequests(), 6);
}

TEST_F(SubsonicCoverCacheTest, AnythingButAUsableFileInACoversPlaceIsKeptAsideAndNeverWrittenThrough)
{
    const QByteArray picture = redPicture();
    server.on("/rest/getCoverArt.view", [&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{200, "OK", {{"Content-Type", "image/png"}}, picture};
    });
    SubsonicStore& s = makeStore();
    const QString outside = QDir(AppConfig::cacheDir()).filePath(QStringLiteral("outside.jpg"));
    std::vector<test::HostileFile> kinds;
    for (const test::HostileFile& kind : test::hostileFiles()) {
        // Writing through a link to a device would touch /dev; the link to a
        // file of ours below shows the same fault without that.
        if (!QByteArray(kind.name).startsWith("link to /dev") && QByteArray(kind.name) != "garbage") {
            kinds.push_back(kind);
        }
    }
    // The link sits in the cover's place and points at outside.jpg. A store that simply opened the
    // cache path for writing would follow it and overwrite that file, which the end of the test
    // checks.
    kinds.push_back({"link to a file elsewhere", [&](const QString& path, const QByteArray&, qint64) {
                         return test::writeBytes(outside, "not a cover") && QFile::link(outside, path);
                     }});
    // A new id for each kind gives it a path of its own, so the count of files kept aside belongs
    // to that kind alone.
    int id = 0;
    for (const test::HostileFile& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString coverArtId = QStringLiteral("hostile%1").arg(++id);
        const QString path = cachePath(coverArtId);
        ASSERT_TRUE(kind.make(path, picture, SubsonicClient::maxResponseBytes));
        const qsizetype before = coverRequests();

        const std::optional<QString> url = QCoro::waitFor(s.resolveCoverArtURL(coverArtId));
        ASSERT_TRUE(url);
        EXPECT_EQ(QUrl(*url).toLocalFile(), path);
        EXPECT_EQ(coverRequests(), before + 1) << "fetched again";
        const QFileInfo info(path);
        // isFile follows symbolic links, so a link to a regular file would pass it; isSymLink
        // rules that out.
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        QFile cached(path);
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
        EXPECT_EQ(cached.readAll(), picture);
        // The entry that was in the way must still exist under another name, exactly once, rather
        // than being deleted.
        EXPECT_EQ(test::keptAside(path).size(), 1);
    }
    QFile untouched(outside);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "not a cover");
}

TEST_F(SubsonicCoverCacheTest, ALateCoverForASongNoLongerCurrentIsDropped)
{
    const QByteArray picture = redPicture();
    server.on("/rest/getCoverArt.view", [&](const LoopbackHttpServer::Request& request) {
        const QString id = QUrlQuery(request.url).queryItemValue("id");
        LoopbackHttpServer::Reply reply{200, "OK", {}, picture};
        // Holding the slow reply until releaseHeld fixes the order: the second song's cover
        // arrives first whatever the timing of the machine.
        reply.hold = id == "slow";
        return reply;
    });
    SubsonicStore::PlaybackDependencies deps;
    QStringList fallbackAsked;
    // Finds nothing and notes the title it was asked for. The list must stay empty, since both
    // songs have covers on the server.
    deps.fallbackArtwork = [&](QString title, std::optional<QString>, QString) -> QCoro::Task<std::optional<ArtworkResult>> {
        fallbackAsked.append(title);
        co_return std::nullopt;
    };
    SubsonicStore& s = makeStore(std::move(deps));
    const Track first{"a", "First", "Artist", {}, "subsonic-cover:slow", "a", "subsonic:a"};
    const Track second{"b", "Second", "Artist", {}, "subsonic-cover:fast", "b", "subsonic:b"};
    s.player().playQueue({first, second}, 0, std::nullopt);
    // The slow request has to be under way before the jump, otherwise there would be no late reply
    // to drop.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/rest/getCoverArt.view").isEmpty(); }));
    ASSERT_TRUE(s.player().jumpToQueueIndex(1));
    ASSERT_TRUE(waitUntil([&] { return !s.player().artwork().url.isEmpty(); }));
    const QString secondArt = s.player().artwork().url;
    EXPECT_EQ(QUrl(secondArt).toLocalFile(), cachePath("fast"));

    // The first song's cover arrives after the second's: it is not applied.
    server.releaseHeld();
    // The late bytes still go into the cache. Seeing the file shows that the reply has been
    // handled, so the 250 ms watch that follows starts after the moment a wrong update could be
    // set off.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(cachePath("slow")); }));
    EXPECT_FALSE(waitUntil([&] { return s.player().artwork().url != secondArt; }, 250)) << "the late cover was applied";
    EXPECT_EQ(s.player().artwork().url, secondArt);
    // One event for two finished downloads: the second song's cover was announced, the late one
    // was not.
    EXPECT_EQ(reasons.count("artwork-resolved"), 1);
    EXPECT_TRUE(fallbackAsked.isEmpty());
}

} // namespace
} // namespace larkspin
