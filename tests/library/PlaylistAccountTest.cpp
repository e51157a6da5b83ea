/*
 * Checks how the playlist store works with a YouTube account: refreshing, signing in and out, time
 * limits, loading the items of a list, and the texts shown for failures. Each test scripts the
 * fake account with a delay and a result per call, starts work on the store, and moves a manual
 * clock with run() until that work ends or is stopped. AccountWorld ties the clock, account, disk
 * cache, saved orders and store together, so results can be checked in the store, in the cache and
 * in the logs. Scripts must be set before the call that uses them. The last test needs no store
 * and checks the message functions directly.
 */
#include "library/PlaylistStore.h"

#include "core/async/ManualClock.h"
#include "library/LibraryStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/YouTubeAccountPolicy.h"
#include "tests/library/FakeYouTubeAccount.h"
#include "tests/library/QueueFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

using Kind = YouTubeError::Kind;
using test::FakeYouTubeAccount;
using test::idsOf;

// Track ids derive from the list's id, so their origin shows: "b" with the default count gives
// b-v0 and b-v1. A count of 0 makes a list without items, the kind whose tracks the store has to
// load when it is resolved.
Playlist listNamed(const QString& id, const QString& title, int count = 2)
{
    Playlist p;
    p.id = id;
    p.title = title;
    for (int i = 0; i < count; ++i) {
        Track t;
        t.id = t.videoID = QStringLiteral("%1-v%2").arg(id).arg(i);
        t.thumbnailURL = QStringLiteral("https://img.invalid/%1.jpg").arg(t.id);
        p.items << t;
    }
    return p;
}

// Members are declared in the order they depend on each other: the account needs the clock, and
// the library and the order store need the folder. The store comes last, so it is destroyed before
// the objects handed to it.
struct AccountWorld {
    QTemporaryDir dir;
    ManualClock clock;
    QStringList logs;
    int artworkClears = 0;
    FakeYouTubeAccount account{clock};
    LibraryStore library{dir.path()};
    PlaylistOrderStore order{dir.path(), clock, [](const QString&, const QString&) {}};
    std::unique_ptr<PlaylistStore> store;

    AccountWorld()
    {
        // The token and the address are in place before the store is built, so it comes up signed
        // in.
        account.storedRefreshToken = true;
        account.accountEmail = QStringLiteral("me@example.invalid");
        PlaylistStore::Dependencies deps =
            test::storeDeps(&order, [this](const QString& m, const QString&) { logs << m; }, {}, &library);
        deps.account = &account;
        deps.clearArtworkMemory = [this] { ++artworkClears; };
        // Given in lower case on purpose: the fetch and the chart's id are expected to use "DE".
        deps.localeRegion = [] { return QStringLiteral("de"); };
        store = std::make_unique<PlaylistStore>(clock, std::move(deps));
        // Lets whatever the store queued while being built run before a test makes its first call.
        settle();
    }

    void settle() { QCoreApplication::processEvents(); }

    // Moves the clock in small steps so that the event loop runs between them.
    void run(Clock::Duration total)
    {
        // One large jump would not do for chained work: after a 100 ms sign-in, the refresh it
        // starts would begin its own wait only at the end of the jump. A total that is no multiple
        // of 50 ms is rounded up, so 120 ms moves the clock by 150 ms.
        for (Clock::Duration done{0}; done < total; done += 50ms) {
            clock.advance(50ms);
            settle();
        }
        settle();
    }

    QStringList cachedIDs() const
    {
        QStringList ids;
        for (const Playlist& p : library.loadCachedPlaylists(0)) {
            ids << p.id;
        }
        // Sorted so that tests compare which lists are cached without depending on the order the
        // cache returns them in.
        ids.sort();
        return ids;
    }
};

