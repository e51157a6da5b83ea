/*
 * Checks the adapters between the library page, quick search and the Spotify stores, with HTTP
 * answered by a fake Web API on a loopback server. Library data travels from the fake through
 * SpotifyLibraryStore to SpotifyWebLibrary; songs go the other way, through the queue's play
 * handler or the playTrack callback, into the list `played`. Two kinds of time are in use: replies
 * are awaited in real time with until(), while the stores' timers follow a manual clock that moves
 * only when a test advances it. Quick search is built over the same store as the page, so both
 * share one sign-in.
 */
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/QuickSearchAdapters.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "platform/Opener.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/spotify/SpotifyQueueStore.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/settings/FakeLoginItem.h"
#include "ui/librarypage/StandInSources.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeSpotifyWebAPI;
using Connection = SpotifyLibraryAccess::Connection;

// The keychain entries, the auth service and the library store all have to use this one service
// name, or the stored sign-in would not be found.
const QString kWebService = QStringLiteral("Larkspin Page Spotify Test");

// Reports success without opening anything, so no test can bring up a real browser.
class NoBrowser final : public Opener {
public:
    bool open(const QUrl&) override { return true; }
};

// The page's Spotify library over the real Web API store (signed in before,
// against the fake Web API on a loopback server) and the real Spotify queue,
// whose songs go to a recorder where the driver would play them.
class SpotifyWebLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend and both entries have to be in place before the services below are built, as
        // these are to start out signed in.
        keychain_ = std::make_shared<test::FakeKeychainBackend>();
        KeychainStore::setBackend(keychain_);
        keychain_->put(kWebService, QStringLiteral("spotify_client_id"), "client-1");
        keychain_->put(kWebService, QStringLiteral("spotify_refresh_token"), "REFRESH");
        // Tracks 0 to 2 are the liked ones. The tests use other numbers, such as 5 for the heart
        // and 4 for the search, where a song must not be liked already or must come from
        // elsewhere.
        for (int i = 0; i < 3; ++i) {
            fake_.liked << FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(i), QStringLiteral("Liked %1").arg(i),
                                                    {QStringLiteral("A")});
        }
        // The owner is what tells the two lists apart: user-1 is the signed-in user, so P0 counts
        // as an own list and P1 does not.
        fake_.playlists = {
            FakeSpotifyWebAPI::playlist(QStringLiteral("P0"), QStringLiteral("Mine"), QStringLiteral("user-1")),
            FakeSpotifyWebAPI::playlist(QStringLiteral("P1"), QStringLiteral("Theirs"), QStringLiteral("someone"))};
        fake_.playlistItems[QStringLiteral("P0")] = {
            FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(7), QStringLiteral("In list"))};
        auth_ = std::make_unique<SpotifyAuthService>(
            SpotifyAuthService::Config{server_.baseUrl(), kWebService, network_, clock_, browser_, {}});
        store_ = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *auth_, network_, clock_, fake_.apiBase(), kWebService, [] { return 0.0; }, {}, {}});
        // The queue's handler and the playTrack callback below write to the same list, so `played`
        // shows every song started, in order, whichever way it came.
        queue_.setPlayHandler([this](const Track& t) { played << t.videoID; });
        queue_.setIsSpotifyRunning([] { return true; });
        library_ = std::make_unique<SpotifyWebLibrary>(SpotifyWebLibrary::Services{
            .library = *store_,
            .queue = queue_,
            .clock = clock_,
            .transportUnavailable = [this] { return transportUnavailable; },
            .playTrack = [this](const Track& t) { played << t.videoID; },
            .openPlaylist = [this](const QString& uri) { opened << uri; },
        });
        // A timer left waiting would fire in the middle of a test that advances the clock, so each
        // test begins connected and with none pending.
        ASSERT_TRUE(until([&] { return library_->connection() == Connection::connected && clock_.pendingTimers() == 0; }));
    }
    // Takes the objects down in the reverse of their building order, as the library was given the
    // store and the store was given the auth service. The keychain backend goes last, once nothing
    // built on it is left.
    void TearDown() override
    {
        library_.reset();
        store_.reset();
        auth_.reset();
        KeychainStore::setBackend(nullptr);
    }
    // The limit is 10 seconds of real time; clock_ stands still during the wait. Answers false
    // when the time runs out, so callers have to check the result.
    bool until(const std::function<bool()>& ready) { return test::waitUntil(ready, 10000); }
    static Track spotifyTrack(int n)
    {
        // The id and videoID are both the full URI, while the fake API's `saved` holds the bare
        // track id. Song 5 is therefore looked up as "spotify:track:" plus trackID(5) on the page,
        // but as trackID(5) in the fake.
        Track t;
        t.id = QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(n);
        t.videoID = t.id;
        t.title = QStringLiteral("Song %1").arg(n);
        return t;
    }

    // The order of these members matters: fake_ is built from server_, and the services made in
    // SetUp() use the network, clock and browser, which have to outlive them.
    test::LoopbackHttpServer server_;
    FakeSpotifyWebAPI fake_{server_};
    QNetworkAccessManager network_;
    ManualClock clock_;
    NoBrowser browser_;
    std::shared_ptr<test::FakeKeychainBackend> keychain_;
    std::unique_ptr<SpotifyAuthService> auth_;
    std::unique_ptr<SpotifyLibraryStore> store_;
    SpotifyQueueStore queue_{[](const QString&) {}};
    std::unique_ptr<SpotifyWebLibrary> library_;
    bool transportUnavailable = false;
    QStringList played;
    QStringList opened;
};

