/*
 * Puts a scripted in-app player beside the fake Music app and checks which of the two the driver
 * shows, and what it logs, sends and reads. A test fills the engine's fields, lets the manual
 * clock run in 10 ms steps, and then compares the shown state with the calls both fakes recorded.
 * The engine's snapshot calls serve as the poll counter, so waiting for a poll means waiting for
 * that count to rise. A changed field reaches the driver only at its next poll, and a new reading
 * shows a little later still, which is why short steps follow most waits.
 */
#include "tests/nowplaying/MusicDriverFixture.h"

namespace larkspin::music_driver_test {


// The in-app Apple Music player as the driver sees it: what it holds is a
// plain field, its commands act on that as a player would unless told not
// to, and every call is recorded.
class FakeInAppMusicEngine final : public InAppMusicEngine {
public:
    // Decides which player is the source. Stepping down clears it, and a test sets it again to
    // bring the same player back.
    bool active = true;
    // Compared with the manual clock, so it must come from that clock (milliseconds / 1000). The
    // driver's 1.5 s of grace runs from here.
    double activated = 0; // seconds since 1970
    // Empty stands for a player without an entry, which the driver answers with a deactivate.
    std::optional<MusicKitNowPlaying> holding;
    bool ended = false;
    // False: a play/pause leaves the player as it was.
    bool followsToggle = true;
    // Mutable because snapshot() is const and still has to record itself.
    mutable QStringList calls;

    bool isActive() const override { return active; }
    double activatedAt() const override { return activated; }
    QString currentTitle() const override { return active && holding ? holding->title : QString(); }
    // The argument is ignored: the test alone decides when the queue is over, and an inactive
    // player reports no ended queue.
    bool queueHasEnded(double) override { return active && ended; }
    // Answers even while the player is inactive. A driver that polled a player after it stepped
    // down would therefore get a full reading, and the tests could see it.
    std::optional<MusicKitNowPlaying> snapshot() const override
    {
        calls << u"snapshot"_qs;
        return holding;
    }
    // Has the same effect as yield(); only the recorded word differs, which lets a test tell an
    // ended player from one that made way for another source.
    void deactivate(const QString& reason) override
    {
        calls << u"deactivate "_qs + reason;
        active = false;
    }
    void yield(const QString& reason) override
    {
        calls << u"yield "_qs + reason;
        active = false;
    }
    QCoro::Task<> previous() override
    {
        calls << u"previous"_qs;
        co_return;
    }
    // A QCoro task runs at once up to its first suspension, so the call is recorded and the state
    // flipped before send() returns. Any state other than "playing" turns into "playing".
    QCoro::Task<> toggle() override
    {
        calls << u"toggle"_qs;
        if (followsToggle && holding) {
            holding->state = holding->state == u"playing"_qs ? u"paused"_qs : u"playing"_qs;
        }
        co_return;
    }
    QCoro::Task<> next() override
    {
        calls << u"next"_qs;
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls << u"play"_qs;
        co_return;
    }
    // Only recorded: the mode in `holding` stays as it was, so a later snapshot does not confirm
    // the change.
    void setRepeatMode(MusicRepeatMode mode) override { calls << u"repeat "_qs + toString(mode); }
    // A whole number is written without decimals, so 42.0 is recorded as "seek 42".
    void setPlaybackTime(double seconds) override { calls << u"seek %1"_qs.arg(seconds); }
};

// What the in-app player holds of a catalogue song.
MusicKitNowPlaying inApp(const QString& title, const QString& state, double position, double duration)
{
    // The key is the title in lower case without spaces: "In App" gives "music:amcat:inapp".
    // Titles that differ only in case or spaces share a key.
    MusicKitNowPlaying n;
    n.key = u"music:amcat:"_qs + title.toLower().remove(u' ');
    n.title = title;
    n.artist = u"Artist"_qs;
    n.album = u"Album"_qs;
    n.artURL = u"https://art.example/600x600.jpg"_qs;
    n.appleURL = u"music://music.apple.com/us/album/x/1?app=music"_qs;
    n.duration = duration;
    n.position = position;
    n.state = state;
    return n;
}

// Connects the engine in the constructor, before a test can call start(), with a player that
// became active at this very moment. A test that needs the first 1.5 s to be over moves
// `activated` back or lets time pass.
class MusicDriverWithEngine : public MusicDriverTest {
protected:
    MusicDriverWithEngine()
    {
        musicEngine = &engine;
        engine.activated = nowSeconds();
        // The Music app answers at once, so that the polls keep their beat.
        music.readTime = 0ms;
    }