TEST(PlaylistAccountTest, ARefreshFetchesTheThreeListsAtOnceAndKeepsWhatFailed)
{
    AccountWorld w;
    EXPECT_TRUE(w.store->isSignedIn());
    EXPECT_EQ(w.store->signedInEmail(), QStringLiteral("me@example.invalid"));

    // The delays add up to 2400 ms but the run below lasts 1000 ms, so the refresh can finish only
    // if the three fetches overlap.
    w.account.playlists = {1000ms, QList<Playlist>{listNamed("b", "beta"), listNamed("a", "Alpha")}};
    w.account.liked = {500ms, QList<Track>{}};
    w.account.chart = {900ms, YouTubeAccount::Chart{"DE", "Top 100 Songs Germany", listNamed("c", "c").items}};
    w.store->refreshFromYouTube();
    EXPECT_TRUE(w.store->isLoading());
    w.run(1000ms);
    EXPECT_FALSE(w.store->isLoading());
    EXPECT_EQ(w.account.calls, (QStringList{"playlists", "liked", "chart"}));
    EXPECT_EQ(w.account.lastRegion, QStringLiteral("DE"));
    // Liked first (empty, without a thumbnail), the chart, then the playlists by title.
    QStringList ids;
    for (const Playlist& p : w.store->playlists()) {
        ids << p.id;
    }
    EXPECT_EQ(ids, (QStringList{"yt-liked", "yt-chart-DE", "a", "b"}));
    EXPECT_EQ(w.store->playlists()[0].thumbnailURL, QString());
    // The chart came titled "Top 100 Songs Germany"; the list shows only its last part after the
    // dot.
    EXPECT_EQ(w.store->playlists()[1].title, QStringLiteral("Top 100 \u00b7 Germany"));
    EXPECT_EQ(w.cachedIDs(), (QStringList{"a", "b", "yt-chart-DE", "yt-liked"}));
    EXPECT_TRUE(w.logs.contains("youtube liked loaded=0"));
    EXPECT_TRUE(w.logs.contains("youtube chart region=DE loaded=2"));

    // The next refresh: liked and chart fail and their earlier lists stay.
    w.account.liked = {100ms, tl::unexpected(YouTubeError::make(Kind::requestFailed, "http_500"))};
    // Would take 25 s, past the 20 s limit checked below. The run of 20.1 s ends between the two,
    // so the chart can only have been stopped, not completed.
    w.account.chart = {25'000ms, YouTubeAccount::Chart{}};
    // This fetch succeeds, so its result replaces the earlier playlists: "b" disappears and "a"
    // now has three tracks, while liked and chart keep their old lists.
    w.account.playlists = {100ms, QList<Playlist>{listNamed("a", "Alpha", 3)}};
    w.store->refreshFromYouTube();
    w.run(20'100ms);
    ids.clear();
    for (const Playlist& p : w.store->playlists()) {
        ids << p.id;
    }
    EXPECT_EQ(ids, (QStringList{"yt-liked", "yt-chart-DE", "a"}));
    EXPECT_EQ(w.store->playlists()[2].items.size(), 3);
    EXPECT_TRUE(w.account.stoppedCalls.contains("chart")) << "the chart was stopped at its 20 s limit";
    EXPECT_TRUE(w.logs.contains("youtube liked failed=http_500"));
}

TEST(PlaylistAccountTest, AFailedRefreshLeavesTheListsOrSignsOut)
{
    AccountWorld w;
    w.account.playlists = {100ms, QList<Playlist>{listNamed("a", "Alpha")}};
    w.store->refreshFromYouTube();
    w.run(200ms);
    // The last entry is "a", behind the liked list and the chart. Selecting it lets the test see
    // that a failure keeps the selection and that a sign-out clears it.
    w.store->select(w.store->playlists().last());
    const QList<Playlist> before = w.store->playlists();

    // Longer than 35 s: the text for the user, everything else as it was.
    w.account.playlists = {40'000ms, QList<Playlist>{}};
    w.store->refreshFromYouTube();
    w.run(35'100ms);
    EXPECT_EQ(w.store->authError(), QStringLiteral("Fetch failed. Try refresh again."));
    EXPECT_FALSE(w.store->isLoading());
    EXPECT_EQ(w.store->playlists(), before);
    EXPECT_EQ(w.store->selectedPlaylist()->id, QStringLiteral("a"));
    EXPECT_TRUE(w.account.stoppedCalls.contains("playlists"));
    // The liked list, the chart and "a", still cached from the first refresh.
    EXPECT_EQ(w.cachedIDs().size(), 3);

    // A refresh the sign-in service refuses for good signs the account out.
    w.account.playlists = {100ms, tl::unexpected(YouTubeError::make(Kind::refreshFailed, "missing_refresh_token"))};
    w.store->refreshFromYouTube();
    w.run(200ms);
    EXPECT_FALSE(w.store->isSignedIn());
    // The timeout's text from the step above is cleared too; signing out this way shows no error.
    EXPECT_EQ(w.store->authError(), std::nullopt);
    EXPECT_TRUE(w.store->playlists().isEmpty());
    EXPECT_EQ(w.store->selectedPlaylist(), std::nullopt);
    // The cache folder itself is gone, not merely the files in it.
    EXPECT_FALSE(QDir(w.library.folder()).exists());
    EXPECT_EQ(w.artworkClears, 1);
}

TEST(PlaylistAccountTest, WorkBegunBeforeASignOutNeitherPublishesNorCaches)
{
    AccountWorld w;
    w.account.playlists = {1000ms, QList<Playlist>{listNamed("a", "Alpha")}};
    w.store->refreshFromYouTube();
    w.run(200ms);
    w.store->signOut();
    // The fetch was due 1000 ms after its start. With the 200 ms before the sign-out this passes
    // that moment, so a late result would have had the time to show up.
    w.run(1000ms);
    EXPECT_TRUE(w.store->playlists().isEmpty());
    EXPECT_TRUE(w.cachedIDs().isEmpty());
    EXPECT_FALSE(w.store->isLoading());

    // Resolving a list's items across a sign-out plays nothing.
    w.account.storedRefreshToken = true;
    w.account.signInScript = {100ms, {}};
    w.account.playlists = {100ms, QList<Playlist>{listNamed("empty", "Empty", 0)}};
    w.store->signIn();
    // Covers the 100 ms sign-in and then the 100 ms refresh that it starts.
    w.run(300ms);
    ASSERT_TRUE(w.store->isSignedIn());
    ASSERT_EQ(w.store->playlists().size(), 3);
    w.account.tracks = {1000ms, listNamed("x", "x").items};
    // The outer optional tells whether the coroutine ended, the inner one holds its answer. "Ended
    // without a playlist" thus differs from "still waiting".
    std::optional<std::optional<Playlist>> resolved;
    // The lambda captures nothing on purpose: its closure dies at the end of this statement while
    // the coroutine is still suspended, and captures would die with it. Parameters are kept in the
    // coroutine's own frame. The answer comes back through the pointer, so resolved has to outlive
    // the run.
    [](PlaylistStore& s, std::optional<std::optional<Playlist>>* out) -> QCoro::Task<> {
        *out = co_await s.resolvePlayablePlaylist(listNamed("empty", "Empty", 0));
    }(*w.store, &resolved);
    w.run(200ms);
    w.store->signOut();
    w.run(1000ms);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, std::nullopt);
    EXPECT_TRUE(w.cachedIDs().isEmpty());
}

TEST(PlaylistAccountTest, ResolvingLoadsItemsOnlyForAListThatHasNone)
{
    AccountWorld w;
    w.account.playlists = {100ms, QList<Playlist>{listNamed("empty", "Empty", 0)}};
    w.store->refreshFromYouTube();
    w.run(200ms);
    // The saved order is the reverse of what the account returns, so the two results below show
    // which of them had it applied.
    w.order.setOrder({QStringLiteral("x-v1"), QStringLiteral("x-v0")}, QStringLiteral("yt:empty"));
    w.account.tracks = {100ms, listNamed("x", "x").items};

    // Starts the coroutine, then runs the clock for 200 ms, enough for the 100 ms track load. The
    // coroutine writes into the local out, so it has to end before this returns; if it has not,
    // value() throws instead of giving an empty answer.
    const auto resolve = [&](const Playlist& p) {
        std::optional<std::optional<Playlist>> out;
        [](PlaylistStore& s, Playlist p, std::optional<std::optional<Playlist>>* out) -> QCoro::Task<> {
            *out = co_await s.resolvePlayablePlaylist(p);
        }(*w.store, p, &out);
        w.run(200ms);
        return out.value();
    };
    // Loaded in the fetched order; the published copy takes the saved order.
    const std::optional<Playlist> loaded = resolve(listNamed("empty", "Empty", 0));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(idsOf(loaded->items), (QStringList{"x-v0", "x-v1"}));
    // The last published list is "empty", now holding the loaded tracks.
    EXPECT_EQ(idsOf(w.store->playlists().last().items), (QStringList{"x-v1", "x-v0"}));
    EXPECT_TRUE(w.logs.contains("queue resolve source=youtube playlist=empty loaded=2"));
    // A list from elsewhere comes back as it is, items or not.
    EXPECT_EQ(resolve(listNamed("mix-search", "Search", 0))->items.size(), 0);
    EXPECT_EQ(w.account.calls.count("tracks empty"), 1);

    w.store->signOut();
    EXPECT_EQ(resolve(listNamed("other", "Other", 0))->id, QStringLiteral("other"))
        << "registered as a list from elsewhere";
    w.account.playlists = {100ms, QList<Playlist>{}};
}

TEST(PlaylistAccountTest, SignInRunsUnderItsLimitAndCanBeCancelled)
{
    AccountWorld w;
    // The world starts signed in, so the account is signed out before the sign-ins below.
    w.store->signOut();
    w.account.signInEmail = QStringLiteral("new@example.invalid");

    // Cancelled: nothing shown, the browser wait stopped.
    w.account.signInScript = {100'000ms, {}};
    w.store->signIn();
    EXPECT_TRUE(w.store->isLoading());
    w.run(100ms);
    w.store->cancelSignIn();
    w.run(100ms);
    EXPECT_FALSE(w.store->isLoading());
    EXPECT_EQ(w.store->authError(), std::nullopt);
    // Compared as a whole list: the sign-in was stopped once, and no other call was running to be
    // stopped.
    EXPECT_EQ(w.account.stoppedCalls, QStringList{"signIn"});

    // Not ended after 330 s.
    w.account.signInScript = {400'000ms, {}};
    w.store->signIn();
    w.run(330'100ms);
    EXPECT_EQ(w.store->authError(), QStringLiteral("Sign-in timed out. Try again."));
    EXPECT_FALSE(w.store->isLoading());

    // A sign-out while signing in leaves the sign-in running; it signs in again.
    w.account.signInScript = {1000ms, {}};
    w.store->signIn();
    w.run(100ms);
    w.store->signOut();
    // The sign-in ends 1000 ms after its start, 900 ms into this run; the rest leaves time for the
    // refresh that follows it.
    w.run(1200ms);
    EXPECT_TRUE(w.store->isSignedIn());
    EXPECT_EQ(w.store->signedInEmail(), QStringLiteral("new@example.invalid"));
    EXPECT_FALSE(w.store->isLoading());
    // The count covers the whole test so far, so it also shows that neither the cancelled sign-in
    // nor the timed-out one started a refresh.
    EXPECT_EQ(w.account.calls.count("playlists"), 1) << "a successful sign-in refreshes";

    // Cancelled while the refresh after it runs: nothing shown either.
    w.account.signInScript = {100ms, {}};
    w.account.playlists = {5000ms, QList<Playlist>{}};
    w.store->signIn();
    // The sign-in ends after 100 ms, so by now the 5 s playlist fetch is under way and is what the
    // cancel has to stop.
    w.run(300ms);
    ASSERT_TRUE(w.store->isLoading());
    w.store->cancelSignIn();
    // Longer than the fetch had left, so a result that got past the cancel would be seen here.
    w.run(6000ms);
    EXPECT_FALSE(w.store->isLoading());
    EXPECT_EQ(w.store->authError(), std::nullopt);
    EXPECT_TRUE(w.account.stoppedCalls.contains("playlists"));

    // A refused sign-in shows its text.
    w.account.signInScript = {100ms, tl::unexpected(YouTubeError::make(Kind::authDenied, " ACCESS_DENIED "))};
    w.store->signIn();
    w.run(200ms);
    // The error's code was " ACCESS_DENIED ": it is matched without regard to the spaces around it
    // or to its case.
    EXPECT_EQ(w.store->authError(), QStringLiteral("Sign-in cancelled."));

    // Disconnecting asks first; "Cancel" answers false.
    bool asked = false;
    // Starts without a value, so a reply that never came is told apart from the answer false.
    std::optional<bool> answer;
    PlaylistStore::Dependencies deps = test::storeDeps(nullptr, [](const QString&, const QString&) {});
    deps.confirm = [&](const QString& message, const QString& detail, const QString& action,
                       std::function<void(bool)> reply) {
        // Becomes true only if the question, the detail and the button's text all match.
        asked = message == QLatin1String("Disconnect YouTube?") && detail.contains(QLatin1String("this computer"))
            && action == QLatin1String("Disconnect");
        reply(false);
    };
    PlaylistStore confirming(w.clock, std::move(deps));
    confirming.confirmSignOut([&](bool yes) { answer = yes; });
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, false);
}

TEST(PlaylistAccountTest, FailureTextsForTheUser)
{
    using namespace YouTubeAccountPolicy;
    // Each row gives one error and the text it yields in both situations. Where codes or details
    // are shown, the sign-in text trims them, so " odd " and " more " become "odd. more", and
    // blank ones are left out.
    struct Case {
        YouTubeError error;
        QString signIn;
        // Most failures share one general text here. Quota text passes through with its spaces
        // kept, while "  charts_need_backend " comes out trimmed.
        QString fetch;
    } cases[] = {
        {YouTubeError::make(Kind::authDenied, "redirect_uri_mismatch"),
         "Redirect URI mismatch. Use a Desktop OAuth client and the loopback redirect "
         "(http://127.0.0.1:{port}/oauth2callback).",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::authDenied, "invalid_client"),
         "OAuth client invalid. Check backend OAuth client ID/client secret configuration.",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::authDenied, " odd ", " more "), "Authorization failed: odd. more",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::tokenFailed, "", " "), "Token exchange failed.", "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::refreshFailed, "revoked", "ignored"), "Token refresh failed: revoked",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::refreshUnavailable),
         "Couldn\u2019t reach the sign-in service. Check your connection and try again.",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::configurationMissing),
         "This build has no Google sign-in key, so it cannot load your YouTube playlists or search YouTube.",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::betaAccessOnly), "Beta access only (ask for access)",
         "Beta access only (ask for access)"},
        {YouTubeError::make(Kind::quotaLimited, " Daily quota spent. "), "Sign in failed. Try again.",
         " Daily quota spent. "},
        {YouTubeError::make(Kind::requestFailed, "HTTP_403"), "Sign in failed. Try again.",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::requestFailed, "   "), "Sign in failed. Try again.",
         "Fetch failed. Try refresh again."},
        {YouTubeError::make(Kind::requestFailed, "  charts_need_backend "), "Sign in failed. Try again.",
         "charts_need_backend"},
        {YouTubeError::make(Kind::notAuthorized, "expired"), "Sign in failed. Try again.",
         "Session expired. Sign in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signIn.toStdString());
        EXPECT_EQ(signInErrorMessage(c.error), c.signIn);
        EXPECT_EQ(fetchErrorMessage(c.error), c.fetch);
    }
    // Cancelling is the user's own choice, so there is no text at all rather than an empty one.
    EXPECT_EQ(signInErrorMessage(YouTubeError::make(Kind::cancelled)), std::nullopt);
    // A title without the "Top 100 Songs" opening is kept whole after the dot.
    EXPECT_EQ(chartList({"US", "Weekly hits", {}}, 0).title, QStringLiteral("Top 100 \u00b7 Weekly hits"));
}

} // namespace
} // namespace larkspin
