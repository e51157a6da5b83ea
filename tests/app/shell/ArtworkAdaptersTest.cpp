/*
 * Runs the shell's artwork adapters over a real ArtworkService whose search and cover endpoints
 * point at a loopback HTTP server, so lookups make actual requests and use the service's own
 * cache. Answers come back through callbacks, and the tests pump the Qt event loop until one
 * arrives or time runs out. The last test destroys the service first and expects its answers
 * without any pumping.
 */
#include "app/shell/ArtworkAdapters.h"
#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace larkspin;
using larkspin::test::LoopbackHttpServer;

namespace {

// Encodes a plain blue square in memory. The side length is what tells one served image from
// another in the size checks.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

LoopbackHttpServer::Reply reply(const QByteArray& type, const QByteArray& body)
{
    LoopbackHttpServer::Reply r;
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

// Pumps the event loop for up to five seconds, since the requests and their callbacks run on this
// thread. The result is true only for an answer that carries a value. An empty answer also gives
// false, but leaves the flag set, which is how a caller tells it from a timeout.
template <typename T>
bool waitFor(const std::optional<T>& slot, bool& answered)
{
    const QDeadlineTimer deadline(5000);
    while (!answered && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return answered && slot.has_value();
}

class ShellArtwork : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        // The base class goes first because path(), used below for the settings file, comes from
        // it.
        TempAppFolders::SetUp();
        ArtworkService::Options o;
        o.endpoints.itunesSearch = server.url(QStringLiteral("/search"));
        o.endpoints.musicBrainz = server.baseUrl();
        o.endpoints.coverArtArchive = server.baseUrl();
        // The loopback server speaks plain HTTP, so its host is listed here.
        o.endpoints.plainHttpHosts = {QStringLiteral("127.0.0.1")};
        o.settingsPath = path(QStringLiteral("artwork.ini"));
        service = std::make_unique<ArtworkService>(network, clock, o);
    }
    void TearDown() override
    {
        // The service goes before the base class tears down the folders that hold its settings
        // file.
        service.reset();
        TempAppFolders::TearDown();
    }
    void serveCatalogueHit()
    {
        // The search result names a 100x100 cover, but only the 600x600 address is served. A cover
        // is therefore found only when the service asks for the larger size.
        const QString art = server.url(QStringLiteral("/img/100x100bb.png")).toString();
        server.on(QStringLiteral("/search"),
                  reply("application/json", R"({"results":[{"trackName":"Blue River","artistName":"The Sparrows",)"
                                            R"("artworkUrl100":")" + art.toUtf8()
                                                + R"(","trackViewUrl":"https://music.example/s/1"}]})"));
        server.on(QStringLiteral("/img/600x600bb.png"), reply("image/png", png(32)));
    }

    // Server, clock and network manager are declared above the service, which uses them, so they
    // are destroyed after it.
    LoopbackHttpServer server;
    ManualClock clock;
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> service;
};

TEST_F(ShellArtwork, LocalFilesCatalogueAsksByTitleAndArtistAndHandsOnTheCover)
{
    serveCatalogueHit();
    const auto lookup = larkspin::ArtworkAdapters::catalogueLookup(*service);
    std::optional<LocalFilesStore::CatalogueArtwork> found;
    bool answered = false;
    lookup({QStringLiteral("Blue River"), QStringLiteral("The Sparrows"), QStringLiteral("localfile-catalogue-t1")},
           [&](std::optional<LocalFilesStore::CatalogueArtwork> a) {
               EXPECT_FALSE(answered) << "answered twice";
               answered = true;
               found = std::move(a);
           });
    ASSERT_TRUE(waitFor(found, answered));
    // A file address shows that the cover was downloaded and stored, not just linked to.
    EXPECT_TRUE(found->artworkURL.startsWith(u"file://"_qs));
    EXPECT_EQ(found->appleURL, u"https://music.example/s/1"_qs);
    const auto searches = server.requestsTo(QStringLiteral("/search"));
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(QUrlQuery(searches.first().url).queryItemValue(QStringLiteral("term")).contains(u"Blue"_qs));

    // The Subsonic store's fall-back finds the same cover through the cache.
    auto task = larkspin::ArtworkAdapters::subsonicFallback(*service)(
        QStringLiteral("Blue River"), QStringLiteral("The Sparrows"), QStringLiteral("localfile-catalogue-t1"));
    // Runs an event loop until the coroutine has finished, so the test can go on as if the call
    // were synchronous.
    const std::optional<ArtworkResult> again = QCoro::waitFor(task);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->artworkURL, found->artworkURL);
    // Still one search after two lookups: title, artist and key are the same, so the second is
    // answered without asking the server again.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/search")).size(), 1);
}