TEST_F(SpotifyWebLibraryTest, TheStoresLibraryReachesThePage)
{
    int changed = 0;
    QObject::connect(library_.get(), &SpotifyLibraryAccess::changed, [&changed] { ++changed; });
    // A sign-in kept from the last run: the library loads once, without a new sign-in.
    ASSERT_TRUE(until([&] { return library_->playlists().size() == 2 && !library_->playlistsLoading(); }));
    // Exactly one request shows that connecting and loading did not each fetch the lists.
    EXPECT_EQ(fake_.count(QStringLiteral("GET"), QStringLiteral("/v1/me/playlists")), 1);
    const auto lists = library_->playlists();
    EXPECT_EQ(lists[0].id, QStringLiteral("P0"));
    EXPECT_EQ(lists[0].name, QStringLiteral("Mine"));
    EXPECT_TRUE(lists[0].ownedByUser);
    EXPECT_FALSE(lists[1].ownedByUser);

    library_->loadLikedSongsIfNeeded();
    ASSERT_TRUE(until([&] { return !library_->likedLoading() && library_->likedPlaylist().items.size() == 3; }));
    EXPECT_EQ(library_->likedPlaylist().id, QStringLiteral("spotify-liked-songs"));
    EXPECT_EQ(library_->likedTotal(), 3);

    // An own list loads its songs by the page's row; one the store does not
    // list loads nothing and still opens empty under its row's id.
    library_->loadPlaylistTracksIfNeeded(lists[0]);
    ASSERT_TRUE(until([&] { return library_->playlistModel(lists[0]).items.size() == 1; }));
    EXPECT_EQ(library_->playlistModel(lists[0]).id, QStringLiteral("spotify-web-playlist-P0"));
    const SpotifyLibraryAccess::WebPlaylist gone{QStringLiteral("P9"), QStringLiteral("Gone"), {}, true, false};
    library_->loadPlaylistTracksIfNeeded(gone);
    // Checked without waiting: had a request been started for the unlisted P9, the loading flag
    // would be set by now.
    EXPECT_FALSE(library_->playlistTracksLoading());
    EXPECT_EQ(library_->playlistModel(gone).id, QStringLiteral("spotify-web-playlist-P9"));
    EXPECT_EQ(library_->playlistModel(gone).title, QStringLiteral("Gone"));
    EXPECT_TRUE(library_->playlistModel(gone).items.isEmpty());

    // The heart answers at once and is kept by the Web API.
    const Track song = spotifyTrack(5);
    EXPECT_FALSE(library_->isSaved(song.videoID));
    // The loads above raised the signal too; from zero, the count below can only come from the
    // heart.
    changed = 0;
    library_->toggleSaved(song);
    // No wait here, since the page has to show the heart before the Web API has replied. The
    // request itself is awaited further down.
    EXPECT_TRUE(library_->isSaved(song.videoID));
    EXPECT_GT(changed, 0) << "the store's publishing reaches the page";
    EXPECT_TRUE(until([&] { return fake_.saved.contains(FakeSpotifyWebAPI::trackID(5)); }));

    library_->openPlaylist(QStringLiteral("spotify:playlist:P0"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("spotify:playlist:P0")});
}