    // The cast comes before the division, so the milliseconds survive as a fraction: 1500 ms gives
    // 1.5.
    double nowSeconds() const { return static_cast<double>(manual.nowMs()) / 1000.0; }
    // Clearing engine.calls sets this back to zero, so a count meant for comparison has to be
    // taken after a clear.
    int snapshots() const { return static_cast<int>(engine.calls.count(u"snapshot"_qs)); }
    // Counts the readings the driver took for new. Light updates of position or duration write no
    // such line, which makes the two kinds distinguishable.
    int nowPlayingLines() const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Line& line) {
            return line.message.startsWith(u"music engine=musickit now-playing "_qs);
        }));
    }
    // Steps until the next poll of the in-app player has run.
    bool untilNextPoll()
    {
        // Returns in the step in which the player was read, before a new reading has reached the
        // screen. It gives false when runUntil's 5 s pass without a poll.
        const int before = snapshots();
        return runUntil([&] { return snapshots() > before; });
    }

    FakeInAppMusicEngine engine;
};

TEST_F(MusicDriverWithEngine, WhileTheInAppPlayerIsActiveItIsTheSourceAndTheAppIsNotRead)
{
    // The fraction is cut, not rounded: 200.9 s is logged as duration=200. The Music app holds a
    // different song, so a reading taken from it would show.
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200.9);
    startPlaying(musicReading(u"Music App Song"_qs, u"playing"_qs, 10, 200, P));
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), 0);
    EXPECT_EQ(shown().track.toStdString(), "In App");
    EXPECT_EQ(shown().refreshURL.toStdString(), "music:amcat:inapp") << "the track key";
    EXPECT_EQ(shown().appleURL.toStdString(), "music://music.apple.com/us/album/x/1?app=music");
    EXPECT_EQ(shown().artURL.toStdString(), "https://art.example/600x600.jpg");
    EXPECT_TRUE(shown().url.isEmpty());
    EXPECT_FALSE(shown().metaLoading);
    EXPECT_FALSE(shown().pending);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit now-playing state=playing duration=200 hasArt=true"_qs));

    service->send(PlayerAction::next);
    service->seek(42);
    service->toggleRepeatMode();
    step(300ms);
    EXPECT_EQ(engine.calls.filter(u"next"_qs).size(), 1);
    EXPECT_TRUE(engine.calls.contains(u"seek 42"_qs));
    EXPECT_TRUE(engine.calls.contains(u"repeat all"_qs));
    // The skip went to the engine alone; a script here would mean that the Music app had been told
    // to skip as well.
    EXPECT_TRUE(music.scripts.isEmpty());
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit transport action=next"_qs));
}

TEST_F(MusicDriverWithEngine, ASongWithoutArtworkShowsAsLoadingUntilItsArtworkComes)
{
    // 61.99 s must be logged as 61; rounding would give 62.
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 61.99);
    engine.holding->artURL.clear();
    start(PlaybackSource::music);
    step(200ms);
    EXPECT_EQ(shown().track.toStdString(), "In App");
    EXPECT_TRUE(shown().metaLoading);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit now-playing state=playing duration=61 hasArt=false"_qs));

    engine.holding->artURL = u"https://art.example/600x600.jpg"_qs;
    ASSERT_TRUE(untilNextPoll());
    step(100ms);
    EXPECT_FALSE(shown().metaLoading);
    EXPECT_EQ(shown().artURL.toStdString(), "https://art.example/600x600.jpg");
    EXPECT_EQ(nowPlayingLines(), 2) << "the artwork makes it a new reading";
}

