// The Last.fm and ListenBrainz pages' model over the real services, which
// talk to loopback stand-ins of the two sites: connect, Send Now delivers
// the queued plays, disconnect, and the shared card in between.
#include "core/async/ManualClock.h"
#include "scrobbling/ScrobblePreferences.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/ScrobbleSites.h"
#include "ui/setup/ScrobblingPages.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeLastFM;
using test::LoopbackHttpServer;

// Runs the page model against both services, with time under the test's control but HTTP over a
// real loopback socket. A test sets replies and stored credentials, calls launch, then alternates
// page calls with settle. Waits inside the services pass only when the test advances the clock.
class ScrobblingPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        preferences = std::make_unique<ScrobblePreferences>(*defaults);
        // Submissions succeed unless a test replaces this reply, so only the failure has to be set
        // up where it matters.
        server.on(QStringLiteral("/1/submit-listens"), LoopbackHttpServer::Reply{200, "OK", {}, "{}"});
    }
    // Drops the page first, while the services, preferences and opener it was built on still
    // exist.
    void TearDown() override { page.reset(); }

    // Call it after storing any credentials the services should find at start. Before it runs,
    // page and both services are null, so the helpers below cannot be used.
    void launch(bool otherAppsAvailable = true)
    {
        sites.start(clock, *defaults, dir.filePath(QStringLiteral("support")));
        // Gives work posted by the start a turn before the page is built.
        QCoreApplication::processEvents();
        page = std::make_unique<ScrobblingPages>(
            ScrobblingPages::Services{*lastfm(), *listenBrainz(), *preferences, profiles, otherAppsAvailable});
        // Counts this page's signal only; a second page made inside a test does not add to it.
        QObject::connect(page.get(), &ScrobblingPages::changed, [this] { ++changes; });
    }
    LastFMService* lastfm() const { return sites.lastfm.get(); }
    ListenBrainzService* listenBrainz() const { return sites.listenBrainz.get(); }

    // Lets the clock and the loopback peer run until `ready`.
    bool settle(const std::function<bool()>& ready)
    {
        // Advancing by zero gives due work a chance to run on each poll without moving the time. A
        // retry pause therefore cannot run out while settle waits, and tests that need time to
        // pass must advance the clock themselves.
        return test::waitUntil([&] {
            clock.advance(0ms);
            return ready();
        });
    }

    // A key that is absent reads as an empty string, so an isEmpty check also passes for a
    // misspelt key. Check new keys against a non-empty value as well.
    QString lastFm(const char* key) const { return page->lastFm().value(QString::fromLatin1(key)).toString(); }
    QString listen(const char* key) const { return page->listenBrainz().value(QString::fromLatin1(key)).toString(); }

    // The number goes into both the title and the time, so plays differ and keep their order:
    // play(2) is Song 2 at 1,700,000,002.
    static ScrobblePlay play(int i)
    {
        return ScrobblePlay{QStringLiteral("Band"), QStringLiteral("Song %1").arg(i), QStringLiteral("Album"),
                            1'700'000'000 + i, 200};
    }

    QTemporaryDir dir;
    ManualClock clock;
    test::ScrobbleSites sites;
    // These references are short names for members of sites, so sites has to be declared before
    // them.
    LoopbackHttpServer& server = sites.server;
    FakeLastFM& lastfmSite = sites.lastfmSite;
    test::RecordingOpener& browser = sites.browser;
    std::shared_ptr<test::FakeKeychainBackend>& keychain = sites.keychain;
    // Kept apart from the browser that receives the sign-in page, so a profile opened by the page
    // can be counted by itself.
    test::FakeUrlOpener profiles;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScrobblePreferences> preferences;
    std::unique_ptr<ScrobblingPages> page;
    int changes = 0;
};

