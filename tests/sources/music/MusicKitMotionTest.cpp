/*
 * Checks the lookup of an album's motion video, from the catalogue search through the storefront
 * and the HTTP request to the answer and its log line. The fake catalogue supplies the album and
 * storefront, while the data request travels over real HTTP to a loopback server, so encoding,
 * status codes and body parsing are exercised too. Time comes from a manual clock, which makes the
 * request's limit and the pause after a temporary failure testable without waiting. A repeated
 * call shows what is remembered, because the server counts its requests and the log tells a cached
 * answer from a new one.
 */
#include "tests/sources/music/MusicKitArtworkFixture.h"

#include "sources/music/AppleMusicMotionPolicy.h"
#include "sources/music/MusicKitMotionCatalogue.h"
#include "tests/sources/music/MusicControllerFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <chrono>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::MusicKitWorld;
using Motion = MusicKitController::MotionArtwork;

// The storefront "us" and the album id 1440 are both part of the path, so a request for another
// album or country would miss the reply registered here.
const QString kAlbumPath = QStringLiteral("/v1/catalog/us/albums/1440");

// The page address here differs from the one in the served attributes, so a result shows which of
// the two was used. Artwork is left out because the motion lookup works without it.
MusicAlbum motionAlbum()
{
    return {QStringLiteral("1440"), QStringLiteral("Album"), QStringLiteral("Artist"),
            QUrl(QStringLiteral("https://music.example/album/1440")), std::nullopt};
}

// The catalogue knows one album "Album" by "Artist", id 1440; the service is
// a loopback server that the data requests reach over the app's HTTP layer.
struct MotionService {
    MotionService()
    {
        // The fake's data requests need both: the network to reach the loopback server, and the
        // manual clock so that their time limit passes when the test says so.
        world.catalog.network = &network;
        world.catalog.clock = &world.clock;
        world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Album")] = {motionAlbum()};
    }

    // May be called again in the middle of a test to change the answer; the retry tests use this
    // to let a failing service recover.
    void serve(int status, QByteArray body)
    {
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.reason = status == 200 ? "OK" : "Status";
        reply.headers = {{"Content-Type", "application/json"}};
        reply.body = std::move(body);
        server.on(kAlbumPath, reply);
    }
    // Blocks until the lookup has finished. The defaults match the scripted album exactly, so a
    // test names only what it changes.
    std::optional<Motion> fetch(std::optional<QString> artist = QStringLiteral("Artist"), bool exact = true,
                                const QString& album = QStringLiteral("Album"))
    {
        return QCoro::waitFor(world.controller->fetchMotionArtwork(album, std::move(artist), exact));
    }
    QStringList lines() const { return world.logged(QStringLiteral("artwork")); }
    // With no lines the index is -1, for which value() gives an empty string where at() would
    // assert.
    QString lastLine() const { return lines().value(lines().size() - 1); }

    // The order of these members matters. `world` is built from the server's address, so the
    // server has to come first; destruction runs the other way, so the controller is gone before
    // the network and server it uses.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    MusicKitWorld world{server.baseUrl()};
};

// Gives a test one ready service whose members it can use directly. The table tests make a
// MotionService for each row instead, since a remembered answer would carry over to the next row.
class MusicKitMotionTest : public ::testing::Test, public MotionService { };

