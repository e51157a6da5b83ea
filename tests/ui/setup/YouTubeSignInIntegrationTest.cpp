// The YouTube page's account row over the real Google sign-in, whose consent
// page, listener and token backend run on loopback stand-ins.
#include "app/KeychainStore.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/GoogleYouTubeSignIn.h"
#include "ui/setup/YouTubePage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin {
namespace {

QByteArray answerWithEmail(const char* email)
{
    QJsonObject answer = QJsonDocument::fromJson(test::tokenAnswer("access-1", QStringLiteral("1//grant"))).object();
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("email"), QLatin1String(email)}}).toJson();
    answer.insert(QStringLiteral("id_token"),
                  QStringLiteral("h.%1.s").arg(QString::fromLatin1(
                      payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))));
    return QJsonDocument(answer).toJson();
}

class YouTubeSignInTest : public test::SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        KeychainStore::setBackend(keychain);
        settings->markSetupCompleted();
        makeModel();
        google.backend.on(QStringLiteral("/api/oauth/exchange"), test::jsonReply(200, answerWithEmail("ann@example.com")));
        google.makeService({google.backendBase()});
        account = std::make_unique<GoogleYouTubeSignIn>(*google.oauth, google.store, true, [](const QString&) {});
    }
    void TearDown() override
    {
        page.reset();
        account.reset();
        google.oauth.reset();
        KeychainStore::setBackend(nullptr);
    }

    YouTubePage& openPage()
    {
        page = std::make_unique<YouTubePage>(
            YouTubePage::Services{*settings, *model, confirmer, account.get(), {}, {}, QUrl()});
        return *page;
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    test::GoogleWorld google;
    test::FakeConfirmer confirmer;
    std::unique_ptr<GoogleYouTubeSignIn> account;
    std::unique_ptr<YouTubePage> page;
};

TEST_F(YouTubeSignInTest, SignsInFromTheRowAndOutAfterTheQuestion)
{
    account->start();
    YouTubePage& p = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return !account->isLoading(); }));
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));

    p.accountAction();
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Cancel"));
    EXPECT_EQ(p.view().accountPill.text, QStringLiteral("Signed out"));
    ASSERT_EQ(google.answerConsent(QStringLiteral("code=4/abc")), QString());
    ASSERT_TRUE(test::waitUntil([&] { return account->isSignedIn(); }));
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign out"));
    EXPECT_EQ(p.view().accountSubtitle, QStringLiteral("Signed in as ann@example.com. Read only, through the official "
                                                       "YouTube API. Token kept in your keyring."));
    EXPECT_TRUE(keychain->item(google.store.service(), QStringLiteral("google_refresh_token")));

    // Kept across a restart, without the address (it lives in memory only).
    GoogleYouTubeSignIn again(*google.oauth, google.store, true, [](const QString&) {});
    again.start();
    ASSERT_TRUE(test::waitUntil([&] { return again.isSignedIn(); }));
    EXPECT_FALSE(again.signedInEmail());

    p.accountAction();
    ASSERT_EQ(confirmer.asked.size(), 1);
    confirmer.answer(true);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return !keychain->item(google.store.service(), QStringLiteral("google_refresh_token")); }));
}

TEST_F(YouTubeSignInTest, ARefusalShowsOnTheRowAndASignInMayEndAfterThePageClosed)
{
    YouTubePage& p = openPage();
    p.accountAction();
    ASSERT_EQ(google.answerConsent(QStringLiteral("error=access_denied")), QString());
    ASSERT_TRUE(test::waitUntil([&] { return !account->isLoading(); }));
    EXPECT_EQ(p.view().accountSubtitle,
              QStringLiteral("Google did not allow the sign-in. The sign-in is kept in your keyring."));

    // Cancel ends the wait and clears the error.
    google.browser.opened.clear();
    p.accountAction();
    ASSERT_TRUE(test::waitUntil([&] { return !google.browser.opened.isEmpty(); }));
    p.accountAction();
    EXPECT_FALSE(account->isLoading());
    EXPECT_FALSE(account->authError());

    // The window closes while the browser is still out; the answer lands on
    // the account alone.
    google.browser.opened.clear();
    p.accountAction();
    page.reset();
    ASSERT_EQ(google.answerConsent(QStringLiteral("code=4/late")), QString());
    ASSERT_TRUE(test::waitUntil([&] { return account->isSignedIn(); }));
    EXPECT_EQ(openPage().view().accountButton, QStringLiteral("Sign out"));
}

} // namespace
} // namespace larkspin
