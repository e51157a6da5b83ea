// The Last.fm and ListenBrainz pages in the real settings window, offscreen,
// over the real services and loopback stand-ins of the two sites.
#include "scrobbling/ScrobblePreferences.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/setup/ScrobbleSites.h"
#include "tests/ui/setup/SettingsWindowView.h"
#include "ui/setup/ScrobblingPages.h"

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeLastFM;
using test::LoopbackHttpServer;

// SetUp only prepares the preferences and the token reply. Each test calls launch itself, so it
// can first script what the sites answer and choose whether a Last.fm key exists.
class ScrobblingPagesView : public test::SettingsWindowView {
protected:
    void SetUp() override
    {
        // The base goes first because the next statement dereferences the inherited defaults.
        SettingsWindowView::SetUp();
        preferences = std::make_unique<ScrobblePreferences>(*defaults);
        server.on(QStringLiteral("/1/validate-token"),
                  LoopbackHttpServer::Reply{200, "OK", {}, R"({"valid":true,"user_name":"ann"})"});
    }
    // The coordinator belongs to the base class, so without this reset it would outlive sites and
    // preferences, which the page refers to and which are destroyed before any base member.
    void TearDown() override { coordinator.reset(); }

    // May be called more than once in a test: the old coordinator goes before the sites restart
    // beneath it, and a new window is shown afterwards. Passing false starts the Last.fm service
    // without a key.
    void launch(bool lastFmConfigured = true)
    {
        coordinator.reset();
        sites.start(clock, *defaults, dir.filePath(QStringLiteral("support")), lastFmConfigured);
        showWindow();
    }

    QVariantMap pageModels(SetupView& view) override
    {
        // One page object stands behind both entries, and the view is its QObject parent, so it is
        // deleted together with the view.
        auto* page = new ScrobblingPages(
            ScrobblingPages::Services{*sites.lastfm, *sites.listenBrainz, *preferences, urls, true}, &view);
        return {{QStringLiteral("Last.fm"), QVariant::fromValue<QObject*>(page)},
                {QStringLiteral("ListenBrainz"), QVariant::fromValue<QObject*>(page)}};
    }

    test::ScrobbleSites sites;
    // Bound to a part of sites, so sites has to stay declared above it.
    LoopbackHttpServer& server = sites.server;
    std::unique_ptr<ScrobblePreferences> preferences;
};