// Walks one account through its whole life. Each stage starts from the state the one before left,
// so the order of the blocks matters.
TEST_F(ScrobblingPagesTest, LastFmConnectsInTwoStepsSendsItsQueueOnRequestAndDisconnects)
{
    launch();
    EXPECT_EQ(lastFm("state"), QStringLiteral("notConnected"));
    EXPECT_FALSE(page->showsPreferences());

    // Cancel during the sign-in brings the first step back.
    lastfmSite.script[QStringLiteral("auth.getToken")] = {FakeLastFM::json(R"({"token":"T1"})")};
    page->connectLastFm();
    // The token is fetched over the network before the browser opens, so the opened page is the
    // sign that the first step is done.
    ASSERT_TRUE(settle([&] { return !browser.opened.isEmpty(); }));
    EXPECT_TRUE(page->lastFm().value(QStringLiteral("authorising")).toBool());
    EXPECT_EQ(lastFm("connectSubtitle"), QStringLiteral("Allow access in your browser, then click Done here."));
    page->cancelLastFm();
    EXPECT_FALSE(page->lastFm().value(QStringLiteral("authorising")).toBool());
    EXPECT_EQ(lastFm("connectSubtitle"), QStringLiteral("Allow Larkspin on the Last.fm page that opens, then come back."));
    // Return with nothing pending asks the service nothing.
    page->finishLastFm();
    EXPECT_EQ(lastfmSite.callsOf(QStringLiteral("auth.getSession")).size(), 0);

    // Scripted only now, because the calls above must not reach this method.
    lastfmSite.script[QStringLiteral("auth.getSession")] = {
        FakeLastFM::json(R"({"session":{"name":"ann/../x?y","key":"SK1"}})")};
    page->connectLastFm();
    // The cancelled attempt already opened one page, so the second one marks this sign-in as ready
    // to finish.
    ASSERT_TRUE(settle([&] { return browser.opened.size() == 2; }));
    page->finishLastFm();
    ASSERT_TRUE(settle([&] { return lastFm("state") == QStringLiteral("connected"); }));
    // The title shows the name exactly as the service gave it, while the profile address below
    // encodes the same name into one segment.
    EXPECT_EQ(lastFm("connectedTitle"), QStringLiteral("Connected as ann/../x?y"));
    EXPECT_EQ(lastFm("footer"), QStringLiteral("Scrobbling powered by Last.fm."));
    EXPECT_TRUE(page->showsPreferences());
    page->openLastFmProfile();
    ASSERT_EQ(profiles.opened.size(), 1);
    EXPECT_EQ(profiles.opened[0].toString(QUrl::FullyEncoded), QStringLiteral("https://www.last.fm/user/ann%2F..%2Fx%3Fy"));

    // A failed send pauses the queue; Send Now does not wait for the pause.
    lastfmSite.script[QStringLiteral("track.scrobble")] = {
        LoopbackHttpServer::Reply{503, "Service Unavailable", {}, "down"},
        FakeLastFM::json(R"({"scrobbles":{"@attr":{"accepted":2,"ignored":0}}})")};
    lastfm()->enqueue(play(1));
    lastfm()->enqueue(play(2));
    EXPECT_EQ(lastFm("queueTitle"), QStringLiteral("2 waiting to send"));
    // Enough time for the queue to make its first attempt, which meets the scripted 503.
    clock.advance(500ms);
    // The failure is taken in before the user presses the button.
    ASSERT_TRUE(settle([&] { return !sites.lines.filter(QStringLiteral("lastfm: flush failed")).isEmpty(); }));
    // A further second does not release the queue, so both plays are still waiting when the button
    // is pressed.
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastFm("queueTitle"), QStringLiteral("2 waiting to send"));
    page->sendLastFmNow();
    ASSERT_TRUE(settle([&] { return lastFm("queueTitle").isEmpty(); }));
    // One failed call and one accepted call. Both plays went out together in the second, and the
    // pause let no extra attempt through.
    EXPECT_EQ(lastfmSite.callsOf(QStringLiteral("track.scrobble")).size(), 2);
    EXPECT_EQ(lastFm("connectedSubtitle"), QStringLiteral("Last scrobbled: Song 2 by Band · 2 sent since launch"));

    page->setLastFmScrobbling(false);
    EXPECT_FALSE(lastfm()->scrobblingEnabled());
    EXPECT_FALSE(page->lastFm().value(QStringLiteral("scrobbling")).toBool());

    page->disconnectLastFm();
    EXPECT_EQ(lastFm("state"), QStringLiteral("notConnected"));
    EXPECT_FALSE(page->showsPreferences());
    // The card changes at once, but the stored credentials are removed a little later, so this has
    // to be waited for.
    ASSERT_TRUE(settle([&] { return keychain->itemCount() == 0; }));
}

