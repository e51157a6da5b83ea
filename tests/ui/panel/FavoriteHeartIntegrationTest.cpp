/*
 * Clicks a FavoriteHeart wired to a coordinator and real stores, and checks what it shows, what
 * gets stored and what is reported. A test prepares a song on one source, and build() starts the
 * coordinator and joins the heart to the stores that exist by then, so an optional store has to be
 * made before it. Two clocks are in play: `manual` runs the coordinator and the favourites, while
 * the Spotify library has its own. The Spotify library and Subsonic tests talk to a server, so
 * they poll in real time with waitUntil. The loves, the haptics and the bridge's ticks are
 * recorded by the fixture and compared at the end.
 */
#include "ui/panel/FavoriteHeart.h"

#include "library/FavoritesStore.h"
#include "library/HeartBridge.h"
#include "library/PlaylistStore.h"
#include "platform/Opener.h"
#include "signin/KeychainStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/library/QueueFakes.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/SupysonicFixture.h"
#include "tests/ui/panel/FakeMusicLovedFlags.h"
#include "ui/panel/MusicLovedCache.h"
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceHearts.h"

#include <QFile>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

// The entries put into the keychain and the Spotify stores' configuration have to use this same
// name, or the stores find no sign-in.
const QString kHeartKeyring = QStringLiteral("Larkspin Heart Test");
// The YouTube row of the case table repeats this id as a plain literal, so change both together.
const QString kVideo = QStringLiteral("dQw4w9WgXcQ");

// Refuses every URL, so a sign-in attempt cannot open a real browser during the tests.
class NoBrowser final : public Opener {
public:
    bool open(const QUrl&) override { return false; }
};

// What one click sent to Last.fm.
struct Love {
    QString artist;
    QString track;
    bool loved = false;
    // Lets a test compare the whole vector of loves at once, which checks number, order and
    // content together.
    bool operator==(const Love&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Love.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Love& love, std::ostream* os)
{
    *os << love.artist.toStdString() << " / " << love.track.toStdString() << (love.loved ? " loved" : " unloved");
}

// The panel's heart over the real coordinator (its sources faked at their
// edges), the real favourites store, the local files store and the Spotify
// library store against a stand-in Web API on a loopback server; every love
// for Last.fm and every haptic recorded.
class FavoriteHeartFixture : public CoordinatorFixture {
public:
    // The backend is set through a static call and is not tied to this fixture's lifetime, so
    // TearDown has to take it out again.
    void SetUp() override { KeychainStore::setBackend(keychain); }

    void TearDown() override
    {
        // Users go before what they use: the heart was built over all the stores, the loved cache
        // and the library are separate users, and the library was built over `auth`. The base
        // fixture comes last because the heart and the local store were given its service and
        // settings.
        heart.reset();
        subsonicStore.reset();
        supysonic.stop();
        loved.reset();
        library.reset();
        auth.reset();
        localStore.reset();
        favorites.reset();
        KeychainStore::setBackend(nullptr);
        CoordinatorFixture::TearDown();
    }