// The changes add up, as each is made to the same held song, and they are measured against the
// shown values. From 10, a position of 10.15 is too little and 10.2 is enough; from 200, a
// duration of 200.2 is too little and 200.3 is enough. A duration of 0 does not replace a known
// one until the new state brings a whole reading.
TEST_F(MusicDriverWithEngine, TheSameSongPublishesOnlyWhatMovedEnough)
{
    // Paused, so that the ticker leaves the shown position alone.
    engine.holding = inApp(u"In App"_qs, u"paused"_qs, 10, 200);
    start(PlaybackSource::music);
    step(200ms);
    ASSERT_EQ(shown().track.toStdString(), "In App");

    struct Case {
        const char* what;
        std::function<void(MusicKitNowPlaying&)> change;
        bool publishes;
        double position;
        double duration;
        const char* state;
    };
    const Case cases[] = {
        {"position 0.15 s on", [](MusicKitNowPlaying& n) { n.position = 10.15; }, false, 10, 200, "paused"},
        {"position 0.2 s on", [](MusicKitNowPlaying& n) { n.position = 10.2; }, true, 10.2, 200, "paused"},
        {"duration 0.2 s longer", [](MusicKitNowPlaying& n) { n.duration = 200.2; }, false, 10.2, 200, "paused"},
        {"duration 0.3 s longer", [](MusicKitNowPlaying& n) { n.duration = 200.3; }, true, 10.2, 200.3, "paused"},
        {"no duration", [](MusicKitNowPlaying& n) { n.duration = 0; }, false, 10.2, 200.3, "paused"},
        {"repeat on", [](MusicKitNowPlaying& n) { n.repeatMode = MusicRepeatMode::all; }, false, 10.2, 200.3,
         "paused"},
        // The state names the reading: a new one, shown whole.
        {"playing", [](MusicKitNowPlaying& n) { n.state = u"playing"_qs; }, true, 10.2, 0, "playing"},
    };
    for (const Case& c : cases) {
        const std::size_t before = published.size();
        // Copied before the poll, because shown() returns a reference to the service's own state.
        const qint64 updatedBefore = shown().updated;
        c.change(*engine.holding);
        ASSERT_TRUE(untilNextPoll()) << c.what;
        // Gives a delayed publication time to land, and gives a wrong one time to show up in the
        // cases that expect none.
        step(100ms);
        EXPECT_EQ(published.size() > before, c.publishes) << c.what;
        EXPECT_DOUBLE_EQ(shown().position, c.position) << c.what;
        EXPECT_DOUBLE_EQ(shown().duration, c.duration) << c.what;
        EXPECT_EQ(shown().state.toStdString(), c.state) << c.what;
        EXPECT_EQ(shown().updated > updatedBefore, c.publishes) << c.what;
    }
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all) << "shown though nothing else was published";
    // One line for the first reading and one for the change to "playing"; the six changes before
    // it are no new readings.
    EXPECT_EQ(nowPlayingLines(), 2);
}

