// The Server page over the real Subsonic store and a real server: supysonic
// behind the token-checking proxy (see SupysonicFixture).
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/SupysonicFixture.h"
#include "ui/setup/ServerPage.h"
#include "ui/setup/SettingsSwitches.h"

namespace larkspin {
namespace {

// Drives the page object directly, without a window. The proxy, the session, the trust object and
// the credential store come from the base fixture, and this class adds the settings, the store and
// the page on top.
class ServerPageIntegration : public test::SupysonicFixture {
protected:
    void SetUp() override
    {
        SupysonicFixture::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be checked here before anything uses a server that may not be running. TearDown still
        // runs then, and resetting the empty pointers does nothing.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        store = std::make_unique<SubsonicStore>(clock, session);
        // The page works on the fixture's own settings and store, which is why tests can read its
        // effects there. Whether a sign-in is stored is asked through the callback each time, not
        // fixed at construction.
        page = std::make_unique<ServerPage>(
            ServerPage::Services{*settings, *store, trust, [this] { return credentialStore.isConfigured(); }});
    }
    void TearDown() override
    {
        // The reverse of the building order: the page refers to the store and the settings, so it
        // must go before them, and the base's objects go last.
        page.reset();
        store.reset();
        settings.reset();
        SupysonicFixture::TearDown();
    }

    // testAndSave returns while the sign-in is still running, so this polls until the page is
    // idle, for up to 30 seconds. The assertion leaves only this helper: after a timeout the test
    // is marked failed but carries on.
    void testAndWait()
    {
        page->testAndSave();
        ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 30'000));
    }

    ManualClock clock;
    test::FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SubsonicStore> store;
    std::unique_ptr<ServerPage> page;
};

TEST_F(ServerPageIntegration, TestAndSaveSignsInMakesSubsonicTheSourceAndEmptiesTheSecrets)
{
    EXPECT_FALSE(page->showsServerRows());
    // Goes through the page's own switch object by key, where the other tests set the value on the
    // settings directly.
    qobject_cast<SettingsSwitches*>(page->switches())->set(QStringLiteral("selfHostedEnabled"), true);
    ASSERT_TRUE(page->showsServerRows());
    EXPECT_EQ(page->connectionValue(), QStringLiteral("Not connected"));
    EXPECT_FALSE(page->showsDisconnect());

    page->setServerURL(proxy->base());
    page->setUsername(QStringLiteral("alice"));
    // A stale API key in the hidden field is not sent: password mode signs in.
    page->setAuthMode(QStringLiteral("apiKey"));
    page->setApiKey(QStringLiteral("stale-key"));
    page->setAuthMode(QStringLiteral("password"));
    EXPECT_EQ(page->apiKey(), QStringLiteral("stale-key")) << "switching modes keeps what was typed";
    page->setPassword(QStringLiteral("secret"));
    testAndWait();
    EXPECT_EQ(page->statusMessage(), QStringLiteral("Connected. Library loaded."));
    EXPECT_EQ(page->connectionValue(), QStringLiteral("Connected"));
    // A successful test does more than store the sign-in: it also makes the server the playback
    // source.
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::subsonic);
    EXPECT_TRUE(page->password().isEmpty());
    EXPECT_TRUE(page->apiKey().isEmpty());
    // Read back from the credential store, not from the page: the stored sign-in must hold no API
    // key although one was typed.
    const std::optional<SubsonicCredentials> stored = credentialStore.load();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->apiKey);
    EXPECT_EQ(stored->username, QStringLiteral("alice"));
    EXPECT_TRUE(page->showsDisconnect());

    // No wait is needed, as the effects show at once: the source falls back to YouTube and the
    // typed address is cleared as well.
    page->disconnect();
    EXPECT_EQ(page->statusMessage(), QStringLiteral("Disconnected."));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_FALSE(page->showsDisconnect());
    EXPECT_EQ(page->connectionValue(), QStringLiteral("Not connected"));
    EXPECT_TRUE(page->serverURL().isEmpty());
}

TEST_F(ServerPageIntegration, AWrongOrSpacedPasswordFailsWithTheStoresTextAndEmptiesTheField)
{
    settings->setSelfHostedEnabled(true);
    // Set to something other than what a success would select, so the check below can show that a
    // failed test leaves the user's source alone.
    settings->setPlaybackSource(PlaybackSource::music);
    page->setServerURL(proxy->base());
    page->setUsername(QStringLiteral("alice"));
    // Edge blanks are part of a password: " secret" is not "secret".
    page->setPassword(QStringLiteral(" secret"));
    testAndWait();
    EXPECT_EQ(page->connectionValue(), QStringLiteral("Error"));
    EXPECT_FALSE(page->statusMessage().isEmpty());
    // The password is emptied after a failure too, so each attempt needs it typed again.
    EXPECT_TRUE(page->password().isEmpty());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    EXPECT_FALSE(page->showsDisconnect());
}

TEST_F(ServerPageIntegration, HeadersAddWithBothFieldsAndRejectedOnesKeepWhatWasTyped)
{
    settings->setSelfHostedEnabled(true);
    page->setHeaderName(QStringLiteral("   "));
    page->setHeaderValue(QStringLiteral("v"));
    EXPECT_FALSE(page->canAddHeader());
    page->setHeaderName(QStringLiteral("Host"));
    ASSERT_TRUE(page->canAddHeader());
    // canAddHeader looks only for blank fields, so "Host" passes it and is refused here instead.
    // The reason appears in the subtitle, and both fields stay filled for correcting.
    page->addHeader();
    EXPECT_EQ(page->headerSubtitle(), QStringLiteral("Host is set by Larkspin and cannot be overridden."));
    EXPECT_EQ(page->headerName(), QStringLiteral("Host"));
    EXPECT_EQ(page->headerValue(), QStringLiteral("v"));

    // The blanks around the name are trimmed, so " X-Gateway " is listed as "X-Gateway". Success
    // also empties both fields and replaces the earlier refusal in the subtitle with the usual
    // text.
    page->setHeaderName(QStringLiteral(" X-Gateway "));
    page->setHeaderValue(QStringLiteral("token-1"));
    page->addHeader();
    EXPECT_TRUE(page->headerName().isEmpty());
    EXPECT_TRUE(page->headerValue().isEmpty());
    EXPECT_EQ(page->headerNames(), QStringList{QStringLiteral("X-Gateway")});
    EXPECT_TRUE(page->headerSubtitle().startsWith(u"Extra request headers"));
    page->removeHeader(QStringLiteral("X-Gateway"));
    EXPECT_TRUE(page->headerNames().isEmpty());
}

} // namespace
} // namespace larkspin