    // The coordinator on `source`, then the heart over every source's store.
    void build(PlaybackSource source)
    {
        start(source);
        favorites = std::make_unique<FavoritesStore>(dir.filePath(QStringLiteral("favourites")), manual);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        loved = std::make_unique<MusicLovedCache>(musicApp);
        FavoriteHeart::Services services{
            .nowPlaying = *service,
            .settings = *settings,
            .favorites = *favorites,
            .bridge = bridge,
            .sources = {},
            .activeTrack = [this] {
                // As the panel reads it: the selected source's store seam, then the rule.
                PanelInputs in;
                // Read on each call, not captured once, so the answer follows a change of the
                // selected source or of the list item in play.
                in.selectedSource = settings->playbackSource();
                youtubeSeam.storeInputs(in);
                return PanelPresentationPolicy::activeTrack(in);
            },
            .spooky = [this] { return spooky; },
            .love = [this](const QString& artist, const QString& track, bool isLoved) {
                loves.push_back({artist, track, isLoved});
            },
            .hapticFeedback = [this] { ++haptics; },
        };
        services.sources[PlaybackSource::youtube] = SourceHearts::youtube(*favorites);
        services.sources[PlaybackSource::music] = SourceHearts::music(*favorites, *loved);
        // The pointer is null unless connectSpotify() ran before build(). Null is a valid state
        // here: the Spotify heart then lives in the favourites, which the SpotifyWithoutTheLibrary
        // case relies on.
        services.sources[PlaybackSource::spotify] = SourceHearts::spotify(*favorites, library.get());
        services.sources[PlaybackSource::localFiles] = SourceHearts::localFiles(*favorites, *localStore);
        // Only the Subsonic test makes this store, and it does so before build(). In the other
        // tests the source has no entry in the map.
        if (subsonicStore) {
            services.sources[PlaybackSource::subsonic] = SourceHearts::subsonic(*subsonicStore);
        }
        heart = std::make_unique<FavoriteHeart>(std::move(services));
        // Set once the heart exists, because the callback keeps a raw pointer to it. Moving to
        // another list item changes activeTrack() without any new page, and this refresh makes the
        // heart read it again.
        youtubeSeam.follow(heart.get(), [h = heart.get()] { h->refresh(); });
    }

    // A Spotify library signed in before: connected once it has read the profile.
    void connectSpotify()
    {
        // Both entries are in place before the auth service is made, so it starts from a stored
        // sign-in and needs no browser.
        keychain->put(kHeartKeyring, QStringLiteral("spotify_client_id"), "client-1");
        keychain->put(kHeartKeyring, QStringLiteral("spotify_refresh_token"), "REFRESH");
        auth = std::make_unique<SpotifyAuthService>(
            SpotifyAuthService::Config{server.baseUrl(), kHeartKeyring, network, libraryClock, browser, {}});
        library = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *auth, network, libraryClock, webAPI.apiBase(), kHeartKeyring, [] { return 0.0; }, {}, {}});
        // Waits for the timers as well as the connection, since the fixture does not advance
        // libraryClock and a sleep left on it would not end.
        ASSERT_TRUE(waitUntil([&] {
            return library->connectionKind() == SpotifyLibraryStore::ConnectionKind::connected
                && libraryClock.pendingTimers() == 0;
        }, 10000));
    }

    void showYouTube()
    {
        // The tab is open before build() so that the coordinator finds a page when it starts.
        youtubeTab.openTab(FakeYouTubeBridge::watchURL(kVideo), true);
        build(PlaybackSource::youtube);
        // Gives the coordinator time to run first; the state copied next is the tab's last one,
        // which must exist to be dereferenced.
        advance(100ms);
        // The page's title in the uploader's "Artist - Title" form.
        YouTubeTabState state = *youtubeTab.lastState();
        state.title = QStringLiteral("Band - Song (Official Video)");
        state.channel = QStringLiteral("Band - Topic");
        // One past the state it was copied from, so it reads as the later of the two.
        state.seq += 1;
        youtubeTab.publish(state);
        advance(100ms);
    }

    // Call connectSpotify() first if the test wants the library. The title carries "(Remastered
    // 2011)" so that the love shows the cleaning: Last.fm has to hear "Band" and "Song".
    void showSpotify()
    {
        spotify.running = true;
        SpotifyAppNowPlaying playing;
        playing.title = QStringLiteral("Song (Remastered 2011)");
        playing.artist = QStringLiteral("Band");
        playing.trackURI = spotifyURI;
        playing.state = QStringLiteral("playing");
        playing.duration = 200;
        spotify.reading = playing;
        build(PlaybackSource::spotify);
        advance(100ms);
    }

    // Describes one song twice, and the two have to agree: the coordinator's snapshot has the url
    // "localfile:abc/song.mp3" and the store's track the id "abc/song.mp3". The favourite is
    // stored under the first form.
    void showLocalFile()
    {
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QFile file(path);
        // An empty file is enough, as the audio player is a fake; it gives the track's source URL
        // a real path.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        localFiles.snapshot = track(QStringLiteral("Song (Live)"), QStringLiteral("playing"), 1, 200);
        localFiles.snapshot.artist = QStringLiteral("Band");
        localFiles.snapshot.url = QStringLiteral("localfile:abc/song.mp3");
        build(PlaybackSource::localFiles);
        Track song;
        song.id = QStringLiteral("abc/song.mp3");
        song.title = QStringLiteral("Song (Live)");
        song.artist = QStringLiteral("Band");
        song.sourceURL = QUrl::fromLocalFile(path).toString();
        // Has to follow build(), which makes localStore.
        localStore->player().playQueue({song}, 0, std::nullopt);
        advance(100ms);
    }

    // Members are destroyed in reverse order, so what others refer to is declared first: the
    // server before the fake Web API on it, and the lists before the seam made from them.
    std::shared_ptr<FakeKeychainBackend> keychain = std::make_shared<FakeKeychainBackend>();
    LoopbackHttpServer server;
    FakeSpotifyWebAPI webAPI{server};
    QNetworkAccessManager network;
    ManualClock libraryClock;
    NoBrowser browser;
    std::unique_ptr<SpotifyAuthService> auth;
    std::unique_ptr<SpotifyLibraryStore> library;
    SupysonicServer supysonic;
    std::unique_ptr<SubsonicStore> subsonicStore;
    std::unique_ptr<FavoritesStore> favorites;
    std::unique_ptr<LocalFilesStore> localStore;
    FakeMusicLovedFlags musicApp{manual};
    std::unique_ptr<MusicLovedCache> loved;
    PlaylistStore youtubeLists{manual, storeDeps(nullptr, [](const QString&, const QString&) {})};
    MiniPlayerModel::SourceSeam youtubeSeam = PanelStoreSeams::youtube(youtubeLists);
    HeartBridge bridge;
    std::unique_ptr<FavoriteHeart> heart;
    bool spooky = false;
    std::vector<Love> loves;
    int haptics = 0;
    // Ends in T000000000000000000007, the id the case table spells out and the one the Liked Songs
    // test saves on the fake server.
    const QString spotifyURI = QStringLiteral("spotify:track:") + FakeSpotifyWebAPI::trackID(7);
};

