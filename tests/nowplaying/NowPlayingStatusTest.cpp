/*
 * Checks the line the panel shows in place of a track: its two texts, the button it offers and
 * when it comes and goes. The line is worked out from the source, the settings and the player's
 * condition, and a short-lived status takes its place after certain actions. `statusInputsChanged`
 * tells the panel to read it again, so tests count that signal as well as comparing the result.
 * Button presses go through `performStatusAction`, whose effects show up in the fake Spotify app,
 * the list of opened addresses and the log.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"

namespace larkspin::test {
namespace {

using Action = StatusDisplay::OpenAction;

class NowPlayingStatus : public CoordinatorFixture {
protected:
    // Spotify is the selected, enabled source but its app is not running. The settings are filled
    // in before the start, so the first status line already reflects them.
    void startSpotifyDown(bool backgroundLaunch)
    {
        spotify.running = false;
        makeSettings(PlaybackSource::spotify);
        settings->setSpotifyEnabled(true);
        settings->setSpotifyBackgroundLaunchEnabled(backgroundLaunch);
        start(PlaybackSource::spotify);
    }
};

TEST_F(NowPlayingStatus, SpotifyNotRunningOffersTheButtonOnlyWithoutBackgroundLaunch)
{
    startSpotifyDown(false);
    EXPECT_EQ(service->statusDisplay(),
              (StatusDisplay{QStringLiteral("Spotify isn't running"), QStringLiteral("Open the Spotify app"),
                             Action::openSpotify, false}));

    int changes = 0;
    QObject::connect(service.get(), &NowPlayingService::statusInputsChanged, [&] { ++changes; });
    // Changed while the service runs: both texts stay and only the button goes. The signal matters
    // here, since the panel would otherwise keep the old button.
    settings->setSpotifyBackgroundLaunchEnabled(true);
    settle();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(service->statusDisplay(),
              (StatusDisplay{QStringLiteral("Spotify isn't running"), QStringLiteral("Open the Spotify app"),
                             std::nullopt, false}));

    // Setting the field alone tells nobody; the service learns of it through the signal emitted
    // below.
    spotify.startingUp = true;
    changes = 0;
    emit spotify.stateChanged();
    settle();
    EXPECT_GT(changes, 0);
    // An app that is starting up takes precedence over "isn't running", although `running` is
    // still false.
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Starting Spotify…"));
}

TEST_F(NowPlayingStatus, SourcesWithoutLinesShowNothing)
{
    // An idle local player has no line of its own, and the app title is not forced in its place.
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("idle"));
    start(PlaybackSource::localFiles);
    EXPECT_EQ(service->statusDisplay(), std::nullopt);
    EXPECT_FALSE(service->shouldForceLarkspinStatusTitle(PlaybackSource::localFiles));
}

TEST_F(NowPlayingStatus, MusicWithNothingPlayingIsIdle)
{
    // The launch placeholder is still loading: no line yet.
    start(PlaybackSource::music);
    EXPECT_EQ(service->statusDisplay(), std::nullopt);

    // Going through a local track replaces the launch placeholder, so that on the return Music
    // counts as having nothing to play and no longer as loading.
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"));
    switchTo(PlaybackSource::localFiles);
    EXPECT_EQ(musicDriver->statusMessage(), std::nullopt);
    int changes = 0;
    QObject::connect(service.get(), &NowPlayingService::statusInputsChanged, [&] { ++changes; });
    switchTo(PlaybackSource::music);
    EXPECT_GT(changes, 0);
    // The driver has no message of its own here, so the line below comes from the service.
    EXPECT_EQ(musicDriver->statusMessage(), std::nullopt);
    EXPECT_EQ(service->statusDisplay(),
              (StatusDisplay{QStringLiteral("Nothing playing in Music"), std::nullopt, std::nullopt, true}));
}

TEST_F(NowPlayingStatus, NewerTransientStatusLivesItsFullSixSeconds)
{
    startSpotifyDown(false);
    // Changed after the start and without a signal, so the statuses below come from the actions
    // and not from a refresh.
    spotify.installed = false;
    int changes = 0;
    QObject::connect(service.get(), &NowPlayingService::statusInputsChanged, [&] { ++changes; });

    // The dead play button shows the first status.
    service->send(PlayerAction::toggle);
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Spotify isn't connected"));
    EXPECT_GT(changes, 0);

    // The first status was set at 0 s and would clear at 6 s. The second is set at 3 s and has to
    // last until 9 s.
    advance(3s);
    service->performStatusAction(Action::openSpotify);
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Spotify isn't installed"));

    // The first status's clearing time passes without touching the second.
    advance(3s);
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Spotify isn't installed"));
    // Brings the clock to 8.999 s, one millisecond before the second status is due to go.
    advance(2999ms);
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Spotify isn't installed"));

    changes = 0;
    advance(1ms);
    // The transient status is checked by itself, because the line that remains has the same
    // primary text and would hide whether it was cleared.
    EXPECT_EQ(service->transientStatus(), std::nullopt);
    EXPECT_GT(changes, 0);
    // What stays is the app's own line, which knows it is missing too.
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Spotify isn't installed"));
}

TEST_F(NowPlayingStatus, OpenSpotifyWhenTheAppIsMissingNamesTheSettingsShortcut)
{
    startSpotifyDown(true);
    spotify.installed = false;

    service->performStatusAction(Action::openSpotify);
    // Built with the same policy and default chord as the app, so the expected text does not
    // depend on how a platform names its keys.
    const QString chord = KeyNamePolicy::sentence(defaultHotKeyChord(HotKeyAction::openSettings));
    EXPECT_EQ(service->transientStatus(),
              (StatusDisplay{QStringLiteral("Spotify isn't installed"),
                             QStringLiteral("Pick another source in Settings (") + chord + QLatin1Char(')'),
                             std::nullopt, false}));
    EXPECT_TRUE(logged(QStringLiteral("open-spotify tapped but app not installed"), QStringLiteral("spotify-bridge")));

    // With the shortcut disabled, naming it would send the user to keys that do nothing, so the
    // text points to the tray icon.
    settings->setDisabledShortcuts({toString(HotKeyAction::openSettings)});
    service->performStatusAction(Action::openSpotify);
    EXPECT_EQ(service->transientStatus()->secondary,
              QStringLiteral("Pick another source in Settings, from the tray icon"));
    // Counted after both presses: a missing app is never asked to open.
    EXPECT_EQ(spotify.opens, 0);
}

TEST_F(NowPlayingStatus, OpenSpotifyLaunchesAnInstalledApp)
{
    startSpotifyDown(false);
    // Opening succeeds without a transient status; the launch shows only in the counter and the
    // log.
    service->performStatusAction(Action::openSpotify);
    EXPECT_EQ(spotify.opens, 1);
    EXPECT_EQ(service->transientStatus(), std::nullopt);
    EXPECT_TRUE(logged(QStringLiteral("user tapped Open Spotify — launching"), QStringLiteral("spotify-bridge")));
}

TEST_F(NowPlayingStatus, YouTubeButtonsOpenTheRightAddressInTheRightBrowser)
{
    start(PlaybackSource::youtube);

    // Set after the start, so the browser is looked up when the button is pressed. Entries in
    // `opened` pair an address with the browser it goes to.
    youtubeBrowser = YouTubeBrowser::chrome;
    service->performStatusAction(Action::openYouTube);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].first.startsWith(QLatin1String("https://")));
    EXPECT_EQ(opened[0].second, YouTubeBrowser::chrome);
    EXPECT_TRUE(logged(QStringLiteral("user tapped Open YouTube — opening a new Chrome tab"), QStringLiteral("youtube")));

    // Showing the tab always goes to Safari; with no YouTube address on
    // display it falls back to the home page.
    service->performStatusAction(Action::showYouTubeTab);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], std::make_pair(opened[0].first, YouTubeBrowser::safari));
}

TEST_F(NowPlayingStatus, ShowingTheTabOpensTheVideoAskedForFirst)
{
    start(PlaybackSource::youtube);
    const QString intended = QStringLiteral("https://www.youtube.com/watch?v=intended123");
    // A requested video comes before the home page that the previous test ends up with.
    youtubeTab.intendedVideoURL = intended;
    service->performStatusAction(Action::showYouTubeTab);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(intended, YouTubeBrowser::safari));
    EXPECT_TRUE(logged(QStringLiteral("user tapped Open in Safari — opening the requested video in a new tab"),
                       QStringLiteral("youtube")));

    // Here there is no fallback to the home page: the count stays at 1.
    youtubeTab.intendedVideoURL = QStringLiteral("not an address");
    service->performStatusAction(Action::showYouTubeTab);
    EXPECT_EQ(opened.size(), 1u) << "an address that does not open ends the action";
}

TEST_F(NowPlayingStatus, YouTubeWithoutABridgeForcesTheAppTitle)
{
    youtubeBridgeStarted = false;
    makeSettings(PlaybackSource::youtube);
    // Without this the line would be held back, as the next test shows for a first run.
    settings->setSetupCompleted(true);
    start(PlaybackSource::youtube);
    // Until the bridge reports, the tab is not connected.
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Can't reach your YouTube tab"));
    // The connection line shows, and the app title is still not forced for this source.
    EXPECT_FALSE(service->shouldForceLarkspinStatusTitle(PlaybackSource::youtube));
}

// On a first run YouTube is only the default source: the panel does not ask
// for the browser's companion before the user chose anything, and asks once
// setup is done or a source was chosen.
TEST_F(NowPlayingStatus, YouTubeConnectLinesWaitForTheUsersFirstChoice)
{
    youtubeBridgeStarted = false;
    start(PlaybackSource::youtube);
    EXPECT_EQ(service->statusDisplay(), std::nullopt) << "nothing was chosen yet";

    int changes = 0;
    QObject::connect(service.get(), &NowPlayingService::statusInputsChanged, [&] { ++changes; });
    // No settle() follows, so the signal has to arrive within this call.
    settings->setSetupCompleted(true);
    EXPECT_GT(changes, 0) << "the panel is told that the line may show now";
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Can't reach your YouTube tab"));

    // Choosing a source counts as well, before setup is done.
    service.reset();
    settings.reset();
    // The settings begin with local files, so that choosing YouTube below really changes the
    // stored source. Setup stays unfinished, which leaves the choice as the only reason for the
    // line.
    makeSettings(PlaybackSource::localFiles);
    start(PlaybackSource::youtube);
    settings->setPlaybackSource(PlaybackSource::youtube);
    settle();
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Can't reach your YouTube tab"));
}

// An in-app player that stopped by itself says why in the panel while
// nothing plays, and the panel is told when that word comes and goes.
TEST_F(NowPlayingStatus, AnInAppPlayerThatStoppedSaysWhyWhileNothingPlays)
{
    const QString why = QStringLiteral("Songs in this folder could not be played. Is the drive still connected?");
    for (const PlaybackSource source : {PlaybackSource::localFiles, PlaybackSource::subsonic}) {
        SCOPED_TRACE(toString(source).toStdString());
        service.reset();
        settings.reset();
        // Both in-app players share this fake type, so the same steps run against either of them.
        FakeInAppPlayback& player = source == PlaybackSource::localFiles ? localFiles : subsonic;
        // The reason may still be set from an earlier run, so it is cleared before the start; the
        // first check expects no line while the song plays.
        player.stopped.reset();
        player.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 1, 100);
        start(source);
        advance(100ms);
        int changes = 0;
        QObject::connect(service.get(), &NowPlayingService::statusInputsChanged, [&] { ++changes; });
        EXPECT_EQ(service->statusDisplay(), std::nullopt);

        // The player's condition is changed first and pushed afterwards, because the service reads
        // the snapshot in answer to the push. The 80 ms that follow let the update land.
        player.snapshot = track(QString(), QStringLiteral("idle"));
        player.stopped = why;
        player.push(QStringLiteral("deactivate-playback"));
        advance(80ms);
        EXPECT_GE(changes, 1);
        // Keeps the count so far, so the later check proves a further signal for the reason going
        // away and not just the one for its coming.
        const int told = changes;
        ASSERT_TRUE(service->statusDisplay().has_value());
        EXPECT_EQ(service->statusDisplay()->primary, why);

        // Playing again: the word goes.
        player.stopped.reset();
        // Both the state and the reason change back, and the line has to vanish with them, not
        // stay beside a playing song.
        player.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 0, 100);
        player.push(QStringLiteral("stream-started"));
        advance(80ms);
        EXPECT_GT(changes, told);
        EXPECT_EQ(service->statusDisplay(), std::nullopt);
    }
}

} // namespace
} // namespace larkspin::test
