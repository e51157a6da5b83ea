/*
 * Drives the library store through launch, sign-in, paging, failures, disconnecting, search and
 * likes, then looks at its public state, its log lines and the requests that reached the server.
 * Two kinds of time are at work: replies arrive in real time and are polled for, while retries,
 * rate limits and the search delay run on a manual clock that moves only when a test advances it.
 * A test therefore waits until a request or timer exists before it releases or advances anything.
 * Scripted replies are used up in order, after which the fake answers from its own data.
 */
#include "sources/spotify/SpotifyLibraryStore.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeSpotifyWebAPI;
using test::LoopbackHttpServer;
using Kind = SpotifyLibraryStore::ConnectionKind;

// The sign-in service, the store and the keyring helpers below all use this one name; with
// different names, items a test puts in would not be found.
const QString kService = QStringLiteral("Larkspin Library Test");

// Records each address and opens nothing. comeBack reads the sign-in's state out of the last one
// recorded.
class BrowserStandIn final : public Opener {
public:
    bool open(const QUrl& address) override
    {
        opened << address;
        return true;
    }
    QList<QUrl> opened;
};

// The library store over the real sign-in service, both against the fake
// accounts service and Web API on one loopback server, the keyring in memory.
class SpotifyLibraryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keychain_ = std::make_shared<test::FakeKeychainBackend>();
        // The backend is set for the whole process, so it goes in before anything is built that
        // could read the keyring, and TearDown takes it out again so that the next test does not
        // inherit it.
        KeychainStore::setBackend(keychain_);
        auth_ = std::make_unique<SpotifyAuthService>(
            SpotifyAuthService::Config{server_.baseUrl(), kService, network_, clock_, browser_, {}});
    }
    void TearDown() override
    {
        // The store is built over *auth_, so it goes first, and both are gone before the keyring
        // is taken from under them.
        store_.reset();
        auth_.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Writes straight into the fake keyring, so the value is there at once and nothing has to be
    // awaited.
    void storeItem(const char* account, const QByteArray& value)
    {
        keychain_->put(kService, QString::fromLatin1(account), value);
    }
    std::optional<QByteArray> item(const char* account) const
    {
        return keychain_->item(kService, QString::fromLatin1(account));
    }
    // Leaves what an earlier run would have left in the keyring. Without a name, a name already
    // stored stays as it is.
    void signedInBefore(const QByteArray& name = {})
    {
        storeItem("spotify_client_id", "client-1");
        storeItem("spotify_refresh_token", "REFRESH");
        if (!name.isEmpty()) {
            storeItem("spotify_display_name", name);
        }
    }
    // Reset store_ before calling this a second time: the assignment builds the new store before
    // it destroys the old one, so both would be alive for a moment. The logs are not emptied and
    // gather lines from every store in the test.
    void makeStore()
    {
        store_ = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *auth_, network_, clock_, fake_.apiBase(), kService, [] { return 0.0; },
            [this](const QString& m) { logs_ << m; }, [this](const QString& m) { apiLogs_ << m; }});
    }
    // Polls in real time and leaves the manual clock alone. It returns false when the time runs
    // out, so a caller has to assert the result or the test carries on with state that never
    // arrived.
    bool until(const std::function<bool()>& ready) { return test::waitUntil(ready, 10000); }
    void advance(Clock::Duration d)
    {
        // The first pass lets queued work set its timers before the clock moves past them; the
        // second runs what those timers set off, so the test sees the outcome. Replies from the
        // server may still need until().
        QCoreApplication::processEvents();
        clock_.advance(d);
        QCoreApplication::processEvents();
    }
    SpotifyLibraryStore::ConnectionState connected(const QString& name) const { return {Kind::connected, name}; }
    void connectedStore()
    {
        signedInBefore("Ada");
        makeStore();
        // The request is counted when the server gets it, before the store has dealt with the
        // answer. Waiting for the timers to go as well keeps the launch check from mixing with the
        // clock steps of the test. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(until([&] {
            return fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me")) == 1 && clock_.pendingTimers() == 0;
        }));
        ASSERT_EQ(store_->connectionState(), connected(QStringLiteral("Ada")));
    }
    // Starts the sign-in and comes back from the browser with its state.
    void comeBack(const QString& extra)
    {
        // connect() must have reached the browser by now, since last() needs an address to read.
        // The extra text is joined directly to the state: "&code=C" adds a parameter, while
        // "x&code=C" alters the state itself and makes it fail to match.
        const QString state = QUrlQuery(browser_.opened.last()).queryItemValue(QStringLiteral("state"));
        store_->handleAuthCallback(QUrl(QStringLiteral("larkspin://spotify-callback?state=") + state + extra));
    }
    void likedSongs(int count)
    {
        // Numbering starts at 0 on every call, so a second call in one test would add the same IDs
        // again.
        for (int i = 0; i < count; ++i) {
            fake_.liked << FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(i), QStringLiteral("Liked %1").arg(i),
                                                    {QStringLiteral("A")}, {QStringLiteral("https://i.scdn.co/image/%1").arg(i)});
        }
    }

    // Members are built in this order and destroyed in reverse. The fake needs the server first,
    // and the sign-in service and the store come after everything they are handed.
    LoopbackHttpServer server_;
    FakeSpotifyWebAPI fake_{server_};
    QNetworkAccessManager network_;
    ManualClock clock_;
    BrowserStandIn browser_;
    std::shared_ptr<test::FakeKeychainBackend> keychain_;
    std::unique_ptr<SpotifyAuthService> auth_;
    std::unique_ptr<SpotifyLibraryStore> store_;
    // The store's callbacks write to these lists, which are declared after it and so destroyed
    // before it. That is why TearDown resets the store by hand.
    QStringList logs_;
    QStringList apiLogs_;
};