TEST_F(MusicDriverWithEngine, ALightUpdateMovesTheReadingStillWaitingNotTheOneOnScreen)
{
    engine.holding = inApp(u"First"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    ASSERT_TRUE(untilNextPoll());
    // A skip whose settle poll comes 20 ms after the next regular poll, which
    // finds the new song and publishes it (shown 80 ms later).
    step(800ms);
    // Sent 800 ms after a poll: the next regular poll comes at 1000 ms, the settle poll at about
    // 800 + 220 = 1020 ms.
    service->send(PlayerAction::next);
    step(100ms);
    engine.holding = inApp(u"Second"_qs, u"playing"_qs, 0, 180);
    ASSERT_TRUE(untilNextPoll());
    // Half a second is past the 0.2 s that counts as movement, so the settle poll has an update to
    // make while "Second" still waits to be shown.
    engine.holding->position = 0.5;
    step(300ms);
    EXPECT_EQ(shown().track.toStdString(), "Second");
    EXPECT_DOUBLE_EQ(shown().duration, 180);
    step(2s);
    EXPECT_EQ(shown().track.toStdString(), "Second");
}

TEST_F(MusicDriverWithEngine, AnEndedQueueOrAnEmptyPlayerGivesTheSourceBackAndForgetsTheReading)
{
    // With the Music app off, the read that follows each hand-back brings no other song onto the
    // screen.
    music.running = false;
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    step(200ms);
    ASSERT_EQ(nowPlayingLines(), 1);

    struct Case {
        const char* reason;
        std::function<void(FakeInAppMusicEngine&)> end;
    };
    const Case cases[] = {
        {"musickit-queue-ended", [](FakeInAppMusicEngine& e) { e.ended = true; }},
        {"musickit-no-entry", [](FakeInAppMusicEngine& e) { e.holding.reset(); }},
    };
    // The reading from the start is the first, so the two cases must bring the count to 2 and 3.
    int readings = 1;
    for (const Case& c : cases) {
        const int reads = asked(u"fetchNowPlaying"_qs);
        c.end(engine);
        ASSERT_TRUE(runUntil([this] { return !engine.active; })) << c.reason;
        EXPECT_TRUE(engine.calls.contains(u"deactivate "_qs + QLatin1String(c.reason)));
        EXPECT_GT(asked(u"fetchNowPlaying"_qs), reads) << "the Music app is read again";

        // Back with the very same song, it is a new reading: the old one was
        // forgotten.
        engine.ended = false;
        engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
        // The queue, the song and this flag are all restored before time moves again; otherwise
        // the next poll would end the player once more.
        engine.active = true;
        ASSERT_TRUE(untilNextPoll());
        EXPECT_EQ(nowPlayingLines(), ++readings) << c.reason;
    }
}

TEST_F(MusicDriverWithEngine, TheMusicAppIsProbedAtMostEveryFourSecondsAndNotInTheFirstOneAndAHalf)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    // The Music app plays the same song: no probe makes the player yield.
    music.current = musicReading(u"In App"_qs, u"playing"_qs, 10, 200, P);
    const qint64 t0 = manual.nowMs();
    // Started a second after the first poll, so that a later poll falls
    // exactly 1.5 s after it.
    engine.activated = static_cast<double>(t0 + 1000) / 1000.0;

    struct Poll {
        qint64 at; // ms since the start
        bool probed;
    };
    std::vector<Poll> polls;
    start(PlaybackSource::music);
    ASSERT_GE(snapshots(), 1) << "the first poll, and the entry's";
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), 0);
    // 1300 steps of 10 ms make 13 s, room for the probes due at 2500 and 6500 ms.
    for (int i = 0; i < 1300; ++i) {
        // Both counts are taken before the same 10 ms step, so a read of the Music app is credited
        // to the poll that made it. This needs the read time of zero set in the fixture.
        const int before = snapshots();
        const int reads = asked(u"fetchNowPlaying"_qs);
        advance(10ms);
        if (snapshots() > before) {
            polls.push_back({manual.nowMs() - t0, asked(u"fetchNowPlaying"_qs) > reads});
        }
    }
    // The poll times as text for the failure messages, a star marking those that probed, such as
    // "2500* ".
    std::string seen;
    for (const Poll& p : polls) {
        seen += std::to_string(p.at) + (p.probed ? "* " : " ");
    }
    // Every poll probes exactly when both waits are over.
    std::optional<qint64> lastProbe;
    std::vector<qint64> probes;
    for (const Poll& p : polls) {
        const bool due = (!lastProbe || p.at - *lastProbe >= 4000) && p.at - 1000 >= 1500;
        EXPECT_EQ(p.probed, due) << "poll at " << p.at << " ms of " << seen;
        if (p.probed) {
            lastProbe = p.at;
            probes.push_back(p.at);
        }
    }
    // Both bounds were met to the millisecond, and count as over.
    ASSERT_GE(probes.size(), 2u) << seen;
    EXPECT_EQ(probes[0], 2500) << seen;
    EXPECT_EQ(probes[1] - probes[0], 4000) << seen;
    EXPECT_TRUE(engine.active);
}

TEST_F(MusicDriverWithEngine, TheMusicAppPlayingAnotherSongMakesThePlayerYield)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    // Ten seconds of age put the first 1.5 s behind, so the first poll may probe at once.
    engine.activated = nowSeconds() - 10;
    struct Case {
        const char* what;
        std::optional<MusicNowPlaying> app;
        bool yields;
    };
    // Titles are compared without outer spaces and without regard to case, so "  in app " is still
    // "In App". An empty title counts as another song.
    const Case cases[] = {
        {"same song, written otherwise", musicReading(u"  in app "_qs, u"playing"_qs, 10, 200, P), false},
        {"another song, paused", musicReading(u"Other"_qs, u"paused"_qs, 10, 200, P), false},
        {"not running", std::nullopt, false},
        {"another song, playing", musicReading(u"Other"_qs, u"playing"_qs, 10, 200, Q), true},
        {"a song without a title, playing", musicReading(QString(), u"playing"_qs, 10, 200, Q), true},
    };
    bool started = false;
    for (const Case& c : cases) {
        music.running = c.app.has_value();
        music.current = c.app;
        engine.active = true;
        engine.calls.clear();
        const int reads = asked(u"fetchNowPlaying"_qs);
        // Started once, and only after the first case's app is in place, because the first poll
        // already reads it.
        if (!started) {
            start(PlaybackSource::music);
            started = true;
        }
        // Probes are at least 4 s apart, so the wait may need that plus the gap to the next poll;
        // 6 s covers both.
        ASSERT_TRUE(runUntil([&] { return asked(u"fetchNowPlaying"_qs) > reads; }, 6s)) << c.what;
        EXPECT_EQ(engine.calls.contains(u"yield music-app-playing"_qs), c.yields) << c.what;
        EXPECT_EQ(engine.active, !c.yields) << c.what;
    }
}

