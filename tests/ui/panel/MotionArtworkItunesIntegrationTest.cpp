/*
 * Runs the motion artwork controller against the real iTunes search service, whose requests go to
 * a loopback HTTP server, so that scoring, the catalogue request, the credit link and the log line
 * are checked together. A test hands one canned JSON reply to lookUp(), which plays a song, waits
 * for the search to end and leaves the outcome in the fixture's fields. The catalogue and the
 * power state are fakes that answer at once.
 */
#include "ui/panel/MotionArtworkController.h"

#include "artwork/ItunesSearchService.h"
#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "platform/LowPowerMode.h"
#include "platform/MotionArtworkCatalogue.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// Keeps the power state of the machine that runs the tests from skipping the song.
class NeverLowPower final : public LowPowerMode {
public:
    bool isOn() const override { return false; }
};

class RecordingCatalogue final : public MotionArtworkCatalogue {
public:
    QCoro::Task<std::optional<AlbumMotionVideo>> fetchMotionArtwork(QString album, std::optional<QString> artist,
                                                                       bool) override
    {
        // Written as album/artist, so "Hearts" by "Ann Lee" reads "Hearts/Ann Lee"; without an
        // artist the entry ends in the slash.
        asked << album + QLatin1Char('/') + artist.value_or(QString());
        // Just the video's address is filled in, so the credit the tests look for has to come from
        // the iTunes match.
        co_return AlbumMotionVideo{.videoURL = QUrl(QStringLiteral("https://video.example.com/loop.m3u8"))};
    }
    QStringList asked;
};

// The iTunes Search API's one song: "Love Love" by "Ann Lee" on "Hearts".
QByteArray oneSong(const QString& artist)
{
    // Title and album are fixed; a different score between two tests therefore comes from the
    // artist's words alone.
    return QStringLiteral(R"({"resultCount":1,"results":[{"wrapperType":"track","kind":"song",)"
                          R"("trackName":"Love Love","artistName":"%1","collectionName":"Hearts",)"
                          R"("trackViewUrl":"https://music.apple.com/us/album/hearts/1?i=2"}]})")
        .arg(artist)
        .toUtf8();
}

class MotionArtworkItunesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the switch off the song would be skipped before any search.
        defaults.setBool(QLatin1String(MotionArtworkController::enabledKey), true);
        endpoints.itunesSearch = server.url(QStringLiteral("/search"));
        endpoints.plainHttpHosts = {QStringLiteral("127.0.0.1")};
    }

    // Plays the song "Love" by "Ann" and waits for the lookup to end.
    void lookUp(const QByteArray& reply)
    {
        // The reply is in place before update() below can send the request.
        server.on(QStringLiteral("/search"), LoopbackHttpServer::Reply{
                                                 .headers = {{"Content-Type", "application/json"}},
                                                 .body = reply,
                                             });
        // Declared before the controller and so destroyed after it: the controller's search
        // function holds a reference to this service.
        ItunesSearchService itunes(network, clock, endpoints);
        MotionArtworkController controller({
            .itunes =
                [&itunes, this](QString title, std::optional<QString> artist, std::stop_token stop)
                -> QCoro::Task<std::optional<ScoredItunesMatch>> {
                const ItunesSearchService::Outcome outcome = co_await itunes.search(title, artist, stop);
                // Raised before co_return, as nothing placed after that would run.
                finished = true;
                co_return outcome.best;
            },
            .catalogue = catalogue,
            .lowPower = lowPower,
            .defaults = defaults,
            .log = [this](const QString& line, const QString&) { logged << line; },
        });
        // Cleared before update() and not after it, where it could wipe out the mark of a search
        // that had already ended.
        finished = false;
        controller.update(PlaybackSource::youtube, PlayerLayout::artwork, QStringLiteral("Love"),
                          QStringLiteral("Ann"), QString(), QStringLiteral("https://youtube.example/watch?v=1"));
        // The catalogue answers at once: the lookup has ended when the search has.
        ASSERT_TRUE(test::waitUntil([this] { return finished; }));
        // Copied here because the controller is gone once this method returns, while the tests
        // check afterwards.
        rendering = controller.isRendering();
        attribution = controller.attributionURL();
    }

    using LoopbackHttpServer = test::LoopbackHttpServer;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ManualClock clock;
    ArtworkEndpoints endpoints;
    QTemporaryDir dir;
    // Takes its path from dir, which therefore has to be declared first.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    RecordingCatalogue catalogue;
    NeverLowPower lowPower;
    bool finished = false;
    QStringList logged;
    bool rendering = false;
    QString attribution;
};

// "Ann" in "Ann Lee" and the title inside "Love Love": exactly 145.
TEST_F(MotionArtworkItunesTest, AMatchScoring145AsksTheCatalogueAndCreditsTheSong)
{
    lookUp(oneSong(QStringLiteral("Ann Lee")));
    // The catalogue is asked with the match's album and artist, not with the player's empty album
    // and "Ann".
    EXPECT_EQ(catalogue.asked, QStringList{QStringLiteral("Hearts/Ann Lee")});
    EXPECT_TRUE(rendering);
    EXPECT_TRUE(attribution.startsWith(QLatin1String("https://music.apple.com/"))) << attribution.toStdString();
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

// A third of the artist's words agree: 141.67, written as 141.
TEST_F(MotionArtworkItunesTest, AMatchBelow145IsLoggedAndShowsNothing)
{
    lookUp(oneSong(QStringLiteral("Ann Lee Band")));
    EXPECT_TRUE(catalogue.asked.isEmpty());
    EXPECT_FALSE(rendering);
    // The fraction is cut off, not rounded: 141.67 would round to 142.
    EXPECT_EQ(logged, QStringList{QStringLiteral(
                          "motion skipped reason=confidence-too-low score=141 need=145 track=\"Love\"")});
}

TEST_F(MotionArtworkItunesTest, NoSongIsLoggedAsNoMatch)
{
    // A well-formed reply with no results is an answer, not a failed request, and gets its own
    // reason in the log.
    lookUp(R"({"resultCount":0,"results":[]})");
    EXPECT_TRUE(catalogue.asked.isEmpty());
    EXPECT_EQ(logged, QStringList{QStringLiteral("motion skipped reason=no-itunes-match track=\"Love\"")});
}

} // namespace