TEST_F(ShellArtwork, CatalogueWithoutACoverAnswersNothingOnce)
{
    server.on(QStringLiteral("/search"), reply("application/json", R"({"results":[]})"));
    std::optional<LocalFilesStore::CatalogueArtwork> found;
    int answers = 0;
    bool answered = false;
    larkspin::ArtworkAdapters::catalogueLookup(*service)(
        {QStringLiteral("Nothing Known"), std::nullopt, QStringLiteral("localfile-catalogue-t2")},
        [&](std::optional<LocalFilesStore::CatalogueArtwork> a) {
            ++answers;
            answered = true;
            found = std::move(a);
        });
    // False is expected here because the slot stays empty. The two checks below show that an
    // answer did come, and just once, so the wait did not simply run out.
    EXPECT_FALSE(waitFor(found, answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(answers, 1);
}

TEST_F(ShellArtwork, ImageLoaderReadsFilesAndDownloadsWebAddresses)
{
    const QString file = path(QStringLiteral("cover.png"));
    QImage local(8, 8, QImage::Format_RGB32);
    local.fill(Qt::red);
    ASSERT_TRUE(local.save(file));
    server.on(QStringLiteral("/remote.png"), reply("image/png", png(16)));
    const auto loader = larkspin::ArtworkAdapters::imageLoader(*service);

    // An absent expected size means the loader must still answer, but without an image.
    struct Case {
        QString artPath;
        QString remote;
        std::optional<QSize> expected;
    };
    // Covers a path, a file address given as the remote, a web address, a missing file and no
    // input at all. The local image is 8 pixels wide and the served one 16, so the size shows
    // which was loaded.
    const std::vector<Case> cases{
        {file, {}, QSize(8, 8)},
        {{}, QUrl::fromLocalFile(file).toString(), QSize(8, 8)},
        {{}, server.url(QStringLiteral("/remote.png")).toString(), QSize(16, 16)},
        {path(QStringLiteral("missing.png")), {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<QImage> image;
        bool answered = false;
        loader(c.artPath, c.remote, [&](std::optional<QImage> i) {
            answered = true;
            image = std::move(i);
        });
        // The result is ignored because an empty image is right for some cases. Whether an answer
        // came is checked on its own.
        waitFor(image, answered);
        ASSERT_TRUE(answered) << c.artPath.toStdString() << c.remote.toStdString();
        // Fatal, because the image is dereferenced below whenever a size is expected.
        ASSERT_EQ(image.has_value(), c.expected.has_value()) << c.artPath.toStdString() << c.remote.toStdString();
        if (c.expected) {
            EXPECT_EQ(image->size(), *c.expected);
        }
    }
}

TEST_F(ShellArtwork, AGoneServiceAnswersNothingInsteadOfBeingReached)
{
    const auto lookup = larkspin::ArtworkAdapters::catalogueLookup(*service);
    const auto loader = larkspin::ArtworkAdapters::imageLoader(*service);
    // Both adapters were made while the service was alive and are called only after it has gone,
    // so they must notice its end themselves.
    service.reset();
    bool looked = false;
    std::optional<LocalFilesStore::CatalogueArtwork> found;
    lookup({QStringLiteral("Blue River"), std::nullopt, QStringLiteral("k")},
           [&](std::optional<LocalFilesStore::CatalogueArtwork> a) {
               looked = true;
               found = std::move(a);
           });
    bool loaded = false;
    std::optional<QImage> image;
    loader(path(QStringLiteral("x.png")), {}, [&](std::optional<QImage> i) {
        loaded = true;
        image = std::move(i);
    });
    // No event loop has run since the calls, so both callbacks must have been invoked before the
    // calls returned.
    EXPECT_TRUE(looked);
    EXPECT_FALSE(found.has_value());
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(image.has_value());
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/search")).isEmpty());
}

} // namespace