// Builds the service's reply around a given asset map. A null pointer leaves the editorialVideo
// key out, while "{}" sends an empty map, and the two are logged differently.
QByteArray attributesWith(const char* editorialVideo)
{
    // The closing "}}]}" ends the attributes, the item, the data array and the envelope, so the
    // argument has to be a complete JSON value.
    return QByteArray(R"({"data":[{"id":"1440","attributes":{"name":"Served Album","artistName":"Served Artist",)"
                      R"("url":"https://music.example/served/1440")")
        + (editorialVideo ? QByteArray(R"(,"editorialVideo":)") + editorialVideo : QByteArray()) + "}}]}";
}

TEST_F(MusicKitMotionTest, AReadyVideoCarriesTheServedNamesAndIsAskedForOnce)
{
    serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/tall.m3u8"}})"));
    // The fake is keyed by the exact search term, so the spaces and line break around the artist
    // have to be repeated here for the album to be found.
    world.catalog.catalogAlbumsByTerm[QStringLiteral("  Artist \n Album")] = {motionAlbum()};

    const std::optional<Motion> found = fetch(QStringLiteral("  Artist \n"));
    ASSERT_TRUE(found);
    // The served names and page address win over the framework's album, which says "Album",
    // "Artist" and another address.
    EXPECT_EQ(*found,
              (Motion{QUrl(QStringLiteral("https://v.example/tall.m3u8")),
                      QStringLiteral("https://music.example/served/1440"), QStringLiteral("Served Album"),
                      QStringLiteral("Served Artist")}));
    EXPECT_EQ(lines(),
              (QStringList{
                  QStringLiteral(R"(motion attempt album="Album" artist="Artist" exact=true)"),
                  QStringLiteral(R"(motion storefront=us album="Album")"),
                  QStringLiteral(R"(motion ready album="Album")"),
              }));
    // The artist goes into the search as the caller wrote it; only the log trims it.
    EXPECT_EQ(world.calls().value(0), QStringLiteral("catalogAlbums   Artist \n Album 10"));

    // The request: the path and the one query item exactly, a minute's limit.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().method, QByteArray("GET"));
    EXPECT_EQ(server.requests().front().target, QByteArray("/v1/catalog/us/albums/1440?extend=editorialVideo"));
    ASSERT_EQ(world.catalog.count(QStringLiteral("data")), 1);
    // Only the limit handed to the request is checked here; that it takes effect is shown by the
    // slow-answer test below.
    EXPECT_EQ(world.catalog.calls.back().timeout, 60s);

    // The second call gives an equal result without a new request or storefront question.
    EXPECT_EQ(fetch(QStringLiteral("  Artist \n")), found);
    EXPECT_EQ(lastLine(), QStringLiteral(R"(motion cached album="Album" hasAsset=true)"));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(world.catalog.count(QStringLiteral("storefront")), 1);
    EXPECT_EQ(world.catalog.count(QStringLiteral("catalogAlbums")), 2) << "the search runs on every call";
}