TEST_F(SpotifyLibraryStoreTest, TheLaunchCheck)
{
    // Nothing stored: disconnected, nobody asked.
    makeStore();
    // Waiting for the token to be read shows that the launch check has begun. Without this, an
    // empty request list would prove nothing.
    ASSERT_TRUE(until([&] { return keychain_->callCount(QStringLiteral("read:spotify_refresh_token")) > 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_EQ(store_->connectionKind(), Kind::disconnected);
    store_.reset();

    // The stored name shows at once; a profile without a display name
    // replaces it with the ID, in the keyring too.
    signedInBefore("Old Name");
    fake_.displayName = QString();
    // Holding the answer back opens a gap in which the stored name can be seen before the profile
    // replaces it.
    FakeSpotifyWebAPI::Reply held = FakeSpotifyWebAPI::json(R"({"id":"user-1"})");
    held.hold = true;
    fake_.script(QStringLiteral("GET /v1/me"), {held});
    makeStore();
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connected; }));
    EXPECT_EQ(store_->displayName(), QStringLiteral("Old Name"));
    ASSERT_TRUE(until([&] { return fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me")) == 1; }));
    server_.releaseHeld();
    ASSERT_TRUE(until([&] { return store_->displayName() == QStringLiteral("user-1"); }));
    EXPECT_TRUE(until([&] { return item("spotify_display_name") == QByteArray("user-1"); }));
    EXPECT_TRUE(store_->likedTracks().isEmpty()) << "the launch check loads nothing";
    store_.reset();

    struct Row {
        const char* what;
        QList<FakeSpotifyWebAPI::Reply> replies;
        SpotifyLibraryStore::ConnectionState state;
        QString message;
    };
    // Only a refusal and a lapsed grant change the connection; a rate limit or an unreadable
    // answer keeps the stored name and stays connected. The lapsed grant needs two 401 replies, as
    // the first leads to one more try. Nothing advances the clock here, so a timer set for the 3
    // seconds of Retry-After would keep the wait below from ending.
    const std::vector<Row> rows{
        {"rate limited", {FakeSpotifyWebAPI::status(429, {}, {{"Retry-After", "3"}})}, connected(QStringLiteral("Old")), {}},
        {"refused", {FakeSpotifyWebAPI::status(403, R"({"error":{"message":"Premium required"}})")},
         {Kind::disconnected, {}},
         QStringLiteral("Spotify needs Premium on the account that made the app. Playback still works.")},
        {"grant lapsed", {FakeSpotifyWebAPI::status(401), FakeSpotifyWebAPI::status(401)}, {Kind::reconnectRequired, {}}, {}},
        {"bad answer", {FakeSpotifyWebAPI::json("[]")}, connected(QStringLiteral("Old")), {}},
    };
    for (const Row& row : rows) {
        // The name is written anew for each row, but the client ID and refresh token are still
        // those stored above. The last row expects a connection, so neither the refusal nor the
        // lapsed grant before it may remove them.
        storeItem("spotify_display_name", "Old");
        fake_.script(QStringLiteral("GET /v1/me"), row.replies);
        // The fake counts requests for the whole test, across all the stores built in it, so each
        // row measures from where the last one stopped.
        const qsizetype before = fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me"));
        makeStore();
        ASSERT_TRUE(until([&] {
            return fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me")) == before + row.replies.size()
                && clock_.pendingTimers() == 0;
        })) << row.what;
        EXPECT_TRUE(until([&] { return store_->connectionState() == row.state; })) << row.what;
        EXPECT_EQ(store_->lastAuthMessage(), row.message) << row.what;
        store_.reset();
    }
    EXPECT_TRUE(logs_.contains(QStringLiteral("spotify library refused at launch: Premium required")));
}

TEST_F(SpotifyLibraryStoreTest, SigningInThroughTheBrowser)
{
    // With an empty keyring the missing Client ID is reported before any browser is opened, and
    // the store stays disconnected.
    makeStore();
    store_->connect();
    ASSERT_TRUE(until([&] { return !store_->lastAuthMessage().isEmpty(); }));
    EXPECT_EQ(store_->lastAuthMessage(), QStringLiteral("Enter your Spotify Client ID first."));
    EXPECT_EQ(store_->connectionKind(), Kind::disconnected);

    storeItem("spotify_client_id", "client-1");
    // Cancelled without a refresh token: disconnected; a late callback is refused.
    store_->connect();
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
    EXPECT_TRUE(store_->lastAuthMessage().isEmpty());
    store_->cancelConnect();
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::disconnected; }));
    comeBack(QStringLiteral("&code=C"));
    QCoreApplication::processEvents();
    // The callback carried the right state and a code, but its sign-in had been cancelled, so the
    // code must not be exchanged for tokens.
    EXPECT_TRUE(fake_.requests(QStringLiteral("POST"), QStringLiteral("/api/token")).isEmpty());

    struct Row {
        QString query;
        QString message;
    };
    const std::vector<Row> rows{
        {QStringLiteral("&error=access_denied"),
         QStringLiteral("Access was declined in the browser. Connect again when you are ready.")},
        {QStringLiteral("&error=server_error"), QStringLiteral("Spotify did not complete the sign-in. Please try again.")},
        {QStringLiteral("x&code=C"), QStringLiteral("Sign-in could not be verified. Please try connecting again.")},
    };
    // A failure ends the pending sign-in, so every row starts a new one, with a new address for
    // comeBack to read.
    for (const Row& row : rows) {
        store_->connect();
        ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
        comeBack(row.query);
        ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::disconnected; })) << row.query.toStdString();
        EXPECT_EQ(store_->lastAuthMessage(), row.message);
    }

    // A completed sign-in: the name, the liked songs and the playlists.
    likedSongs(3);
    // The library is filled before the sign-in because completing it loads both lists without
    // being asked, unlike the launch check.
    fake_.playlists = {FakeSpotifyWebAPI::playlist(QStringLiteral("P1"), QStringLiteral("Mine"), QStringLiteral("user-1"))};
    store_->connect();
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
    comeBack(QStringLiteral("&code=C"));
    // Only the playlists are awaited, so the check of the three liked songs relies on those being
    // loaded first.
    ASSERT_TRUE(until([&] { return store_->playlists().size() == 1; }));
    EXPECT_EQ(store_->connectionState(), connected(QStringLiteral("Ada")));
    EXPECT_TRUE(store_->lastAuthMessage().isEmpty());
    EXPECT_EQ(store_->likedTracks().size(), 3);
    EXPECT_TRUE(store_->playlists().first().ownedByUser);
    // The name is kept on the keyring's worker, which may land after the lists.
    EXPECT_TRUE(until([&] { return item("spotify_display_name") == QByteArray("Ada"); }));
    EXPECT_TRUE(logs_.contains(QStringLiteral("spotify library connected")));

    // A callback with no sign-in pending changes nothing.
    comeBack(QStringLiteral("&error=access_denied"));
    // The state sent was that of the sign-in just completed. It is used up, so even a declined
    // result must not undo the connection.
    QCoreApplication::processEvents();
    EXPECT_EQ(store_->connectionState(), connected(QStringLiteral("Ada")));
}

