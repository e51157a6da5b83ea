/*
 * Checks what a seek does for the different players: the target is clamped, shown at once as one
 * published state and sent to the player as a command. Seeks that cannot be carried out leave
 * neither a published state nor a command. The start helpers bring up one source, let it settle
 * and then empty the records, so the tests count only what the seek itself causes. The last test
 * covers repeat requests on sources that have no repeat mode.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

class NowPlayingSeek : public CoordinatorFixture {
protected:
    // Can be called repeatedly within one test. The old service goes first and its settings after
    // it, then a new service starts with a track at 10 s. The records are emptied at the end,
    // since starting publishes states and writes the system information too.
    void startSubsonicWith(double duration)
    {
        service.reset();
        settings.reset();
        subsonic.calls.clear();
        subsonic.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, duration);
        start(PlaybackSource::subsonic);
        advance(100ms);
        published.clear();
        systemInfo.writes.clear();
    }

    // With `running` false there is no reading at all, as from an app that is not open. The
    // settings are made and Spotify enabled before the start, so the service finds the source
    // switched on.
    void startSpotify(bool running, double duration)
    {
        spotify.running = running;
        SpotifyAppNowPlaying reading;
        reading.title = QStringLiteral("Tune");
        reading.artist = QStringLiteral("Band");
        reading.trackURI = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
        reading.state = QStringLiteral("playing");
        reading.position = 20;
        reading.duration = duration;
        spotify.reading = running ? std::optional(reading) : std::nullopt;
        makeSettings(PlaybackSource::spotify);
        settings->setSpotifyEnabled(true);
        start(PlaybackSource::spotify);
        advance(100ms);
        published.clear();
        spotify.commands.clear();
    }

    // Either kind of read counts as a poll, so a test need not know which one the service chose.
    int spotifyReads() const { return spotify.staleReads + spotify.fullReads; }
};

TEST_F(NowPlayingSeek, TargetIsClampedToTheTrack)
{
    struct Case {
        double duration;
        double seconds;
        double expected;
    };
    const Case cases[] = {
        {200, 250, 200}, // past the end of a known track
        {200, -5, 0},
        {200, 61.25, 61.25},
        {0, 250, 250}, // no known duration: only kept from going below 0
        {0, -1, 0},
    };
    for (const Case& c : cases) {
        startSubsonicWith(c.duration);
        // Moves the clock on from the start, so that the `updated` check shows the seek's own
        // time. The ticks of this second leave records, which is why these are emptied again.
        advance(1s);
        published.clear();
        systemInfo.writes.clear();
        subsonic.calls.clear();
        service->seek(c.seconds);

        // There is no settle() in between: the new position is published within the call to
        // seek().
        ASSERT_EQ(published.size(), 1u) << c.seconds;
        EXPECT_DOUBLE_EQ(published.front().position, c.expected);
        EXPECT_EQ(published.front().updated, manual.nowMs());
        // The player gets the clamped target, not the requested one: 250 on a 200 s track is sent
        // as "seek:200" and -5 as "seek:0".
        EXPECT_EQ(subsonic.calls, QStringList{QStringLiteral("seek:%1").arg(c.expected)});
        ASSERT_FALSE(systemInfo.writes.empty());
        EXPECT_DOUBLE_EQ(systemInfo.writes.back().elapsed, c.expected);
    }
}

TEST_F(NowPlayingSeek, LocalFilesShowThePositionAndTellTheStore)
{
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("paused"), 3, 180);
    start(PlaybackSource::localFiles);
    advance(100ms);
    published.clear();

    // A paused track can be sought as well; the position moves without the ticker running.
    service->seek(42);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_DOUBLE_EQ(service->displayState().position, 42);
    EXPECT_EQ(localFiles.calls.back(), QStringLiteral("seek:42"));
}

TEST_F(NowPlayingSeek, NonNumbersAreDropped)
{
    startSubsonicWith(200);
    // NaN compares false with every number, so clamping alone would not catch it. Infinity would
    // clamp to 200, yet it is dropped as well and does not jump to the end.
    service->seek(std::numeric_limits<double>::quiet_NaN());
    service->seek(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(subsonic.calls.isEmpty());
}

TEST_F(NowPlayingSeek, SpotifyNeedsTheAppAndADuration)
{
    // One condition is missing at a time: first the app is not running although a duration was
    // given, then it runs but its track has length 0. Unlike the Subsonic case above, an unknown
    // length refuses the seek.
    startSpotify(false, 200);
    service->seek(30);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(spotify.commands.isEmpty());

    service.reset();
    settings.reset();
    startSpotify(true, 0);
    service->seek(30);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(spotify.commands.isEmpty());
}

TEST_F(NowPlayingSeek, SpotifySeekIsPolledAfter450ms)
{
    startSpotify(true, 200);
    // Keep the monitoring loop's own polls out of the count.
    const int reads = spotifyReads();

    service->seek(90);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_DOUBLE_EQ(published.front().position, 90);
    EXPECT_EQ(spotify.commands, QStringList{QStringLiteral("seek:90")});

    // Stops one millisecond before the poll is due. The count taken here has to rise in the last
    // millisecond, which pins the delay to 450 ms.
    manual.advance(449ms);
    const int before = spotifyReads();
    manual.advance(1ms);
    settle();
    EXPECT_GT(spotifyReads(), before);
    EXPECT_GE(before, reads);
}

TEST_F(NowPlayingSeek, RepeatDoesNothingForSourcesWithoutOne)
{
    // Each source gets a fresh service, so no repeat mode or connection carries over from the one
    // before.
    for (PlaybackSource source : {PlaybackSource::subsonic, PlaybackSource::spotify, PlaybackSource::localFiles}) {
        service.reset();
        settings.reset();
        start(source);
        published.clear();
        lines.clear();
        int changes = 0;
        QObject::connect(service.get(), &NowPlayingService::repeatModeChanged, [&] { ++changes; });

        // Both ways of asking are tried, and the mode stays off without a signal, a published
        // state or a log line.
        service->toggleRepeatMode();
        service->setRepeatModeToggling(RepeatModeState::one);
        settle();
        EXPECT_EQ(service->repeatMode(), RepeatModeState::off) << toString(source).toStdString();
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(published.empty());
        EXPECT_TRUE(lines.empty());
    }
}

} // namespace
} // namespace larkspin::test