// The reply has no name, artist or page address, so all three come from the album the search
// found. The asset key "x" is none of the names used elsewhere, which shows that an unlisted asset
// is accepted when no other is offered.
TEST_F(MusicKitMotionTest, WithoutServedNamesTheFrameworksAlbumFillsIn)
{
    serve(200, R"({"data":[{"attributes":{"editorialVideo":{"x":{"video":"https://v.example/x.mp4"}}}}]})");
    EXPECT_EQ(
        fetch(),
        (Motion{QUrl(QStringLiteral("https://v.example/x.mp4")), QStringLiteral("https://music.example/album/1440"),
                QStringLiteral("Album"), QStringLiteral("Artist")}));
}

// Each row serves one reply, checks the result and the last log line, then repeats the call to see
// that the outcome, found or not, is kept. The clock stands still, so even the temporary failures
// are still remembered at the second call.
TEST(MusicKitMotion, EachAnswerIsLoggedAndRemembered)
{
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        const char* line; // the last line, up to the end or to " detail="
        // Left unset in rows that expect no video; the comparison below then uses "none".
        std::optional<const char*> video = std::nullopt;
    };
    // Trailing spaces keep the JSON valid and the video readable, so only the size of the body can
    // make this row fail.
    const QByteArray big = attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})")
                               .append(QByteArray(AppleMusicMotionPolicy::kMaxEnvelopeBytes, ' '));
    // 5000 entries of roughly 43 bytes come to about 215,000 bytes, well below the 1 MiB of the
    // row before. The refusal therefore comes from the map and not from the body's size.
    QByteArray manyAssets = "{";
    for (int i = 0; i < 5000; ++i) {
        // The comma goes before each entry but the first, which keeps the map valid JSON.
        manyAssets += (i ? "," : "") + QStringLiteral(R"("a%1":{"video":"https://v.example/%1"})").arg(i).toLatin1();
    }
    manyAssets += "}";
    // The offered list tells three cases apart: "none" for a missing key, nothing for an empty
    // map, and otherwise the asset names in sorted order, so "b" comes before "motionTallVideo3x4"
    // although it was served after it. The square asset is preferred even to "aaa", which sorts
    // first. Among the statuses 401 and 403 share a kind, as do 500 and 503, and 418 shows the
    // form for a status without a name of its own.
    const Row rows[] = {
        {"only the detail tall asset", 200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"),
         R"(motion ready album="Album")", "https://v.example/t"},
        {"the square asset wins", 200,
         attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"},)"
                        R"("motionSquareVideo1x1":{"video":"https://v.example/sq"},)"
                        R"("aaa":{"video":"https://v.example/a"}})"),
         R"(motion ready album="Album")", "https://v.example/sq"},
        {"no editorialVideo", 200, attributesWith(nullptr),
         R"(motion no-asset reason=no-editorial-video offered=none album="Album")"},
        {"an empty map", 200, attributesWith("{}"),
         R"(motion no-asset reason=no-editorial-video offered= album="Album")"},
        {"assets without videos", 200, attributesWith(R"({"motionTallVideo3x4":{"video":""},"b":{}})"),
         R"(motion no-asset reason=no-editorial-video offered=b,motionTallVideo3x4 album="Album")"},
        {"a video that is no web address", 200, attributesWith(R"({"motionDetailTall":{"video":"file:///etc/x"}})"),
         R"(motion no-asset reason=no-editorial-video offered=motionDetailTall album="Album")"},
        {"empty data", 200, R"({"data":[]})", R"(motion no-asset reason=empty-catalog-response album="Album")"},
        {"an item without attributes", 200, R"({"data":[{"id":"1440"}]})",
         R"(motion no-asset reason=empty-catalog-response album="Album")"},
        {"missing data", 200, R"({"errors":[]})", R"(motion asset-failed kind=decode album="Album")"},
        {"truncated JSON", 200, R"({"data":[{"attributes":{"editorialVideo":{)",
         R"(motion asset-failed kind=decode album="Album")"},
        {"a body past 1 MiB", 200, big, R"(motion asset-failed kind=decode album="Album")"},
        {"a huge asset map", 200, attributesWith(manyAssets.constData()),
         R"(motion asset-failed kind=decode album="Album")"},
        {"401", 401, {}, R"(motion asset-failed kind=entitlement-or-token album="Album")"},
        {"403", 403, {}, R"(motion asset-failed kind=entitlement-or-token album="Album")"},
        {"404", 404, {}, R"(motion asset-failed kind=not-found album="Album")"},
        {"429", 429, {}, R"(motion asset-failed kind=rate-limited album="Album")"},
        {"500", 500, {}, R"(motion asset-failed kind=server-error album="Album")"},
        {"503", 503, {}, R"(motion asset-failed kind=server-error album="Album")"},
        {"418", 418, {}, R"(motion asset-failed kind=http-418 album="Album")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MotionService m;
        m.serve(row.status, row.body);

        const std::optional<Motion> found = m.fetch();
        EXPECT_EQ(found ? found->videoURL.toString().toStdString() : std::string("none"), row.video.value_or("none"));
        const QString last = m.lastLine();
        const QString unavailable = QStringLiteral("MusicKit motion artwork unavailable: ");
        // Only failures carry a detail, whose wording the table does not fix. Their line is
        // compared up to that point, the others as a whole.
        if (last.startsWith(QLatin1String("motion asset-failed"))) {
            const qsizetype detail = last.indexOf(QLatin1String(" detail="));
            EXPECT_EQ(last.left(detail).toStdString(), row.line);
            // The line's detail and the component log's text are the failure's description.
            ASSERT_EQ(m.world.componentLines.size(), 1);
            // 8 is the length of " detail=", so what follows is the bare description, which the
            // component log repeats behind its own prefix.
            EXPECT_EQ(m.world.componentLines.front(), unavailable + last.mid(detail + 8));
        } else {
            EXPECT_EQ(last.toStdString(), row.line);
            EXPECT_TRUE(m.world.componentLines.isEmpty());
        }
        EXPECT_FALSE(m.world.controller->developerTokenUnavailable()) << "the motion lookup leaves the flag alone";

        // Asked again: the search runs, the service is not asked.
        EXPECT_EQ(m.fetch(), found);
        // A failure is remembered as having no asset, so the repeated call reports hasAsset=false
        // just as it does for an album without a video.
        EXPECT_EQ(m.lastLine().toStdString(),
                  std::string(R"(motion cached album="Album" hasAsset=)") + (row.video ? "true" : "false"));
        EXPECT_EQ(m.server.requests().size(), 1);
        EXPECT_EQ(m.world.catalog.count(QStringLiteral("catalogAlbums")), 2);
    }
}

// The server holds its reply, so only the time limit can end the request. The clock moves in two
// steps, 59 seconds and then 1, to show that the limit falls at 60 and not before.
TEST_F(MusicKitMotionTest, ASlowAnswerEndsAfterAMinuteOnTheClock)
{
    LoopbackHttpServer::Reply held;
    held.hold = true;
    server.on(kAlbumPath, held);

    // Two layers: the outer one tells whether the lookup has finished, the inner one is its
    // answer, which may itself be empty.
    std::optional<std::optional<Motion>> answer;
    // The lookup must run beside the test here; the blocking helper would wait for an answer that
    // comes only after the clock has moved.
    test::keep(world.controller->fetchMotionArtwork(QStringLiteral("Album"), QStringLiteral("Artist"), true), &answer);
    // The clock may move only once the request has reached the server, or the test would not be
    // measuring the limit of a request under way.
    ASSERT_TRUE(test::waitUntil([&] { return !server.requestsTo(kAlbumPath).isEmpty(); }));
    QCoreApplication::processEvents();
    world.clock.advance(59s);
    // A limit that had passed would end the request within a few turns.
    EXPECT_FALSE(test::waitUntil([&] { return answer.has_value(); }, 300)) << "the limit is a minute";
    world.clock.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    // The expiry is reported as a network failure, the same kind that a dropped connection gets.
    EXPECT_TRUE(lastLine().startsWith(QLatin1String(R"(motion asset-failed kind=network album="Album" detail=)")))
        << lastLine().toStdString();
    // The lookup has already ended, so the reply let go here can no longer change the answer.
    server.releaseHeld();
}

// With exact set, the title and artist of the album found must agree with the wanted ones. A
// refusal has to come before the storefront and the service are asked, and must leave nothing in
// the cache.
TEST_F(MusicKitMotionTest, TheIdentityGateRejectsBeforeAnythingIsAskedOrCached)
{
    serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"));
    // The search without an artist finds an album with the right title, so the missing artist
    // alone is what gets it refused.
    world.catalog.catalogAlbumsByTerm[QStringLiteral("Album")] = {motionAlbum()};
    // The first album shares the wanted artist and the second has neither title nor artist in
    // common, so the first is chosen. Its id is 1440, which lets the last call of this test reach
    // the served video.
    world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Other Album")] = {
        {QStringLiteral("1440"), QStringLiteral("Album"), QStringLiteral("Artist"), std::nullopt, std::nullopt},
        {QStringLiteral("77"), QStringLiteral("Elsewhere"), QStringLiteral("Nobody"), std::nullopt, std::nullopt}};

    EXPECT_EQ(fetch(std::nullopt), std::nullopt);
    EXPECT_EQ(lastLine(), QStringLiteral(R"(motion identity-rejected wanted="Album" got="Album" gotArtist="Artist")"));

    EXPECT_EQ(fetch(QStringLiteral("Artist"), true, QStringLiteral("Other Album")), std::nullopt);
    EXPECT_EQ(lastLine(),
              QStringLiteral(R"(motion identity-rejected wanted="Other Album" got="Album" gotArtist="Artist")"))
        << "the best-scoring album is taken, then refused";
    // No storefront question and no request: the refusal happened before either step.
    EXPECT_EQ(world.catalog.count(QStringLiteral("storefront")), 0);
    EXPECT_TRUE(server.requests().isEmpty());

    // Without the exact identity, the same unrelated album's video is fetched,
    // which also shows that nothing was cached for it before.
    EXPECT_TRUE(fetch(QStringLiteral("Artist"), false, QStringLiteral("Other Album")));
    // A successful lookup writes three lines, attempt, storefront and ready, so the attempt is
    // third from the end.
    EXPECT_EQ(lines().value(lines().size() - 3),
              QStringLiteral(R"(motion attempt album="Other Album" artist="Artist" exact=false)"));
    EXPECT_EQ(server.requests().size(), 1);
}

// Each row ends the lookup before the data request. The expected lines, component messages and
// catalogue calls together show how far it got.
TEST(MusicKitMotion, StopsEarlyWithItsReason)
{
    struct Row {
        const char* name;
        QString album;
        MusicAccessStatus access;
        std::function<void(test::FakeMusicCatalog&)> script;
        QStringList lines;
        QStringList component;
        QStringList calls;
    };
    const QString attempt = QStringLiteral(R"(motion attempt album="Album" artist="Artist" exact=true)");
    const QString search = QStringLiteral("catalogAlbums Artist Album 10");
    // A title that cleans to nothing is skipped even before the attempt line. Denied access and a
    // missing framework stop after it without a search, and the missing framework is logged as
    // "restricted". A failed search ends the lookup there, while a failing storefront is reported
    // as an asset failure with the kind of its status, here 403.
    const Row rows[] = {
        {"a title that cleans to nothing",
         QStringLiteral("(Official Video)"),
         MusicAccessStatus::notDetermined,
         [](auto&) {},
         {QStringLiteral("motion skipped reason=no-album-title")},
         {},
         {}},
        {"access denied",
         QStringLiteral("Album"),
         MusicAccessStatus::denied,
         [](auto&) {},
         {attempt, QStringLiteral("motion abort reason=not-authorized status=denied")},
         {},
         {}},
        {"no framework on this system",
         QStringLiteral("Album"),
         MusicAccessStatus::unavailable,
         [](auto&) {},
         {attempt, QStringLiteral("motion abort reason=not-authorized status=restricted")},
         {},
         {}},
        {"no album found",
         QStringLiteral("Album"),
         MusicAccessStatus::authorized,
         [](auto& c) { c.catalogAlbumsByTerm.clear(); },
         {attempt, QStringLiteral(R"(motion no-match album="Album" candidates=0)")},
         {},
         {search}},
        {"the search fails",
         QStringLiteral("Album"),
         MusicAccessStatus::authorized,
         [](auto& c) { c.catalogAlbumsError = MusicCatalogError::loading(QStringLiteral("Offline.")); },
         {attempt, QStringLiteral("motion search-failed kind=network detail=Offline.")},
         {QStringLiteral("MusicKit motion artwork search error: Offline.")},
         {search}},
        {"the storefront fails",
         QStringLiteral("Album"),
         MusicAccessStatus::authorized,
         [](auto& c) { c.countryCode = tl::unexpected(MusicCatalogError::http(403, QStringLiteral("No."))); },
         {attempt, QStringLiteral(R"(motion asset-failed kind=entitlement-or-token album="Album" detail=No.)")},
         {QStringLiteral("MusicKit motion artwork unavailable: No.")},
         {search, QStringLiteral("storefront")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicKitWorld w;
        w.permissions.access = row.access;
        // The album is set before the row's script runs, so that a script can take it away again.
        w.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Album")] = {motionAlbum()};
        row.script(w.catalog);
        EXPECT_EQ(QCoro::waitFor(w.controller->fetchMotionArtwork(row.album, QStringLiteral("Artist"), true)),
                  std::nullopt);
        EXPECT_EQ(w.logged(QStringLiteral("artwork")), row.lines);
        EXPECT_EQ(w.componentLines, row.component);
        EXPECT_EQ(w.calls(), row.calls);
        // Undetermined, denied and unavailable access are all among the rows, and none of them
        // leads to a permission prompt.
        EXPECT_EQ(w.permissions.accessRequests, 0);
        // The storefront row fails with a 403, yet the notice about the developer token is not
        // written.
        EXPECT_TRUE(w.logged(QStringLiteral("music")).isEmpty());
    }
}

// A failure that says nothing of the album stands only for a pause: a busy
// service is asked again once it has passed. A definite answer stands for
// the run.
TEST(MusicKitMotion, ATemporaryFailureIsAskedAgainAfterItsPauseAndADefiniteNoneIsNot)
{
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        bool askedAgain;
    };
    // Statuses 429, 503 and 408 may pass by themselves. A 404, a 403 and a reply without a video
    // are answers about the album or the access, which waiting would not change.
    const Row rows[] = {
        {"rate-limited", 429, {}, true},
        {"a server error", 503, {}, true},
        {"a time-out from the server", 408, {}, true},
        {"not found", 404, {}, false},
        {"refused", 403, {}, false},
        {"no editorial video", 200, attributesWith(nullptr), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MotionService m;
        m.serve(row.status, row.body);
        EXPECT_EQ(m.fetch(), std::nullopt);
        // Within the pause the answer stands.
        m.world.clock.advance(AppleMusicMotionPolicy::temporaryFailurePause - 1s);
        EXPECT_EQ(m.fetch(), std::nullopt);
        EXPECT_EQ(m.lastLine().toStdString(), R"(motion cached album="Album" hasAsset=false)");
        EXPECT_EQ(m.server.requests().size(), 1);

        // From here on the service would deliver a video, so a row that still finds none has not
        // asked it again.
        m.serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"));
        // The age of the failure is now exactly the pause, which is already enough for a new
        // request.
        m.world.clock.advance(1s);
        const std::optional<Motion> later = m.fetch();
        EXPECT_EQ(m.server.requests().size(), row.askedAgain ? 2 : 1);
        EXPECT_EQ(later.has_value(), row.askedAgain);
        // The video found is remembered like any definite answer.
        m.world.clock.advance(AppleMusicMotionPolicy::temporaryFailurePause * 2);
        EXPECT_EQ(m.fetch().has_value(), row.askedAgain);
        EXPECT_EQ(m.server.requests().size(), row.askedAgain ? 2 : 1);
    }
}

// The connection is dropped without a reply, so there is no status to judge by; the failure still
// counts as temporary.
TEST_F(MusicKitMotionTest, ANetworkFailureIsAskedAgainAfterItsPause)
{
    LoopbackHttpServer::Reply dropped;
    dropped.drop = true;
    server.on(kAlbumPath, dropped);
    EXPECT_EQ(fetch(), std::nullopt);
    ASSERT_TRUE(lastLine().startsWith(QLatin1String("motion asset-failed kind=network"))) << lastLine().toStdString();

    // The service works again at once, so the empty answer that follows can come only from the
    // remembered failure.
    serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"));
    EXPECT_EQ(fetch(), std::nullopt) << "within the pause";
    world.clock.advance(AppleMusicMotionPolicy::temporaryFailurePause);
    EXPECT_TRUE(fetch());
    EXPECT_EQ(lastLine(), QStringLiteral(R"(motion ready album="Album")"));
}

// The clock does not move between the two calls, so the second can succeed only if the failed
// search left nothing behind, not even a pause.
TEST_F(MusicKitMotionTest, AFailedSearchIsNotRemembered)
{
    world.catalog.catalogAlbumsError = MusicCatalogError::loading(QStringLiteral("Offline."));
    EXPECT_EQ(fetch(), std::nullopt);
    world.catalog.catalogAlbumsError.reset();
    serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"));
    EXPECT_TRUE(fetch());
    EXPECT_EQ(lastLine(), QStringLiteral(R"(motion ready album="Album")"));
}

// The storefront and the id are each encoded as one path segment: a space becomes %20, a slash %2F
// and a question mark %3F. Left as they are, "1/../../x?y" would climb out of the albums path and
// start a query of its own.
TEST_F(MusicKitMotionTest, OddStorefrontsAndIdentifiersStayInTheirSegments)
{
    world.catalog.countryCode = QStringLiteral("u s/..");
    world.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Album")] = {
        {QStringLiteral("1/../../x?y"), QStringLiteral("Album"), QStringLiteral("Artist"), std::nullopt, std::nullopt}};
    // The encoded path is not the one the fixture registers, so a fallback answers whatever
    // arrives and the request can be inspected.
    server.setFallback([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        reply.body = R"({"data":[]})";
        return reply;
    });

    EXPECT_EQ(fetch(), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    // The target is compared in its encoded form, since decoding it would hide the difference
    // between a slash within a segment and one between segments.
    EXPECT_EQ(server.requests().front().target,
              QByteArray("/v1/catalog/u%20s%2F../albums/1%2F..%2F..%2Fx%3Fy?extend=editorialVideo"));
    EXPECT_EQ(lastLine(), QStringLiteral(R"(motion no-asset reason=empty-catalog-response album="Album")"));
}

// The origins are plain http to a named host, ftp to the loopback address and text that is no
// address. The storefront is still asked, but the lookup then ends without a data request.
TEST(MusicKitMotion, AnOriginThatIsNotSafeAsksNothingAndSaysNothing)
{
    for (const char* origin : {"http://music.invalid", "ftp://127.0.0.1", "not a url"}) {
        SCOPED_TRACE(origin);
        // No network is wired: were anything asked, it would fail as unreachable.
        MusicKitWorld w{QUrl(QString::fromLatin1(origin))};
        w.catalog.catalogAlbumsByTerm[QStringLiteral("Artist Album")] = {motionAlbum()};
        EXPECT_EQ(
            QCoro::waitFor(w.controller->fetchMotionArtwork(QStringLiteral("Album"), QStringLiteral("Artist"), true)),
            std::nullopt);
        EXPECT_EQ(w.catalog.count(QStringLiteral("data")), 0);
        // The storefront line is the last one: neither a failure nor a missing asset is logged
        // after it.
        EXPECT_EQ(w.logged(QStringLiteral("artwork")).last(), QStringLiteral(R"(motion storefront=us album="Album")"));
        EXPECT_TRUE(w.componentLines.isEmpty());
    }
}

// The adapter passes the controller's result on field by field under the type the rest of the app
// uses, without changing the video address or the served names.
TEST_F(MusicKitMotionTest, TheCatalogueSeamHandsOnTheVideoAsItIs)
{
    MusicKitMotionCatalogue catalogue(*world.controller);
    serve(200, attributesWith(R"({"motionDetailTall":{"video":"https://v.example/t"}})"));
    const std::optional<AlbumMotionVideo> video =
        QCoro::waitFor(catalogue.fetchMotionArtwork(QStringLiteral("Album"), QStringLiteral("Artist"), true));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->videoURL, QUrl(QStringLiteral("https://v.example/t")));
    EXPECT_EQ(video->appleURL, QStringLiteral("https://music.example/served/1440"));
    EXPECT_EQ(video->albumTitle, QStringLiteral("Served Album"));
    EXPECT_EQ(video->albumArtist, QStringLiteral("Served Artist"));

    // Without an artist the lookup yields nothing, and the adapter hands that on as an empty
    // result.
    EXPECT_EQ(QCoro::waitFor(catalogue.fetchMotionArtwork(QStringLiteral("Album"), std::nullopt, true)), std::nullopt);
}

} // namespace
} // namespace larkspin