// The sources whose hearts live in the favourites: the click stores the song
// under the source's reference and Last.fm hears the opposite of what the
// heart showed, under the song's cleaned name.
struct FavouritesCase {
    const char* name;
    // Puts the song on its source and builds the heart; called through the pointer, so one test
    // body serves every row.
    void (FavoriteHeartFixture::*show)();
    const char* storedID;
    const char* storedSource;
    // The love expected from the first click. The second is derived from it, with the same names
    // and loved set to false.
    Love liked;
};

void PrintTo(const FavouritesCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already brings in GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class FavouritesHeart : public FavoriteHeartFixture, public ::testing::WithParamInterface<FavouritesCase> {};

TEST_P(FavouritesHeart, StoresTheSongAndLovesTheOppositeOfWhatItShowed)
{
    const FavouritesCase& c = GetParam();
    (this->*c.show)();
    ASSERT_TRUE(heart->enabled()) << heart->help().toStdString();
    ASSERT_FALSE(heart->isFavorite());
    EXPECT_EQ(heart->help(), QStringLiteral("Add to Favourites"));
    heart->toggle();
    settle();
    EXPECT_TRUE(heart->isFavorite());
    EXPECT_EQ(heart->help(), QStringLiteral("Remove from Favourites"));
    // Stops the test on an empty store, since the next lines read item 0.
    ASSERT_EQ(favorites->count(), 1);
    EXPECT_EQ(favorites->items()[0].id, QString::fromUtf8(c.storedID));
    EXPECT_EQ(favorites->items()[0].source, QString::fromUtf8(c.storedSource));
    heart->toggle();
    settle();
    EXPECT_FALSE(heart->isFavorite());
    EXPECT_EQ(favorites->count(), 0);
    EXPECT_EQ(loves, (std::vector<Love>{c.liked, {c.liked.artist, c.liked.track, false}}));
    EXPECT_FALSE(heart->syncsToSpotify());
    // Both counters go up for an unlike as well as a like, so two clicks give 2.
    EXPECT_EQ(heart->tick(), 2);
    EXPECT_EQ(bridge.tick(), 2);
}

// The last argument names the cases, and GoogleTest accepts only letters, digits and underscores
// there, so a row's name can have no spaces.
INSTANTIATE_TEST_SUITE_P(
    EachSource, FavouritesHeart,
    ::testing::Values(
        FavouritesCase{"YouTube", &FavoriteHeartFixture::showYouTube, "dQw4w9WgXcQ", "youtube",
                       {QStringLiteral("Band"), QStringLiteral("Song"), true}},
        FavouritesCase{"LocalFiles", &FavoriteHeartFixture::showLocalFile, "localfile:abc/song.mp3", "local_files",
                       {QStringLiteral("Band"), QStringLiteral("Song"), true}},
        FavouritesCase{"SpotifyWithoutTheLibrary", &FavoriteHeartFixture::showSpotify,
                       "spotify:track:T000000000000000000007", "spotify",
                       {QStringLiteral("Band"), QStringLiteral("Song"), true}}),
    [](const ::testing::TestParamInfo<FavouritesCase>& info) { return std::string(info.param.name); });

// A page that names no video yet: the item of the YouTube list in play
// names the song, and the heart follows the list to its next item.
TEST_F(FavoriteHeartFixture, AYouTubePageWithoutAVideoIsNamedByTheListItemInPlay)
{
    youtubeTab.openTab(QStringLiteral("https://www.youtube.com/"), true);
    build(PlaybackSource::youtube);
    advance(100ms);
    // Proves the premise: with no video id in the page's address, only the list item can name the
    // song.
    ASSERT_EQ(Normalizer::extractVideoID(service->displayState().url), std::nullopt);
    Playlist list;
    list.id = QStringLiteral("PL");
    list.items = {song(QStringLiteral("t1"), kVideo), song(QStringLiteral("t2"), QStringLiteral("aaaaaaaaaaa"))};
    youtubeLists.activatePlaylist(list, list.items[0], 0);
    settle();

    heart->toggle();
    settle();
    ASSERT_EQ(favorites->count(), 1);
    EXPECT_EQ(favorites->items()[0].videoID, kVideo);
    EXPECT_TRUE(heart->isFavorite());

    // The favourite for the first item stays stored. The heart must empty because the second item
    // has another video id, not because anything was removed.
    youtubeLists.activatePlaylist(list, list.items[1], 1);
    settle();
    EXPECT_FALSE(heart->isFavorite()) << "the heart stayed with the item before";
}

// The server keeps the star: the heart shows the click at once, and the
// server's own list agrees afterwards.
TEST_F(FavoriteHeartFixture, ASubsonicSongIsStarredOnTheServer)
{
    supysonic.start();
    // A skip or fatal failure inside start() returns only from start() itself, so the test has to
    // look for it and leave.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    supysonic.signIn();
    SubsonicStore::PlaybackDependencies deps;
    deps.player = std::make_unique<FakeAudioPlayer>();
    subsonicStore = std::make_unique<SubsonicStore>(manual, supysonic.serverSession(), std::move(deps));
    QCoro::waitFor(subsonicStore->connection().validateStoredConnection());
    const QList<Track> found = QCoro::waitFor(subsonicStore->library().searchLibrary(QStringLiteral("Song 1"), 5));
    ASSERT_FALSE(found.isEmpty());
    subsonicStore->player().playQueue({found.first()}, 0, QStringLiteral("Search"));
    // The snapshot copies title and artist from the track found, so the coordinator and the
    // store's queue speak of the same song.
    subsonic.snapshot = track(found.first().title, QStringLiteral("playing"), 1, 2);
    subsonic.snapshot.artist = found.first().artist;
    build(PlaybackSource::subsonic);
    advance(100ms);
    // Fetches the starred list again on each poll, so the flag the click set locally cannot
    // satisfy the check by itself.
    const auto starredOnServer = [&] {
        QCoro::waitFor(subsonicStore->library().refreshStarredSongs());
        return subsonicStore->library().isStarred(found.first().id);
    };

    ASSERT_TRUE(heart->enabled()) << heart->help().toStdString();
    ASSERT_FALSE(heart->isFavorite());
    heart->toggle();
    EXPECT_TRUE(heart->isFavorite()) << "the click shows before the server answers";
    EXPECT_TRUE(waitUntil(starredOnServer, 10000));
    settle();
    EXPECT_TRUE(heart->isFavorite());
    heart->toggle();
    EXPECT_FALSE(heart->isFavorite());
    EXPECT_TRUE(waitUntil([&] { return !starredOnServer(); }, 10000));
    EXPECT_EQ(loves, (std::vector<Love>{{QStringLiteral("Tester"), QStringLiteral("Song 1"), true},
                                        {QStringLiteral("Tester"), QStringLiteral("Song 1"), false}}));
    EXPECT_EQ(favorites->count(), 0);
}

// While the library is connected the heart is the Liked Songs' own: read
// from the server when it shows, flipped at once by a click, and the
// favourites are neither read nor written.
TEST_F(FavoriteHeartFixture, ASpotifySongWithTheLibraryIsInTheLikedSongs)
{
    webAPI.saved.insert(FakeSpotifyWebAPI::trackID(7));
    // Comes before showSpotify(), whose build() takes the library pointer once.
    connectSpotify();
    showSpotify();
    EXPECT_TRUE(heart->syncsToSpotify());
    ASSERT_TRUE(waitUntil([&] { return heart->isFavorite(); }, 10000)) << "the liked state was not asked for";
    EXPECT_EQ(heart->help(), QStringLiteral("Remove from your Spotify Liked Songs"));

    heart->toggle();
    // Checked with no settle() or wait after the click, so no answer from the server can have been
    // processed yet.
    EXPECT_FALSE(heart->isFavorite()) << "the click shows before the server answers";
    EXPECT_EQ(heart->help(), QStringLiteral("Add to your Spotify Liked Songs"));
    // The removal has to reach the server before the next click, or the two writes could overlap
    // and the final state would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !webAPI.saved.contains(FakeSpotifyWebAPI::trackID(7)); }, 10000));
    heart->toggle();
    ASSERT_TRUE(waitUntil([&] { return webAPI.saved.contains(FakeSpotifyWebAPI::trackID(7)); }, 10000));
    EXPECT_TRUE(heart->isFavorite());
    EXPECT_EQ(favorites->count(), 0);
    EXPECT_EQ(loves, (std::vector<Love>{{QStringLiteral("Band"), QStringLiteral("Song"), false},
                                        {QStringLiteral("Band"), QStringLiteral("Song"), true}}));

    // Signed out: the same song is the favourites' again, and not among them.
    library->disconnect();
    settle();
    EXPECT_FALSE(heart->syncsToSpotify());
    EXPECT_FALSE(heart->isFavorite());
}

// Every click bounces the heart and counts for the notch; the haptic only
// while haptics are on; a ghost like only when the click likes in the
// Halloween week, whose filled heart takes the ghost's style.
TEST_F(FavoriteHeartFixture, GhostLikesAndHapticsFollowTheClick)
{
    showSpotify();
    spooky = true;
    // The heart reads `spooky` through a callback and gets no signal when it changes, so it has to
    // be told to look again.
    heart->refresh();
    settings->setHapticsEnabled(false);
    heart->toggle();
    EXPECT_EQ(heart->ghostLikeTick(), 1);
    EXPECT_TRUE(heart->ghostStyle());
    EXPECT_EQ(haptics, 0);
    settings->setHapticsEnabled(true);
    heart->toggle();
    EXPECT_EQ(heart->ghostLikeTick(), 1) << "unliking is no ghost like";
    EXPECT_FALSE(heart->ghostStyle());
    EXPECT_EQ(haptics, 1);

    spooky = false;
    heart->refresh();
    heart->toggle();
    EXPECT_EQ(heart->ghostLikeTick(), 1);
    EXPECT_FALSE(heart->ghostStyle());
    // Three clicks: a like in the season, an unlike and a like outside it. All three count here,
    // while ghostLikeTick stays at 1 from the first.
    EXPECT_EQ(heart->tick(), 3);
    EXPECT_EQ(bridge.tick(), 3);
}

} // namespace
} // namespace larkspin::test
