// The YouTube page's account row over the playlist store, the one owner of
// the Google account, over the real sign-in and catalogue clients; Google's
// consent page, the listener, the token backend and the Data API run on
// loopback stand-ins.
#include "signin/KeychainStore.h"
#include "library/PlaylistStore.h"
#include "library/YouTubeServiceAccount.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/PlaylistStoreSignIn.h"
#include "ui/setup/YouTubePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin {
namespace {

using test::jsonReply;

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// A token answer with an id_token added, in the three-part form header.payload.signature. Only the
// middle part carries data, the email as JSON in unpadded base64url, which is how such tokens
// encode it; "h" and "s" merely fill the other two places.
QByteArray answerWithEmail(const char* email)
{
    QJsonObject answer = QJsonDocument::fromJson(test::tokenAnswer("access-1", QStringLiteral("1//grant"))).object();
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("email"), QLatin1String(email)}}).toJson();
    answer.insert(QStringLiteral("id_token"),
                  QStringLiteral("h.%1.s").arg(QString::fromLatin1(
                      payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))));
    return QJsonDocument(answer).toJson();
}

// A liked video has its id at the top level, unlike a playlist entry.
QJsonObject video(const char* id, const char* title)
{
    return {{"id", QLatin1String(id)}, {"snippet", QJsonObject{{"title", QLatin1String(title)}, {"thumbnails", QJsonObject{}}}}};
}

// In a playlist entry the video's id sits under snippet.resourceId.videoId, so the two shapes
// cannot stand in for each other.
QJsonObject listEntry(const char* id, const char* title)
{
    return {{"snippet", QJsonObject{{"title", QLatin1String(title)},
                                    {"channelTitle", "Mine"},
                                    {"thumbnails", QJsonObject{}},
                                    {"resourceId", QJsonObject{{"videoId", QLatin1String(id)}}}}}};
}

class YouTubeSignInTest : public test::SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        // The backend is set through a static call, so it would stay in force for later tests if
        // TearDown did not take it out again.
        KeychainStore::setBackend(keychain);
        settings->markSetupCompleted();
        makeModel();
        auto& backend = google.backend;
        backend.on(QStringLiteral("/api/oauth/exchange"), jsonReply(200, answerWithEmail("ann@example.com")));
        backend.on(QStringLiteral("/api/oauth/refresh"), jsonReply(200, test::tokenAnswer("access-2")));
        backend.on(QStringLiteral("/api/youtube/playlists"),
                   jsonReply(200, json({{"items", QJsonArray{QJsonObject{
                                                      {"id", "PL1"},
                                                      {"snippet", QJsonObject{{"title", "Road trip"},
                                                                              {"thumbnails", QJsonObject{}}}}}}}})));
        backend.on(QStringLiteral("/api/youtube/playlistItems"),
                   jsonReply(200, json({{"items", QJsonArray{listEntry("a", "Song A"), listEntry("b", "Song B")}}})));
        backend.on(QStringLiteral("/api/youtube/liked"),
                   jsonReply(200, json({{"items", QJsonArray{video("v", "Liked one")}}})));
        backend.on(QStringLiteral("/api/youtube/charts"),
                   jsonReply(200, R"({"region":"DE","title":"Top","items":[{"videoId":"c","title":"t","artist":"a","thumbnail":""}]})"));
        // Comes last, so the keychain and the backend's answers are in place before any client
        // exists.
        launch();
    }
    void TearDown() override
    {
        // The clients go before the keychain backend they work over is removed.
        quit();
        KeychainStore::setBackend(nullptr);
    }

    // The account and the store as a launch of the app makes them.
    void launch()
    {
        // Makes a second call a restart: the old objects are gone before new ones open the same
        // keychain. On the first call every pointer is null and this does nothing.
        quit();
        google.makeService({google.backendBase()});
        OAuthConfig::BundleValues values;
        values.clientID = QStringLiteral("client-1.apps");
        values.defaultBackendBaseURL = google.backendBase();
        api = std::make_unique<YouTubeAPIService>(YouTubeAPIService::Services{
            *google.oauth, allowance, google.network, google.clock, OAuthConfig(values),
            YouTubeAPIService::Endpoints{google.google.url(QStringLiteral("/youtube/v3/")), QStringLiteral("https://thumbs")}});
        account = std::make_unique<YouTubeServiceAccount>(*api, *google.oauth, google.store);
        PlaylistStore::Dependencies deps;
        // A raw pointer, so the account must outlive the store; quit() keeps to that.
        deps.account = account.get();
        deps.log = [](const QString&, const QString&) {};
        // The region is given in lower case, while the chart list is expected under the id
        // yt-chart-DE.
        deps.localeRegion = [] { return QStringLiteral("de"); };
        store = std::make_unique<PlaylistStore>(google.clock, std::move(deps));
        signIn = std::make_unique<PlaylistStoreSignIn>(*store);
    }
    void quit()
    {
        // The reverse of the order in which they were built: the page holds a raw pointer to
        // signIn, which was made over the store, which in turn points to the account.
        page.reset();
        signIn.reset();
        store.reset();
        account.reset();
        api.reset();
        google.oauth.reset();
    }

    YouTubePage& openPage()
    {
        // Replaces the page of an earlier call, so a reference returned before is dangling
        // afterwards.
        page = std::make_unique<YouTubePage>(
            YouTubePage::Services{*settings, *model, confirmer, signIn.get(), {}, QUrl()});
        return *page;
    }

    QStringList listIDs() const
    {
        QStringList ids;
        for (const Playlist& p : store->playlists()) {
            ids << p.id;
        }
        // Sorted so that the order in which the store lists them does not matter. Upper case sorts
        // before lower case, hence PL1, yt-chart-DE, yt-liked.
        ids.sort();
        return ids;
    }

    // Shared with KeychainStore and kept across launch(), which is what lets a sign-in survive the
    // restart.
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    test::GoogleWorld google;
    YouTubeSearchAllowance allowance;
    test::FakeConfirmer confirmer;
    std::unique_ptr<YouTubeAPIService> api;
    std::unique_ptr<YouTubeServiceAccount> account;
    std::unique_ptr<PlaylistStore> store;
    std::unique_ptr<PlaylistStoreSignIn> signIn;
    std::unique_ptr<YouTubePage> page;
};