TEST_F(ScrobblingPagesView, ATypedTokenConnectsAndBothPagesGainTheSharedCard)
{
    launch();
    open(QStringLiteral("Last.fm"));
    ASSERT_TRUE(item(QStringLiteral("lastfmConnectButton")));
    EXPECT_FALSE(item(QStringLiteral("lastfmDoneButton")));
    EXPECT_FALSE(item(QStringLiteral("scrobblePreferencesCard")));

    open(QStringLiteral("ListenBrainz"));
    EXPECT_FALSE(item(QStringLiteral("listenBrainzConnectButton"))->isEnabled());
    click(QStringLiteral("listenBrainzTokenField"));
    type(QStringLiteral("   "));
    EXPECT_FALSE(item(QStringLiteral("listenBrainzConnectButton"))->isEnabled()) << "white space only";
    type(QStringLiteral("TOKEN"));
    ASSERT_TRUE(item(QStringLiteral("listenBrainzConnectButton"))->isEnabled());
    click(QStringLiteral("listenBrainzConnectButton"));
    // Checked straight after the click, without a wait: the field empties when the token is handed
    // over, not when the site has answered.
    EXPECT_TRUE(text(QStringLiteral("listenBrainzTokenField")).isEmpty());
    // The answer travels over a real socket and needs the event loop, hence the wait. It is an
    // assertion because the rest of the test needs the connected page.
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("listenBrainzAccountRow")) != nullptr; }));
    // The header must carry the bare token, without the blanks typed earlier. With no recorded
    // request, value(0) yields a default entry, so the comparison fails instead of reading out of
    // range.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/1/validate-token")).value(0).headers.value("authorization"),
              QByteArray("Token TOKEN"));
    EXPECT_EQ(titleOf(QStringLiteral("listenBrainzAccountRow")), QStringLiteral("Connected as ann"));
    EXPECT_FALSE(item(QStringLiteral("listenBrainzQueueRow")));
    ASSERT_TRUE(item(QStringLiteral("scrobblePreferencesCard")));
    EXPECT_EQ(items(QStringLiteral("scrobbleSourceBox")).size(), 5);
    EXPECT_FALSE(item(QStringLiteral("scrobbleAnyAppRow")));
    click(QStringLiteral("scrobbleOtherAppsSwitch"));
    EXPECT_TRUE(preferences->scrobbleOtherApps());
    EXPECT_TRUE(item(QStringLiteral("scrobbleAnyAppRow")));
    // The third of the five boxes must be Spotify's, and one click turns it off, so this also ties
    // the order of the boxes to their sources.
    click(items(QStringLiteral("scrobbleSourceBox")).value(2));
    EXPECT_FALSE(preferences->isEnabled(LocalPlaybackSource::spotify));

    // The address is recorded in urls instead of being opened, and its last part is the user name
    // from the scripted reply, "ann".
    click(QStringLiteral("listenBrainzProfileButton"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://listenbrainz.example/user/ann/")));

    // Last.fm itself was never connected here: one connected service is enough for the card to
    // appear on both pages, and disconnecting that one takes it away again.
    open(QStringLiteral("Last.fm"));
    EXPECT_TRUE(item(QStringLiteral("scrobblePreferencesCard")));
    open(QStringLiteral("ListenBrainz"));
    click(QStringLiteral("listenBrainzDisconnectButton"));
    EXPECT_TRUE(item(QStringLiteral("listenBrainzTokenField")));
    EXPECT_FALSE(item(QStringLiteral("scrobblePreferencesCard")));
}

TEST_F(ScrobblingPagesView, LastFmOffersDoneWhileTheSignInWaitsAndNoButtonWithoutAKey)
{
    // Both replies are in place before the window opens: the first call hands out token T1, and
    // the second trades it for a session named "ann".
    sites.lastfmSite.script[QStringLiteral("auth.getToken")] = {FakeLastFM::json(R"({"token":"T1"})")};
    sites.lastfmSite.script[QStringLiteral("auth.getSession")] = {
        FakeLastFM::json(R"({"session":{"name":"ann","key":"SK1"}})")};
    launch();
    open(QStringLiteral("Last.fm"));
    click(QStringLiteral("lastfmConnectButton"));
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("lastfmDoneButton")) != nullptr; }));
    EXPECT_TRUE(item(QStringLiteral("lastfmCancelButton")));
    EXPECT_FALSE(item(QStringLiteral("lastfmConnectButton")));
    // Return is the Done button.
    ASSERT_TRUE(test::waitUntil([&] { return !sites.browser.opened.isEmpty(); }));
    // The key goes to the window and not to an item, so the page's own handling of Return has to
    // complete the sign-in.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("lastfmAccountRow")) != nullptr; }));
    EXPECT_EQ(text(QStringLiteral("setupCardFooter")), QStringLiteral("Scrobbling powered by Last.fm."));
    EXPECT_TRUE(item(QStringLiteral("lastfmProfileRow")));
    EXPECT_TRUE(item(QStringLiteral("scrobblePreferencesCard")));

    // Starts over within the same test, this time without a key, so the signed-in page above is
    // replaced by a new window.
    launch(false);
    open(QStringLiteral("Last.fm"));
    QQuickItem* soon = item(QStringLiteral("lastfmNotConfiguredRow"));
    ASSERT_TRUE(soon);
    EXPECT_EQ(soon->property("value").toString(), QStringLiteral("Unavailable"));
    // Searches only inside the row, so buttons elsewhere in the window do not count.
    EXPECT_TRUE(test::visibleItems(soon, QStringLiteral("settingsButtonText")).isEmpty());
}

} // namespace
} // namespace larkspin