TEST_F(SpotifyLibraryStoreTest, LikedSongsPlaylistsAndTheirTracksInPages)
{
    connectedStore();
    likedSongs(120);
    store_->loadMoreLikedSongs(); // nothing known yet: likedTotal is 0
    store_->loadLikedSongsIfNeeded();
    store_->loadLikedSongsIfNeeded(); // already loading
    ASSERT_TRUE(until([&] { return !store_->likedLoading(); }));
    // The second call found a load under way and joined no request of its own.
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks")), 1);
    EXPECT_EQ(store_->likedTracks().size(), 50);
    EXPECT_EQ(store_->likedTotal(), 120);
    // With 50 songs to a page, the list grows from 50 to 100 and then to 120, the last page
    // bringing only 20.
    for (int page = 2; page <= 3; ++page) {
        store_->loadMoreLikedSongs();
        ASSERT_TRUE(until([&] { return !store_->likedLoading(); }));
    }
    EXPECT_EQ(store_->likedTracks().size(), 120);
    // All 120 of 120 are held, so this call sends nothing and the count stays at 3.
    store_->loadMoreLikedSongs();
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks")), 3);
    // Loading a liked song also marks it as saved, so its heart needs no check of its own.
    EXPECT_EQ(store_->savedState().value(QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(119)), true);
    const Playlist liked = store_->likedPlaylistModel();
    EXPECT_EQ(liked.id, QStringLiteral("spotify-liked-songs"));
    EXPECT_EQ(liked.title, QStringLiteral("Your Spotify Liked Songs"));
    EXPECT_EQ(liked.thumbnailURL, QStringLiteral("https://i.scdn.co/image/0"));
    EXPECT_EQ(liked.items.size(), 120);

    // 230 playlists, every page naming a next one: 200 rows, four pages.
    for (int i = 0; i < 230; ++i) {
        // Two rows differ from the rest: number 1 belongs to someone else and number 2 is
        // collaborative. The checks at the end of the test pick them by these positions.
        fake_.playlists << FakeSpotifyWebAPI::playlist(QStringLiteral("P%1").arg(i), QStringLiteral("List %1").arg(i),
                                                       i == 1 ? QStringLiteral("someone") : QStringLiteral("user-1"),
                                                       i == 2, i);
    }
    fake_.playlists[1].insert(QStringLiteral("owner"), QJsonObject{{QStringLiteral("id"), QStringLiteral("someone")}});
    // waitFor runs the event loop until the load has finished, so the results can be checked
    // directly.
    QCoro::waitFor(store_->loadPlaylists());
    EXPECT_EQ(store_->playlists().size(), 200);
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/playlists")), 4);
    EXPECT_FALSE(store_->playlistsLoading());

    // A playlist of 1,200 tracks keeps its first 500; the older path is retired.
    for (int i = 0; i < 1200; ++i) {
        fake_.playlistItems[QStringLiteral("P0")] << FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(i), QStringLiteral("T"));
    }
    const SpotifyLibraryPlaylist own = store_->playlists()[0];
    store_->loadPlaylistTracksIfNeeded(own);
    ASSERT_TRUE(until([&] { return store_->playlistTracksByID().contains(QStringLiteral("P0")); }));
    // 500 tracks at 50 to a page make the ten requests counted below. The older path is asked
    // once, answers 404, and the remaining pages go straight to the new one.
    EXPECT_EQ(store_->playlistTracksByID().value(QStringLiteral("P0")).size(), 500);
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/playlists/P0/items")), 10);
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/playlists/P0/tracks")), 1) << "one switch";
    EXPECT_EQ(apiLogs_, QStringList{QStringLiteral("spotify endpoint retired (http_404): playlists/P0/tracks -> playlists/P0/items")});
    EXPECT_TRUE(store_->playlistTracksLoadingID().isEmpty());
    EXPECT_EQ(store_->playlistModel(own).id, QStringLiteral("spotify-web-playlist-P0"));
    EXPECT_EQ(store_->playlistModel(own).items.size(), 500);

    // Someone else's playlist never loads; a collaborative one does.
    store_->loadPlaylistTracksIfNeeded(store_->playlists()[1]);
    // Read right after the call, with no events run in between, so an empty ID means that no load
    // was started, not that one has ended.
    EXPECT_TRUE(store_->playlistTracksLoadingID().isEmpty());
    EXPECT_TRUE(store_->playlistModel(store_->playlists()[1]).items.isEmpty());
    EXPECT_TRUE(store_->playlists()[2].collaborative);
}