TEST_F(ScrobblingPagesTest, ListenBrainzTakesATokenAsTypedAndEmptiesTheFieldAtOnce)
{
    int checks = 0;
    // Only the exact header Token GOOD is accepted, so the reply depends on the token the page
    // really sent. The counter shows how many checks reach the site.
    server.on(QStringLiteral("/1/validate-token"), [&checks](const LoopbackHttpServer::Request& request) {
        ++checks;
        const bool good = request.headers.value("authorization") == "Token GOOD";
        return LoopbackHttpServer::Reply{
            200, "OK", {},
            good ? QByteArray(R"({"valid":true,"user_name":"two words#1"})") : QByteArray(R"({"valid":false})")};
    });
    launch();
    EXPECT_EQ(listen("connectSubtitle"),
              QStringLiteral("From listenbrainz.example/settings. Checked once, then kept in your keyring."));

    // Whitespace alone does not enable the button, while a token with spaces around it does.
    page->setTokenDraft(QStringLiteral("  \n "));
    EXPECT_FALSE(page->canConnectToken());
    page->setTokenDraft(QStringLiteral(" BAD "));
    EXPECT_TRUE(page->canConnectToken());
    page->connectListenBrainz();
    // Checked without letting the event loop run, which shows that the field is cleared within the
    // call and not by the reply.
    EXPECT_TRUE(page->tokenDraft().isEmpty()) << "emptied before the check ends";
    EXPECT_EQ(listen("connectTitle"), QStringLiteral("Checking…"));
    EXPECT_TRUE(page->listenBrainz().value(QStringLiteral("connecting")).toBool());
    // Typing is allowed during a check; only connecting is held back. This draft must outlive the
    // rejection of the first token, as it is the one sent by the next connect.
    page->setTokenDraft(QStringLiteral("GOOD"));
    EXPECT_FALSE(page->canConnectToken()) << "one check at a time";
    ASSERT_TRUE(settle([&] { return !page->listenBrainz().value(QStringLiteral("connecting")).toBool(); }));
    EXPECT_EQ(listen("state"), QStringLiteral("notConnected"));
    EXPECT_EQ(listen("connectSubtitle"),
              QStringLiteral("That token was not accepted. Copy it from listenbrainz.example/settings."));
    EXPECT_EQ(listen("connectTitle"), QStringLiteral("Connect"));

    page->connectListenBrainz();
    ASSERT_TRUE(settle([&] { return listen("state") == QStringLiteral("connected"); }));
    // One request for each press: the refused token and the accepted one.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(listen("connectedTitle"), QStringLiteral("Connected as two words#1"));
    EXPECT_TRUE(page->showsPreferences());
    page->openListenBrainzProfile();
    ASSERT_EQ(profiles.opened.size(), 1);
    EXPECT_EQ(profiles.opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://listenbrainz.example/user/two%20words%231/"));

    // The queue waits out a failure unless the user sends it now.
    server.on(QStringLiteral("/1/submit-listens"), LoopbackHttpServer::Reply{500, "X", {}, "{}"});
    listenBrainz()->enqueue(play(1));
    // Lets the queue make its first attempt, which fails with the 500 set above.
    clock.advance(1s);
    ASSERT_TRUE(settle([&] { return !sites.lines.filter(QStringLiteral("listenbrainz: flush failed")).isEmpty(); }));
    // A single request so far: the play stays queued and is not sent again while settle polls,
    // since the clock stands still.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/1/submit-listens")).size(), 1);
    EXPECT_EQ(listen("queueTitle"), QStringLiteral("1 waiting to send"));
    // The site recovers before the button is pressed, so what delivers the play is the press and
    // not a retry that happened to be due.
    server.on(QStringLiteral("/1/submit-listens"), LoopbackHttpServer::Reply{200, "OK", {}, "{}"});
    page->sendListenBrainzNow();
    ASSERT_TRUE(settle([&] { return listen("queueTitle").isEmpty(); }));
    const auto sent = server.requestsTo(QStringLiteral("/1/submit-listens"));
    // The last request is the one that succeeded; the first holds the failed attempt.
    const QJsonObject body = QJsonDocument::fromJson(sent.last().body).object();
    // One queued play is submitted as a single listen.
    EXPECT_EQ(body.value(QStringLiteral("listen_type")).toString(), QStringLiteral("single"));
    EXPECT_EQ(listen("connectedSubtitle"), QStringLiteral("Last submitted: Song 1 by Band"));

    page->disconnectListenBrainz();
    EXPECT_EQ(listen("state"), QStringLiteral("notConnected"));
    EXPECT_FALSE(page->showsPreferences());
}

TEST_F(ScrobblingPagesTest, TheSharedCardWritesThePreferences)
{
    // Stored before launch, so the service starts out connected and the shared card appears
    // without a sign-in.
    keychain->put(test::ScrobbleSites::listenBrainzKeychain, QStringLiteral("user-token"), "TOKEN");
    keychain->put(test::ScrobbleSites::listenBrainzKeychain, QStringLiteral("username"), "ann");
    launch(false);
    ASSERT_TRUE(settle([&] { return page->showsPreferences(); }));

    page->setSourceEnabled(QStringLiteral("spotify"), false);
    // This name belongs to none of the checkboxes, so the call must leave the preference for
    // system playback as it was.
    page->setSourceEnabled(QStringLiteral("other_apps"), false);
    EXPECT_FALSE(preferences->isEnabled(LocalPlaybackSource::spotify));
    EXPECT_TRUE(preferences->isEnabled(LocalPlaybackSource::system)) << "not one of the checkboxes";
    QStringList on;
    // Collects the titles of the boxes still ticked. Spotify is the one missing, which shows that
    // the page reads back what was written.
    for (const QVariant& box : page->sources()) {
        if (box.toMap().value(QStringLiteral("enabled")).toBool()) {
            on << box.toMap().value(QStringLiteral("title")).toString();
        }
    }
    EXPECT_EQ(on, (QStringList{"YouTube", "Music", "Server", "Files"}));

    // Without the system reader the switch cannot be turned on.
    page->setScrobbleOtherApps(true);
    EXPECT_FALSE(preferences->scrobbleOtherApps());
    EXPECT_EQ(page->otherAppsSubtitle(), QStringLiteral("Not available on this computer."));

    // Turning other apps off keeps the any-app choice.
    ScrobblingPages withReader(ScrobblingPages::Services{*lastfm(), *listenBrainz(), *preferences, profiles, true});
    // The second page shares the same preferences but has the reader, so here the switch does take
    // effect.
    withReader.setScrobbleOtherApps(true);
    withReader.setScrobbleAnyApp(true);
    withReader.setScrobbleOtherApps(false);
    // Read through the first page, which shows that both pages take these values from the shared
    // preferences and keep no copy of their own.
    EXPECT_FALSE(page->scrobbleOtherApps());
    EXPECT_TRUE(page->scrobbleAnyApp());
    EXPECT_GT(changes, 0);
}

} // namespace
} // namespace larkspin
