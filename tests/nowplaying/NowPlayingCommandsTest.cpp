/*
 * Sends player actions through the service and checks what the user sees at once, which command
 * reaches the selected source, and what later polls make of it. The fixture's fakes stand in for
 * the stores and the apps and record their calls, and its clock moves only when a test advances
 * it, so delays are checked to the millisecond. A typical test prepares the fakes, starts the
 * service on a source, lets the first reading land, sends an action, and then steps through the
 * polls that follow. The Spotify tests also cover the app not running, the artwork check and the
 * one-time hint.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

class NowPlayingCommands : public CoordinatorFixture {
protected:
    // Everything but the state is fixed, so readings made here differ only in playing or paused
    // and are not taken for a change of track.
    SpotifyAppNowPlaying spotifyReading(const QString& state)
    {
        SpotifyAppNowPlaying r;
        r.title = QStringLiteral("Tune");
        r.artist = QStringLiteral("Band");
        r.artworkURL = QStringLiteral("https://i.scdn.co/image/ab67616d");
        r.trackURI = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
        r.state = state;
        r.duration = 200;
        return r;
    }
};

TEST_F(NowPlayingCommands, StoreSourcesMarkPendingCallTheStoreAndPollTwice)
{
    struct Case {
        PlaybackSource source;
        PlayerAction action;
        QString expectedCall; // empty: no store command
    };
    // playURL and panelToggle have no matching store command. They still go through all the checks
    // below: the pending mark and both polls come whether or not the store was called.
    const Case cases[] = {
        {PlaybackSource::localFiles, PlayerAction::prev, QStringLiteral("previous")},
        {PlaybackSource::localFiles, PlayerAction::toggle, QStringLiteral("togglePlayPause")},
        {PlaybackSource::localFiles, PlayerAction::resume, QStringLiteral("resume")},
        {PlaybackSource::localFiles, PlayerAction::playURL, QString()},
        {PlaybackSource::subsonic, PlayerAction::next, QStringLiteral("next")},
        {PlaybackSource::subsonic, PlayerAction::resume, QStringLiteral("resume")},
        {PlaybackSource::subsonic, PlayerAction::panelToggle, QString()},
    };
    for (const Case& c : cases) {
        // Each row gets a new service and new settings, but the fake stores live on, so their
        // recorded calls must be cleared by hand.
        service.reset();
        settings.reset();
        localFiles.calls.clear();
        subsonic.calls.clear();
        localFiles.snapshot = subsonic.snapshot = track(QStringLiteral("Song"), QStringLiteral("paused"));
        start(c.source);
        // Longer than the 80 ms a reading waits before it lands, so the start-up reading is on
        // display before anything is counted.
        advance(100ms);
        // The reads of both stores are added up, so a read of the store that is not selected would
        // upset the count too.
        const int reads = localFiles.snapshotReads + subsonic.snapshotReads;
        // Cleared just before the action, so that the first entry afterwards is the state the
        // action itself caused.
        published.clear();

        service->send(c.action);
        ASSERT_FALSE(published.empty());
        EXPECT_TRUE(published.front().pending);
        const QStringList& calls = c.source == PlaybackSource::localFiles ? localFiles.calls : subsonic.calls;
        EXPECT_EQ(calls, c.expectedCall.isEmpty() ? QStringList() : QStringList{c.expectedCall})
            << toString(c.action).toStdString();
        settle();
        // The first follow-up poll needs no time to pass; the second has come 220 ms later.
        EXPECT_EQ(localFiles.snapshotReads + subsonic.snapshotReads, reads + 1);
        advance(220ms);
        EXPECT_EQ(localFiles.snapshotReads + subsonic.snapshotReads, reads + 2);
        // The store's snapshot replaces the pending mark.
        advance(80ms);
        // The 80 ms are the landing delay of the second poll's reading, after which the paused
        // snapshot is shown without the mark.
        EXPECT_FALSE(service->displayState().pending);
    }
}

TEST_F(NowPlayingCommands, DeadButtonLinesPerSource)
{
    struct Case {
        PlaybackSource source;
        PlayerAction action;
        bool backgroundLaunch;
        std::optional<StatusDisplay> expected;
    };
    // This local hides the fixture's member of the same name, which is why the fake app is reached
    // through this->music below.
    const StatusDisplay music {QStringLiteral("Nothing selected to play"),
        QStringLiteral("Pick a song, or play in Music"), std::nullopt, false};
    const StatusDisplay spotifyLine {QStringLiteral("Spotify isn't connected"),
        QStringLiteral("Open Spotify to use it here"), StatusDisplay::OpenAction::openSpotify, false};
    // The Music line appears for toggle but not for panelToggle. The Spotify line depends on the
    // background launch setting: with it on, the same press shows nothing.
    const Case cases[] = {
        {PlaybackSource::music, PlayerAction::toggle, false, music},
        {PlaybackSource::music, PlayerAction::panelToggle, false, std::nullopt},
        {PlaybackSource::spotify, PlayerAction::next, false, spotifyLine},
        {PlaybackSource::spotify, PlayerAction::next, true, std::nullopt},
        {PlaybackSource::youtube, PlayerAction::toggle, false, std::nullopt}, // status notConnected
        {PlaybackSource::localFiles, PlayerAction::toggle, false, std::nullopt},
    };
    // Before the bridge starts, YouTube's status is notConnected whatever
    // its polls would find.
    youtubeBridgeStarted = false;
    // No Music app runs: its play/pause answers nothing that replaces the line.
    this->music.running = false;
    for (const Case& c : cases) {
        service.reset();
        settings.reset();
        makeSettings(c.source);
        // Set before the start, so the service works with the row's value from its first moment.
        settings->setSpotifyBackgroundLaunchEnabled(c.backgroundLaunch);
        start(c.source);
        service->send(c.action);
        // Checked without advancing the clock: the line is there as soon as send returns.
        EXPECT_EQ(service->transientStatus(), c.expected) << toString(c.source).toStdString();
        if (c.expected) {
            // 5999 ms plus 1 ms places the end of the line at exactly six seconds.
            advance(5999ms);
            EXPECT_TRUE(service->transientStatus().has_value());
            advance(1ms);
            EXPECT_FALSE(service->transientStatus().has_value());
        }
    }
}

TEST_F(NowPlayingCommands, SpotifyNotRunningAsksForALaunchAndDropsTheCommand)
{
    makeSettings(PlaybackSource::spotify);
    // With background launch off the service may not start Spotify by itself, so the action can
    // only lead to a request for a launch.
    settings->setSpotifyBackgroundLaunchEnabled(false);
    start(PlaybackSource::spotify);
    service->send(PlayerAction::next);
    ASSERT_EQ(spotify.launchIntents.size(), 1u);
    // Skipping makes no sense without a running app, so next asks only to connect, whereas toggle
    // below asks to play.
    EXPECT_EQ(spotify.launchIntents[0].kind, SpotifyAppControl::LaunchIntent::Kind::connect);
    EXPECT_TRUE(logged(QStringLiteral("spotify action=next deferred/dropped — app not running"),
                       QStringLiteral("spotify-bridge")));
    // The action is not kept for later either: no command has been recorded for the app.
    EXPECT_TRUE(spotify.commands.isEmpty());

    service->send(PlayerAction::toggle);
    EXPECT_EQ(spotify.launchIntents.back().kind, SpotifyAppControl::LaunchIntent::Kind::play);
    // No URI goes along, as toggle names no particular track.
    EXPECT_FALSE(spotify.launchIntents.back().uri.has_value());
}

TEST_F(NowPlayingCommands, SpotifyTransportPerAction)
{
    spotify.running = true;
    // The reading must be in place before the start, since the first poll picks it up and the
    // assertion below needs "playing" on display.
    spotify.reading = spotifyReading(QStringLiteral("playing"));
    start(PlaybackSource::spotify);
    advance(100ms);
    ASSERT_EQ(service->displayState().state, QStringLiteral("playing"));

    bool queueTakes = true;
    // The handler captures queueTakes by reference, so changing the variable changes its answer
    // without installing another handler. True means the queue has dealt with the action and the
    // app gets no command.
    spotifyDriver->setQueueTransportHandler([&](PlayerAction) { return queueTakes; });
    service->send(PlayerAction::prev);
    EXPECT_TRUE(logged(QStringLiteral("spotify action=prev handled by queue"), QStringLiteral("spotify-bridge")));
    EXPECT_TRUE(spotify.commands.isEmpty());

    queueTakes = false;
    service->send(PlayerAction::next);
    // The whole list is compared, so the order counts too: the stored intent is cleared before the
    // track is skipped.
    EXPECT_EQ(spotify.commands, (QStringList{QStringLiteral("clearIntent:next"), QStringLiteral("next track")}));

    spotify.commands.clear();
    service->send(PlayerAction::resume);
    EXPECT_EQ(spotify.commands, QStringList{QStringLiteral("play")});
    // Resume records the wish to play instead of clearing it, and sends "play", which unlike
    // "playpause" cannot pause a track that already plays.
    EXPECT_EQ(spotify.intent, SpotifyAppControl::TransportIntent::playing);

}

TEST_F(NowPlayingCommands, SpotifyToggleShowsThePredictionThenWhatSpotifyReports)
{
    spotify.running = true;
    spotify.reading = spotifyReading(QStringLiteral("playing"));
    start(PlaybackSource::spotify);
    advance(100ms);
    // Taken before the action, so the counts below are polls caused by the toggle.
    const int reads = spotify.staleReads;
    // The app ignores the command: the polls put "playing" back.
    service->send(PlayerAction::toggle);
    // No time has passed, so this is the prediction and not a reading: playing turns into paused.
    EXPECT_EQ(service->displayState().state, QStringLiteral("paused"));
    EXPECT_EQ(spotify.commands, QStringList{QStringLiteral("playpause")});
    // 399 ms plus 1 ms places the first poll at exactly 400 ms after the toggle.
    advance(399ms);
    EXPECT_EQ(spotify.staleReads, reads);
    advance(1ms);
    EXPECT_EQ(spotify.staleReads, reads + 1);
    // The reading from that poll waits its 80 ms before it lands, and only then does the wrong
    // prediction disappear.
    advance(80ms);
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
    // 400 + 80 + 820 makes 1300 ms since the toggle, by which time the second poll has run.
    advance(820ms);
    EXPECT_EQ(spotify.staleReads, reads + 2);
}

TEST_F(NowPlayingCommands, SpotifyToggleFromIdleShowsPlaying)
{
    spotify.running = true;
    // The app runs but has no track to report, which gives the idle state the test starts from.
    start(PlaybackSource::spotify);
    advance(100ms);
    ASSERT_EQ(service->displayState().state, QStringLiteral("idle"));
    service->send(PlayerAction::toggle);
    // Idle counts as not playing, so the prediction is playing, the same as when something is
    // paused.
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
}

TEST_F(NowPlayingCommands, PlaySpotifyTrackChecksTheURIAndTheArtworkHost)
{
    // "cleared" says that artPath must hold the marker for removed artwork instead of being empty.
    struct Case {
        QString uri;
        QString artwork;
        bool plays;
        QString artURL;
        bool cleared;
    };
    const QString uri = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    // An album URI is refused outright. A bad artwork address does not stop the track: it plays
    // without the picture. Such an address is one without https, or one whose host merely begins
    // with i.scdn.co, so the host has to match as a whole.
    const Case cases[] = {
        {QStringLiteral("spotify:album:4uLU6hMCjMI75M1A2tKUQC"), QString(), false, QString(), false},
        {uri, QString(), true, QString(), true},
        {uri, QStringLiteral("http://i.scdn.co/image/x"), true, QString(), true},
        {uri, QStringLiteral("https://i.scdn.co.evil.net/image/x"), true, QString(), true},
        {uri, QStringLiteral("https://i.scdn.co/image/x"), true, QStringLiteral("https://i.scdn.co/image/x"), false},
    };
    spotify.running = true;
    start(PlaybackSource::spotify);
    // The service is not restarted between rows, so each begins with the display the previous one
    // left. The last row therefore also shows that accepted artwork removes the marker set before
    // it.
    for (const Case& c : cases) {
        spotify.commands.clear();
        spotifyDriver->playTrack(c.uri, QStringLiteral("Title"), QStringLiteral("Artist"), c.artwork);
        EXPECT_EQ(spotify.commands.size(), c.plays ? 1 : 0) << c.uri.toStdString();
        if (!c.plays) {
            // A refused URI changes nothing on display, so there is no new state to check.
            continue;
        }
        const PlayerState& shown = service->displayState();
        EXPECT_EQ(shown.track, QStringLiteral("Title"));
        EXPECT_EQ(shown.state, QStringLiteral("playing"));
        EXPECT_TRUE(shown.pending);
        EXPECT_EQ(shown.artURL, c.artURL) << c.artwork.toStdString();
        EXPECT_EQ(shown.artPath, c.cleared ? QString::fromLatin1(NowPlayingService::artworkClearMarker) : QString());
    }
}

TEST_F(NowPlayingCommands, PlaySpotifyTrackWhileTheAppIsDown)
{
    const QString uri = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    makeSettings(PlaybackSource::spotify);
    settings->setSpotifyBackgroundLaunchEnabled(false);
    start(PlaybackSource::spotify);
    spotifyDriver->playTrack(uri, QStringLiteral("Title"), QStringLiteral("Artist"), QString());
    // With background launch off the track is not shown ahead of time, because nothing ensures
    // that the app will come up to play it.
    EXPECT_NE(service->displayState().track, QStringLiteral("Title"));
    ASSERT_EQ(spotify.launchIntents.size(), 1u);
    // Unlike a plain toggle, the launch request carries the URI, so the chosen track is not lost.
    EXPECT_EQ(spotify.launchIntents[0].uri, uri);

    // With the setting on, the same call shows the track at once as pending, while the app, still
    // down, gets no command.
    settings->setSpotifyBackgroundLaunchEnabled(true);
    spotifyDriver->playTrack(uri, QStringLiteral("Title"), QStringLiteral("Artist"), QString());
    EXPECT_EQ(service->displayState().track, QStringLiteral("Title"));
    EXPECT_EQ(service->displayState().url, uri);
    EXPECT_TRUE(service->displayState().pending);
    EXPECT_TRUE(spotify.commands.isEmpty());
}

TEST_F(NowPlayingCommands, SpotifyTransportUnavailability)
{
    makeSettings(PlaybackSource::spotify);
    settings->setSpotifyBackgroundLaunchEnabled(false);
    start(PlaybackSource::spotify);
    EXPECT_TRUE(spotifyDriver->isTransportUnavailable());
    // An app that is starting up or a launch allowed in the background is enough to make transport
    // available. The flag is taken back before the setting changes, so each is tested by itself.
    spotify.startingUp = true;
    EXPECT_FALSE(spotifyDriver->isTransportUnavailable());
    spotify.startingUp = false;
    settings->setSpotifyBackgroundLaunchEnabled(true);
    EXPECT_FALSE(spotifyDriver->isTransportUnavailable());
}

TEST_F(NowPlayingCommands, SpotifyHintShowsOncePerAccountForEightSeconds)
{
    makeSettings(PlaybackSource::localFiles);
    // The app is already running at the start, so the missing hint can only come from the support
    // being switched off.
    settings->setSpotifyEnabled(false);
    spotify.running = true;
    start(PlaybackSource::localFiles);
    EXPECT_FALSE(spotifyDriver->hintMessage().has_value()); // support switched off

    settings->setSpotifyEnabled(true);
    // The fake does not announce changes by itself; this signal makes the driver look at the app
    // again now that support is on.
    emit spotify.stateChanged();
    settle();
    EXPECT_EQ(spotifyDriver->hintMessage(), QStringLiteral("Spotify is now in your sources"));
    // The flag is what remembers that the hint was shown, and it is already set while the hint is
    // still visible.
    EXPECT_TRUE(flags.flag);
    EXPECT_TRUE(logged(QStringLiteral("first spotify app detection; showing one-shot hint"),
                       QStringLiteral("spotify-bridge")));
    // 7999 ms plus 1 ms places the end of the hint at exactly eight seconds.
    advance(7999ms);
    EXPECT_TRUE(spotifyDriver->hintMessage().has_value());
    advance(1ms);
    EXPECT_FALSE(spotifyDriver->hintMessage().has_value());

    // A later launch: the flag is set, so never again.
    service.reset();
    // Only the service is new here. The settings still have Spotify on and the app still runs, so
    // the flag alone holds the hint back.
    start(PlaybackSource::localFiles);
    emit spotify.stateChanged();
    settle();
    EXPECT_FALSE(spotifyDriver->hintMessage().has_value());
}

} // namespace
} // namespace larkspin::test