TEST_F(SpotifyLibraryStoreTest, FailuresAreWordedOrWaitedOut)
{
    connectedStore();
    // A transient failure: the line, the lists kept, cleared by the next success.
    fake_.script(QStringLiteral("GET /v1/me/tracks"), {FakeSpotifyWebAPI::status(404)});
    store_->loadLikedSongsIfNeeded();
    // The clock is not moved, so a 404 has to end the load without a timed retry. The refused
    // unlike in the last test shows the 503 replies that are tried again.
    ASSERT_TRUE(until([&] { return !store_->likedLoading(); }));
    EXPECT_EQ(store_->libraryErrorMessage(),
              QStringLiteral("Spotify did not respond. Playback still works; library rows will retry."));
    EXPECT_EQ(logs_.last(), QStringLiteral("spotify library error (liked-songs): transient(http_404)"));
    likedSongs(2);
    // A failed load does not count as loaded, so the same call asks again, and its success clears
    // the message.
    store_->loadLikedSongsIfNeeded();
    ASSERT_TRUE(until([&] { return store_->likedTracks().size() == 2; }));
    EXPECT_TRUE(store_->libraryErrorMessage().isEmpty());

    // A rate limit waits on the clock; a later, longer one is not cleared early.
    fake_.script(QStringLiteral("GET /v1/me/playlists"), {FakeSpotifyWebAPI::status(429, {}, {{"Retry-After", "2.5"}})});
    QCoro::waitFor(store_->loadPlaylists());
    // The log line shows whole seconds, 2 for 2.5, while the wait itself keeps the full 2500 ms.
    EXPECT_EQ(logs_.last(), QStringLiteral("spotify rate limited 2s (playlists)"));
    ASSERT_TRUE(store_->rateLimitedUntil().has_value());
    EXPECT_EQ(*store_->rateLimitedUntil(), clock_.now() + 2500ms);
    EXPECT_EQ(store_->connectionState(), connected(QStringLiteral("Ada")));
    // During the wait a search gives no value and sends nothing. That differs from an empty list,
    // which means the search had no results.
    EXPECT_EQ(QCoro::waitFor(store_->searchOnce(QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/search")), 0);
    advance(1s);
    // The running limit does not hold back loadPlaylists, which gets a second 429 at 1 s. "inf" is
    // not a usable number, so that wait is 5 s and ends at 6 s. The step to 2.5 s reaches the end
    // of the first wait, which must leave the second in force; 3.5 s more brings the clock to 6 s
    // and clears it.
    fake_.script(QStringLiteral("GET /v1/me/playlists"), {FakeSpotifyWebAPI::status(429, {}, {{"Retry-After", "inf"}})});
    QCoro::waitFor(store_->loadPlaylists());
    EXPECT_EQ(logs_.last(), QStringLiteral("spotify rate limited 5s (playlists)"));
    advance(1500ms);
    EXPECT_TRUE(store_->rateLimitedUntil().has_value()) << "the first wait is over, the second is not";
    advance(3500ms);
    EXPECT_FALSE(store_->rateLimitedUntil().has_value());
    EXPECT_TRUE(QCoro::waitFor(store_->searchOnce(QStringLiteral("x"))).has_value());

    // A refusal disconnects with Spotify's reason; the tokens stay.
    fake_.script(QStringLiteral("GET /v1/me/playlists"),
                 {FakeSpotifyWebAPI::status(403, R"({"error":{"message":"User not registered in the Developer Dashboard"}})")});
    QCoro::waitFor(store_->loadPlaylists());
    EXPECT_EQ(store_->connectionKind(), Kind::disconnected);
    EXPECT_TRUE(store_->lastAuthMessage().startsWith(QStringLiteral("This account is not on the app's user list.")));
    EXPECT_EQ(logs_.last(), QStringLiteral("spotify library refused (playlists): User not registered in the Developer Dashboard"));
    // A refusal is not a sign-out: the refresh token must still be there, whereas disconnect()
    // removes it.
    EXPECT_EQ(item("spotify_refresh_token"), QByteArray("REFRESH"));
}

TEST_F(SpotifyLibraryStoreTest, ALapsedGrantAsksForANewSignInAndKeepsTheLibrary)
{
    connectedStore();
    likedSongs(2);
    store_->loadLikedSongsIfNeeded();
    ASSERT_TRUE(until([&] { return store_->likedTracks().size() == 2; }));
    // The first 401 forces a token refresh and a repeat of the request; the second, after that
    // refresh, means the grant itself is gone.
    fake_.script(QStringLiteral("GET /v1/me/tracks"), {FakeSpotifyWebAPI::status(401), FakeSpotifyWebAPI::status(401)});
    // Getting connected may already have used the token endpoint, so only the difference is
    // compared.
    const int refreshes = fake_.count(QStringLiteral("POST"), QStringLiteral("/api/token"));
    QCoro::waitFor(store_->refreshLibrary());
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::reconnectRequired; }));
    EXPECT_EQ(fake_.count(QStringLiteral("POST"), QStringLiteral("/api/token")), refreshes + 1) << "one forced refresh";
    EXPECT_EQ(store_->likedTracks().size(), 2);
    EXPECT_TRUE(logs_.contains(QStringLiteral("spotify grant expired (liked-songs)")));
}

