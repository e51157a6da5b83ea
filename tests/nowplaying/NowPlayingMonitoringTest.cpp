/*
 * Follows local files state from a store push to the display on a simulated clock. A test sets the
 * fake player's snapshot, starts the coordinator, moves the clock and then looks at what came out:
 * published states, system info writes, log lines or timer wake-ups. Lists are cleared or
 * baselines taken once the coordinator runs, so that start-up does not count towards the result.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

class NowPlayingMonitoring : public CoordinatorFixture {};

TEST_F(NowPlayingMonitoring, CoalescesABurstIntoOnePublishOfTheNewest)
{
    localFiles.snapshot = track(QStringLiteral("Start"), QStringLiteral("paused"));
    start(PlaybackSource::localFiles);
    advance(100ms);
    published.clear();
    const std::size_t infoWrites = systemInfo.writes.size();

    // The pushes fall at 0, 20 and 40 ms, and the display is due 80 ms after the first. If each
    // push restarted the wait, nothing would show before 120 ms, and a steady stream of pushes
    // could hold the display back without end.
    const char* titles[] = {"One", "Two", "Three"};
    for (const char* title : titles) {
        localFiles.snapshot = track(QString::fromLatin1(title), QStringLiteral("paused"));
        pushLocalFiles();
        manual.advance(20ms);
    }
    // 60 ms after the first: nothing yet.
    EXPECT_TRUE(published.empty());
    manual.advance(19ms);
    EXPECT_TRUE(published.empty());
    manual.advance(1ms);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].track, QStringLiteral("Three"));
    EXPECT_EQ(systemInfo.writes.size(), infoWrites + 1);
    advance(1000ms);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(NowPlayingMonitoring, DropsAStateScheduledForASourceTheUserLeft)
{
    localFiles.snapshot = track(QStringLiteral("Local"), QStringLiteral("playing"), 10, 200);
    localFiles.playing = true;
    subsonic.snapshot = track(QStringLiteral("Remote"), QStringLiteral("paused"));
    start(PlaybackSource::localFiles);
    advance(100ms);

    localFiles.snapshot = track(QStringLiteral("Late local"), QStringLiteral("playing"), 11, 200);
    pushLocalFiles();              // scheduled, waiting for its 80 ms
    // The clock has not moved since the push, so its wait is still open when the source changes.
    // The list is cleared after the switch to judge only what comes later.
    switchTo(PlaybackSource::subsonic);
    published.clear();
    advance(5000ms);
    for (const PlayerState& state : published) {
        EXPECT_NE(state.track, QStringLiteral("Late local"));
        EXPECT_NE(state.track, QStringLiteral("Local"));
    }
    EXPECT_EQ(service->displayState().track, QStringLiteral("Remote"));
}

TEST_F(NowPlayingMonitoring, PollLinesAreThrottledToOneEveryTwoSeconds)
{
    start(PlaybackSource::localFiles);
    auto pollLines = [this] {
        int n = 0;
        for (const Line& line : lines) {
            // The colon keeps the "localfiles push update" lines out of the count.
            n += line.message.startsWith(QStringLiteral("localfiles: ")) ? 1 : 0;
        }
        return n;
    };
    advance(2100ms);
    const int before = pollLines();
    localFiles.snapshot = track(QStringLiteral("A"), QStringLiteral("paused"));
    pushLocalFiles();
    EXPECT_EQ(pollLines(), before + 1);
    // Counted from the line for A, B comes at 1900 ms and gets no line, while C comes at 2100 ms
    // and does.
    advance(1900ms);
    localFiles.snapshot = track(QStringLiteral("B"), QStringLiteral("paused"));
    pushLocalFiles();
    EXPECT_EQ(pollLines(), before + 1);
    advance(200ms);
    localFiles.snapshot = track(QStringLiteral("C"), QStringLiteral("paused"));
    pushLocalFiles();
    EXPECT_EQ(pollLines(), before + 2);
}

TEST_F(NowPlayingMonitoring, IdleLocalFilesWakeOnlyAtTheTableInterval)
{
    struct Case {
        const char* state;
        int maxWakesPerMinute;
    };
    // "idle": 12 s, so 5 polls a minute; "paused": 4.5 s, so 13 or 14.
    for (const Case& c : {Case{"idle", 5}, Case{"paused", 14}}) {
        service.reset();
        published.clear();
        localFiles.snapshot = track(QStringLiteral("Song"), QString::fromLatin1(c.state));
        start(PlaybackSource::localFiles);
        advance(20s); // past start-up
        const int before = clock.fired;
        advance(60s);
        const int wakes = clock.fired - before;
        EXPECT_LE(wakes, c.maxWakesPerMinute) << c.state;
        // The lower bound shows that polling goes on: 4 or 5 wake-ups pass for idle, 13 or 14 for
        // paused.
        EXPECT_GE(wakes, c.maxWakesPerMinute - 1) << c.state;
        std::printf("[ perf ] local files %s: %d timer wake-ups per simulated minute\n", c.state, wakes);
    }
}

} // namespace
} // namespace larkspin::test