TEST_F(YouTubeSignInTest, SigningInFromThePageRefreshesTheStoresListsAndSigningOutEmptiesThem)
{
    YouTubePage& p = openPage();
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));

    p.accountAction();
    // The button already offers to cancel while the pill still says signed out: the sign-in is
    // waiting for the browser's answer.
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Cancel"));
    EXPECT_EQ(p.view().accountPill.text, QStringLiteral("Signed out"));
    // An empty result means that the answer was delivered, not that access was granted; the
    // refusal in the next test expects the same.
    ASSERT_EQ(google.answerConsent(QStringLiteral("code=4/abc")), QString());
    // Being signed in is not enough to go on: the lists may still be loading, and the counts below
    // need all of them.
    ASSERT_TRUE(test::waitUntil([&] { return store->isSignedIn() && !store->isLoading(); }));
    EXPECT_EQ(listIDs(), (QStringList{QStringLiteral("PL1"), QStringLiteral("yt-chart-DE"), QStringLiteral("yt-liked")}));
    EXPECT_EQ(store->playlists().size(), 3);
    for (const Playlist& list : store->playlists()) {
        // The backend answers with Song A and Song B for this playlist.
        if (list.id == QLatin1String("PL1")) {
            EXPECT_EQ(list.items.size(), 2);
        }
    }
    EXPECT_FALSE(store->authError());
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign out"));
    EXPECT_EQ(p.view().accountSubtitle, QStringLiteral("Signed in as ann@example.com. Read only, through the official "
                                                       "YouTube API. Token kept in your keyring."));
    EXPECT_TRUE(keychain->item(google.store.service(), QStringLiteral("google_refresh_token")));

    // Kept across a restart.
    launch();
    // launch() destroyed the page behind `p`, so only this new reference may be used from here on.
    YouTubePage& again = openPage();
    // No accountAction comes before this wait; the new store has to find the sign-in in the
    // keychain by itself.
    ASSERT_TRUE(test::waitUntil([&] { return store->isSignedIn(); }));
    EXPECT_EQ(again.view().accountButton, QStringLiteral("Sign out"));

    // Signing out asks in the store's words, then forgets the tokens and the lists.
    ASSERT_TRUE(test::waitUntil([&] { return !store->isLoading(); }));
    // Signed in, the same action only puts the question. Nothing is signed out until the confirmer
    // is answered.
    again.accountAction();
    ASSERT_EQ(confirmer.asked.size(), 1);
    EXPECT_EQ(confirmer.asked[0].message, QStringLiteral("Disconnect YouTube?"));
    EXPECT_TRUE(confirmer.asked[0].detail.contains(QStringLiteral("this computer")));
    confirmer.answer(true);
    // The store and the row change as soon as the answer is given, without a wait.
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_TRUE(store->playlists().isEmpty());
    EXPECT_EQ(again.view().accountButton, QStringLiteral("Sign in"));
    // The token's removal from the keychain may finish later than the store's change, so it is
    // waited for.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !keychain->item(google.store.service(), QStringLiteral("google_refresh_token")); }));
}

TEST_F(YouTubeSignInTest, ARefusalShowsOnTheRowAndASignInMayEndAfterThePageClosed)
{
    YouTubePage& p = openPage();
    p.accountAction();
    ASSERT_EQ(google.answerConsent(QStringLiteral("error=access_denied")), QString());
    // A refused sign-in ends the loading without signing in, so the wait cannot ask for
    // isSignedIn.
    ASSERT_TRUE(test::waitUntil([&] { return !store->isLoading(); }));
    EXPECT_EQ(p.view().accountSubtitle, QStringLiteral("Sign-in cancelled. The sign-in is kept in your keyring."));
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));

    // Cancel ends the wait and clears the error.
    google.browser.opened.clear();
    p.accountAction();
    // The list of opened pages was cleared just before, so a page in it belongs to this attempt
    // and not to the refused one.
    ASSERT_TRUE(test::waitUntil([&] { return !google.browser.opened.isEmpty(); }));
    EXPECT_FALSE(store->authError());
    // The second accountAction during a pending sign-in cancels it, and the checks after it expect
    // the result at once.
    p.accountAction();
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(p.view().accountButton, QStringLiteral("Sign in"));

    // The window closes while the browser is still out; the answer lands on
    // the store alone, and its lists load.
    google.browser.opened.clear();
    p.accountAction();
    // This also ends the life of `p`. The pending sign-in belongs to the store, which stays.
    page.reset();
    ASSERT_EQ(google.answerConsent(QStringLiteral("code=4/late")), QString());
    ASSERT_TRUE(test::waitUntil([&] { return store->isSignedIn() && !store->isLoading(); }));
    EXPECT_EQ(store->playlists().size(), 3);
    // A page opened afterwards takes its button from the store's present state, though it saw
    // nothing of the sign-in.
    EXPECT_EQ(openPage().view().accountButton, QStringLiteral("Sign out"));
}

} // namespace
} // namespace larkspin