TEST_F(SpotifyLibraryStoreTest, ALoadBegunBeforeADisconnectWritesNothing)
{
    connectedStore();
    likedSongs(3);
    // The held track is not among the three the fake would list, so any sign of it later can only
    // come from this load.
    FakeSpotifyWebAPI::Reply held = FakeSpotifyWebAPI::json(
        R"({"items":[{"track":{"uri":"spotify:track:oldaccount1","name":"Old"}}],"total":1})");
    held.hold = true;
    fake_.script(QStringLiteral("GET /v1/me/tracks"), {held});
    // The hold flag is set on a finished reply, so a lambda called on the spot builds it inside
    // the list.
    fake_.script(QStringLiteral("GET /v1/me/tracks/contains"), {[] {
                     FakeSpotifyWebAPI::Reply r = FakeSpotifyWebAPI::json("[true]");
                     r.hold = true;
                     return r;
                 }()});
    store_->loadLikedSongsIfNeeded();
    store_->refreshSavedState(QStringLiteral("spotify:track:oldaccount1"));
    // The saved-state check was asked for last. Once it has arrived, the disconnect below falls
    // while answers are still outstanding.
    ASSERT_TRUE(until([&] { return fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks/contains")) == 1; }));
    store_->disconnect();
    EXPECT_EQ(store_->connectionKind(), Kind::disconnected);
    EXPECT_TRUE(logs_.contains(QStringLiteral("spotify library disconnected")));
    EXPECT_TRUE(store_->likedLoading()) << "the flags stay until the load ends";
    server_.releaseHeld();
    // The flag drops when the old load has run its course. The extra pass over the events then
    // gives the saved-state answer its turn before both results are checked to be empty.
    ASSERT_TRUE(until([&] { return !store_->likedLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(store_->likedTracks().isEmpty());
    EXPECT_TRUE(store_->savedState().isEmpty());
    EXPECT_FALSE(item("spotify_refresh_token").has_value());
}

TEST_F(SpotifyLibraryStoreTest, SearchAsTheUserTypes)
{
    connectedStore();
    fake_.searchResults = {FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(1), QStringLiteral("One")),
                           FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(2), QStringLiteral("Two"))};
    fake_.saved = {FakeSpotifyWebAPI::trackID(2)};
    // Each keystroke starts the 350 ms delay again. The three fall at 0, 100 and 300 ms, so the
    // request is due at 650 ms: the step of 349 stops at 649 with nothing sent, and one more
    // millisecond sends it. Had "ab" kept its own delay, it would have gone out at 450 ms.
    store_->search(QStringLiteral("a"));
    advance(100ms);
    store_->search(QStringLiteral("ab"));
    advance(200ms);
    store_->search(QStringLiteral("  abc \n"));
    // The search counts as in flight from the keystroke on, before any request exists.
    EXPECT_TRUE(store_->searchInFlight());
    advance(349ms);
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/search")), 0);
    advance(1ms);
    // The saved state is the last thing to arrive, since the tracks to check are known only from
    // the search results.
    ASSERT_TRUE(until([&] { return store_->savedState().size() == 2; }));
    const auto searches = fake_.requests(QStringLiteral("GET"), QStringLiteral("/v1/search"));
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(FakeSpotifyWebAPI::query(searches[0], QStringLiteral("q")), QStringLiteral("abc"));
    EXPECT_EQ(store_->searchResults().size(), 2);
    EXPECT_FALSE(store_->searchInFlight());
    EXPECT_EQ(store_->savedState().value(QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(2)), true);
    EXPECT_EQ(store_->savedState().value(QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(1)), false);
    ASSERT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/tracks/contains")), 1) << "one check for all";

    // A blank query clears the results at once, without the delay and without a request.
    store_->search(QStringLiteral("   "));
    EXPECT_TRUE(store_->searchResults().isEmpty());
    EXPECT_FALSE(store_->searchInFlight());
    EXPECT_EQ(QCoro::waitFor(store_->searchOnce(QStringLiteral(" \t "))), std::optional<QList<Track>>(QList<Track>{}));
    // searchOnce has no typing delay, so it completes without a clock step. It trims the query
    // just as search does.
    const auto once = QCoro::waitFor(store_->searchOnce(QStringLiteral(" one ")));
    ASSERT_TRUE(once);
    EXPECT_EQ(once->size(), 2);
    EXPECT_EQ(FakeSpotifyWebAPI::query(fake_.requests(QStringLiteral("GET"), QStringLiteral("/v1/search")).last(),
                                       QStringLiteral("q")),
              QStringLiteral("one"));
}

TEST_F(SpotifyLibraryStoreTest, TheLikeToggleAnswersAtOnceAndRollsBack)
{
    connectedStore();
    likedSongs(1);
    store_->loadLikedSongsIfNeeded();
    ASSERT_TRUE(until([&] { return store_->likedTracks().size() == 1; }));
    const QString uri = QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(7);

    // A like of a URI with a trailing line break: shown at once, sent trimmed.
    store_->toggleSaved(uri + QLatin1Char('\n'), QStringLiteral("Seven"), QStringLiteral("A"), QString());
    // The local state is kept under the URI exactly as given, line break included, while the
    // request carries the trimmed ID, as the wait below shows.
    EXPECT_EQ(store_->savedState().value(uri + QLatin1Char('\n')), true);
    EXPECT_EQ(store_->likedTracks().first().title, QStringLiteral("Seven"));
    EXPECT_EQ(store_->likedTotal(), 2);
    ASSERT_TRUE(until([&] { return fake_.saved.contains(FakeSpotifyWebAPI::trackID(7)); }));

    // A refused like puts the heart and the list back.
    fake_.script(QStringLiteral("PUT /v1/me/tracks"), {FakeSpotifyWebAPI::status(400)});
    // Without the line break this is another key, not yet marked as saved, so the toggle is a like
    // again and takes the total from 2 to 3 until the 400 arrives.
    store_->toggleSaved(uri, QStringLiteral("Seven"), QStringLiteral("A"), QStringLiteral("https://i.scdn.co/image/x"));
    EXPECT_EQ(store_->likedTotal(), 3);
    ASSERT_TRUE(until([&] { return store_->likedTotal() == 2; }));
    EXPECT_EQ(store_->savedState().value(uri), false);
    EXPECT_EQ(store_->libraryErrorMessage(),
              QStringLiteral("Spotify did not respond. Playback still works; library rows will retry."));

    // A refused unlike brings the track back at the front.
    const QString first = store_->likedTracks().last().videoID;
    // Three failures cover the first try and two retries; with fewer, a retry would succeed and
    // nothing would be rolled back.
    fake_.script(QStringLiteral("DELETE /v1/me/tracks"), {FakeSpotifyWebAPI::status(503), FakeSpotifyWebAPI::status(503),
                                                          FakeSpotifyWebAPI::status(503)});
    store_->toggleSaved(first, QStringLiteral("Liked 0"), QStringLiteral("A"), {});
    // Checked before any event runs, so the total of 1 is the local edit and not an answer from
    // the server.
    EXPECT_EQ(store_->likedTotal(), 1);
    EXPECT_EQ(store_->savedState().value(first), false);
    for (int i = 0; i < 2; ++i) {
        // The retry's timer has to exist before the clock moves, or the step would pass without
        // setting it off. Two seconds are enough for either wait.
        ASSERT_TRUE(until([&] { return clock_.pendingTimers() == 1; }));
        advance(2s);
    }
    ASSERT_TRUE(until([&] { return store_->likedTotal() == 2; }));
    EXPECT_EQ(store_->likedTracks().first().videoID, first);
    EXPECT_EQ(store_->savedState().value(first), true);

    // Not connected, or not a track: nothing.
    store_->toggleSaved(QStringLiteral("spotify:playlist:abcdefgh"), QStringLiteral("x"), {}, {});
    // The store is still connected, so it is the kind of URI that stops the toggle. contains() is
    // asked because value() would give false for a missing key as well.
    EXPECT_FALSE(store_->savedState().contains(QStringLiteral("spotify:playlist:abcdefgh")));
}

} // namespace
} // namespace larkspin