TEST_F(SpotifyWebLibraryTest, TheBusyLineLastsAsLongAsTheRateLimit)
{
    // The launch's library load may already be under way: a search is the request asked last.
    fake_.script(QStringLiteral("GET /v1/search"), {FakeSpotifyWebAPI::status(429, {}, {{"Retry-After", "5"}})});
    library_->search(QStringLiteral("night"));
    // The search is sent only after the debounce, and the manual clock never gets there by itself.
    clock_.advance(SpotifyLibraryStore::searchDebounce);
    ASSERT_TRUE(until([&] { return library_->isRateLimited(); }));
    // The clock stood still while the reply came in, so the 5 seconds of Retry-After count from
    // here: after 4 the limit still holds, after 4 + 2 = 6 it is over.
    clock_.advance(4s);
    EXPECT_TRUE(library_->isRateLimited());
    clock_.advance(2s);
    EXPECT_FALSE(library_->isRateLimited());
}

TEST_F(SpotifyWebLibraryTest, SongsAndQueuesPlayOnTheNextTurn)
{
    // The click's source switch reaches the coordinator on the next turn; the
    // driver plays only once it is the selected one, so nothing plays before.
    const QList<Track> list{spotifyTrack(1), spotifyTrack(2), spotifyTrack(3)};
    // Index 1 selects the second song to start with, yet all three songs go into the queue.
    library_->startQueue(list, 1, QStringLiteral("Mine"));
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(queue_.tracks().isEmpty());
    // Runs the turn on which the queue is filled and its first song started; until then both lists
    // checked above stay empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(played, QStringList{list[1].videoID});
    EXPECT_EQ(queue_.tracks().size(), 3);
    EXPECT_EQ(queue_.title(), std::optional<QString>(QStringLiteral("Mine")));

    played.clear();
    library_->clearQueue(QStringLiteral("single-track-tap"));
    // Clearing, unlike playing, takes effect at once, with no turn of the event loop in between.
    EXPECT_TRUE(queue_.tracks().isEmpty());
    library_->playTrack(list[2]);
    EXPECT_TRUE(played.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(played, QStringList{list[2].videoID});

    // The callback reads this flag on each call, so a change made after the library was built is
    // still seen.
    transportUnavailable = true;
    EXPECT_TRUE(library_->isTransportUnavailable());
}

TEST_F(SpotifyWebLibraryTest, QuickSearchSearchesTheSameLibraryAndAsksForTheYouTubeSignIn)
{
    QTemporaryDir folder;
    test::FakeLoginItem loginItem;
    // Settings, favorites and recents all live in the temporary folder, which is declared first
    // and so removed only after the stores are gone.
    SettingsStore settings(folder.filePath(QStringLiteral("settings.json")), clock_, loginItem);
    FavoritesStore favorites(folder.path(), clock_);
    RecentHistoryStore recents(clock_, {folder.path(), nullptr, [](const QString&, const QString&) {}});
    LocalFilesStore localFiles(settings, clock_, {});
    UnavailableMusicLibrary music;
    // The last entry is the very store behind library_, which is why quick search is connected
    // without a sign-in of its own.
    StoreQuickSearchLibrary quickSearch(StoreQuickSearchLibrary::Stores{
        favorites, recents, localFiles, nullptr, nullptr, nullptr, nullptr, settings, music, nullptr, {}, store_.get()});

    EXPECT_TRUE(quickSearch.spotifyLibraryConnected());
    fake_.searchResults = {FakeSpotifyWebAPI::track(FakeSpotifyWebAPI::trackID(4), QStringLiteral("Night Drive"))};
    // Nothing advances clock_ here, so this search has to finish without the debounce that the
    // page's search waits for.
    const std::optional<QList<Track>> found = QCoro::waitFor(quickSearch.searchSpotify(QStringLiteral("night")));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->at(0).title, QStringLiteral("Night Drive"));

    // No YouTube account given: not signed in, and the catalogue asks for the sign-in.
    EXPECT_FALSE(quickSearch.youtubeSignedIn());
    const YouTubeResult<QList<Track>> youtube = QCoro::waitFor(quickSearch.searchYouTube(QStringLiteral("night"), {}));
    ASSERT_FALSE(youtube);
    EXPECT_EQ(youtube.error().kind, YouTubeError::Kind::notAuthorized);
}

} // namespace
} // namespace larkspin