TEST_F(MusicDriverWithEngine, AReadingOfAPlayerThatSteppedDownDuringTheProbeIsDropped)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 10, 200, Q);
    // Stretches the probe over 500 ms, leaving time to switch the player off between its start and
    // its answer.
    music.readTime = 500ms;
    start(PlaybackSource::music);
    ASSERT_TRUE(runUntil([this] { return asked(u"fetchNowPlaying"_qs) == 1; }));
    // Something else made it step down while the app was read.
    engine.active = false;
    // The fake would still hand this song out, so "Changed" on screen would mean that the driver
    // went on with an inactive player.
    engine.holding = inApp(u"Changed"_qs, u"playing"_qs, 5, 200);
    step(1500ms);
    EXPECT_FALSE(engine.calls.contains(u"yield music-app-playing"_qs));
    for (const PlayerState& state : published) {
        EXPECT_NE(state.track.toStdString(), "Changed");
    }
    EXPECT_EQ(shown().track.toStdString(), "Other") << "the Music app is the source again";
}

TEST_F(MusicDriverWithEngine, ACommandIsFollowedByAPollOnceThePlayerHasSettled)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    ASSERT_TRUE(untilNextPoll());

    // The player follows the pause: the settle poll shows it for real.
    int before = snapshots();
    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "paused") << "the prediction";
    EXPECT_TRUE(engine.calls.contains(u"toggle"_qs));
    // The settle poll falls between 210 and 230 ms after the command. Waiting for a regular poll
    // just before keeps the next one, a second later, out of this window.
    step(210ms);
    EXPECT_EQ(snapshots(), before);
    step(20ms);
    EXPECT_EQ(snapshots(), before + 1);
    step(100ms);
    EXPECT_EQ(shown().state.toStdString(), "paused");
    EXPECT_EQ(engine.holding->state.toStdString(), "paused");

    // The player does not follow the play: the settle poll shows it paused again.
    ASSERT_TRUE(untilNextPoll());
    engine.followsToggle = false;
    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "playing") << "the prediction";
    // About 220 ms until the settle poll and 80 ms until its reading shows make 300, with 30 ms to
    // spare.
    step(330ms);
    EXPECT_EQ(shown().state.toStdString(), "paused");

    // Neither a panel toggle nor an address does anything but log.
    ASSERT_TRUE(untilNextPoll());
    before = snapshots();
    engine.calls.clear();
    service->send(PlayerAction::panelToggle);
    step(300ms);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit transport action=panel_toggle"_qs));
    // Not even a snapshot was taken: this action has no settle poll.
    EXPECT_EQ(engine.calls.join(u' ').toStdString(), "");

    // A player that stepped down meanwhile is not polled.
    ASSERT_TRUE(untilNextPoll());
    before = snapshots();
    service->send(PlayerAction::next);
    EXPECT_TRUE(engine.calls.contains(u"next"_qs));
    engine.active = false;
    step(300ms);
    EXPECT_EQ(snapshots(), before);
}

TEST_F(MusicDriverWithEngine, TheMusicAppPlayingAnotherSongTakesOverAfterASecondAndAHalf)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    step(200ms);
    const QVariantMap info{{u"Player State"_qs, u"Playing"_qs}, {u"Name"_qs, u"Other"_qs}, {u"Artist"_qs, u"A"_qs}};
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, info);
    EXPECT_TRUE(engine.active) << "too soon after it started";
    // The first broadcast came at 200 ms, inside the grace; this brings the age to 1700 ms, past
    // the 1.5 s.
    step(1500ms);
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, info);
    EXPECT_TRUE(engine.calls.contains(u"yield music-app-player-info-playing"_qs));
    EXPECT_EQ(shown().track.toStdString(), "Other");
}

TEST_F(MusicDriverWithEngine, LeavingTheSourceMakesTheInAppPlayerYield)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // The reason names the switch, and the call is a yield rather than a deactivate, since the
    // player still has a song.
    switchTo(PlaybackSource::localFiles);
    EXPECT_TRUE(engine.calls.contains(u"yield source-switch"_qs));
}

} // namespace larkspin::music_driver_test
