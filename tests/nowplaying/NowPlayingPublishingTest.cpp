/*
 * Shows local-file states through the service and checks what goes out: whole states, position
 * ticks and writes to the system information. A state is put on display first, then the fixture's
 * manual clock is advanced, so ticks fall at exact quarter seconds and the expected positions are
 * plain sums. The records compared are `published` for whole states, `systemInfo.writes` for the
 * system information and `positionChanged` for ticks. They keep growing through a test, so a test
 * clears them or notes their size before the step it measures.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QImage>

namespace larkspin::test {
namespace {

class NowPlayingPublishing : public CoordinatorFixture {
protected:
    // Local files selected, showing `state` once its publish has landed.
    void showLocal(const PlayerState& state)
    {
        // A fatal assertion leaves only the function it stands in, so a failure here ends the
        // helper while the calling test runs on. The helper has to return void for ASSERT_EQ to
        // compile.
        showLocalFiles(state);
        ASSERT_EQ(service->displayState().track, state.track);
    }
};

TEST_F(NowPlayingPublishing, TickerAdvancesWhilePlayingAndStopsOtherwise)
{
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    advance(1000ms);
    EXPECT_NEAR(service->displayState().position, 11.0, 0.001);

    // The pause carries position 11, where the ticks had arrived. The count is taken after this
    // state has landed, so only something sent during the paused second could raise it.
    showLocal(track(QStringLiteral("Song"), QStringLiteral("paused"), 11, 200));
    const std::size_t count = published.size();
    advance(1000ms);
    EXPECT_EQ(published.size(), count);
    EXPECT_DOUBLE_EQ(service->displayState().position, 11.0);
}

TEST_F(NowPlayingPublishing, TickerMovesOnlyThePositionAndTheSystemInformation)
{
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    // Collects the tick signal on its own, apart from whole states. It is connected after the
    // first state has landed, and `published` is emptied then too, so what follows belongs to the
    // ticks.
    std::vector<double> ticks;
    QObject::connect(service.get(), &NowPlayingService::positionChanged,
                     [&ticks](double seconds) { ticks.push_back(seconds); });
    published.clear();
    const std::size_t infoWrites = systemInfo.writes.size();

    advance(1000ms);
    EXPECT_TRUE(published.empty()) << "the whole state is not published again for a tick";
    // One second holds four ticks of 250 ms: 10.25, 10.5, 10.75 and 11.0. Each also writes the
    // system information once, which gives the `infoWrites + 4` below.
    ASSERT_EQ(ticks.size(), 4u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i], 10.25 + 0.25 * static_cast<double>(i), 0.001) << i;
    }
    EXPECT_DOUBLE_EQ(service->displayState().position, ticks.back());
    EXPECT_EQ(service->displayState().updated, manual.nowMs());
    EXPECT_EQ(service->displayState().track, QStringLiteral("Song"));
    ASSERT_EQ(systemInfo.writes.size(), infoWrites + 4);
    EXPECT_NEAR(systemInfo.writes.back().elapsed, 11.0, 0.001);

    // A seek changes the state: published whole, and the ticks go on from it.
    service->seek(50);
    settle();
    ASSERT_FALSE(published.empty());
    EXPECT_DOUBLE_EQ(published.back().position, 50);
    // Emptied so that the first entry is the first tick after the seek, 50 + 0.25. A tick still
    // counting from the old position would give about 11.25.
    ticks.clear();
    advance(250ms);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_NEAR(ticks[0], 50.25, 0.001);
}

TEST_F(NowPlayingPublishing, TheClockAndTheSystemInformationMoveAtThePlayersSpeed)
{
    struct Case {
        double rate;
        double after1s;
    };
    // Expected values are 10 plus one second times the rate: 1.5 gives 11.5 and 0.5 gives 10.5.
    const Case cases[] = {{1.0, 11.0}, {1.5, 11.5}, {0.5, 10.5}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // The counter gives each case a title of its own, so a case starts as a new track and not
        // as a continuation of the one before.
        PlayerState playing = track(QStringLiteral("Song %1").arg(++n), QStringLiteral("playing"), 10, 200);
        playing.rate = c.rate;
        showLocal(playing);
        advance(1000ms);
        EXPECT_NEAR(service->displayState().position, c.after1s, 0.001);
        ASSERT_FALSE(systemInfo.writes.empty());
        EXPECT_NEAR(systemInfo.writes.back().elapsed, c.after1s, 0.001);
        // While playing, both fields carry the player's rate. They part on a pause, where `rate`
        // drops to 0 and `speed` keeps its value.
        EXPECT_DOUBLE_EQ(systemInfo.writes.back().rate, c.rate);
        EXPECT_DOUBLE_EQ(systemInfo.writes.back().speed, c.rate);

        // Paused it stands still, and still tells its speed.
        PlayerState paused = playing;
        paused.state = QStringLiteral("paused");
        paused.position = c.after1s;
        showLocal(paused);
        EXPECT_DOUBLE_EQ(systemInfo.writes.back().rate, 0.0);
        EXPECT_DOUBLE_EQ(systemInfo.writes.back().speed, c.rate);
    }
}

TEST_F(NowPlayingPublishing, TickerNeedsATimeAndIsUncappedWithoutDuration)
{
    struct Case {
        double position;
        double duration;
        double after1s;
    };
    // Either a position above 0 or a known duration is enough for the clock to run. With position
    // 0 and duration 0.5 it reaches 0.5 after two ticks and stays there for the rest of the
    // second.
    const Case cases[] = {
        {0, 0, 0},      // nothing to count from: no ticker
        {0.5, 0, 1.5},  // no duration: grows without a cap
        {0, 0.5, 0.5},  // capped at the duration
    };
    int n = 0;
    for (const Case& c : cases) {
        showLocal(track(QStringLiteral("Song %1").arg(++n), QStringLiteral("playing"), c.position, c.duration));
        advance(1000ms);
        EXPECT_NEAR(service->displayState().position, c.after1s, 0.001) << c.position << "/" << c.duration;
    }
}

TEST_F(NowPlayingPublishing, TickerIgnoresAGapAfterTheMachineSlept)
{
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    advance(250ms);
    const double before = service->displayState().position;
    // Moves the clock in one jump, whereas advance() delivers the ticks along the way. The late
    // tick must add nothing, neither the 5 seconds nor a usual step.
    manual.setNow(manual.now() + 5s);
    settle(); // the overdue tick sees a 5 s gap
    EXPECT_DOUBLE_EQ(service->displayState().position, before);
    // The gap also resets what the next tick measures from: it adds 0.25, not 5.25.
    advance(250ms);
    EXPECT_NEAR(service->displayState().position, before + 0.25, 0.001);
}

TEST_F(NowPlayingPublishing, RepeatLoopRecoveryIsThrottledAndThePositionCapped)
{
    // Only 0.02 s are left, so the first tick would pass the end at 200.23 and has to be capped at
    // 200.
    localFiles.snapshot = track(QStringLiteral("Loop"), QStringLiteral("playing"), 199.98, 200);
    start(PlaybackSource::localFiles);
    service->setRepeatMode(RepeatModeState::one);
    advance(80ms);
    // Read after the start has settled, so that the polls of starting up are not taken for
    // recovery polls.
    const int reads = localFiles.snapshotReads;

    advance(250ms); // at the end: recovery poll
    EXPECT_EQ(localFiles.snapshotReads, reads + 1);
    EXPECT_DOUBLE_EQ(service->displayState().position, 200.0);
    // Three more ticks find the position at the end, 0.25, 0.5 and 0.75 s after the recovery, and
    // none of them may read the snapshot again.
    advance(750ms); // 0.75 s since: no second recovery
    EXPECT_EQ(localFiles.snapshotReads, reads + 1);
    advance(250ms); // 1.0 s since: again
    EXPECT_EQ(localFiles.snapshotReads, reads + 2);
    EXPECT_DOUBLE_EQ(service->displayState().position, 200.0);
}

TEST_F(NowPlayingPublishing, ANewTrackWithoutArtworkClearsTheCoverAtOnce)
{
    PlayerState first = track(QStringLiteral("First"), QStringLiteral("paused"));
    first.artPath = QStringLiteral("/covers/first.jpg");
    showLocal(first);
    EXPECT_EQ(service->displayState().artPath, QStringLiteral("/covers/first.jpg"));

    // The same title with another album still counts as the same track: its lost cover leaves an
    // empty path. The clear marker appears below, where the title changes.
    PlayerState sameNoArt = first;
    sameNoArt.artPath.clear();
    sameNoArt.album = QStringLiteral("changed");
    showLocal(sameNoArt);
    EXPECT_EQ(service->displayState().artPath, QString());

    showLocal(track(QStringLiteral("Second"), QStringLiteral("paused")));
    EXPECT_EQ(service->displayState().artPath, QString::fromLatin1(NowPlayingService::artworkClearMarker));
}

TEST_F(NowPlayingPublishing, SystemInformationFollowsEachPublishAndAddsArtworkOnceLoaded)
{
    // A real image on disk, because the artwork is loaded from this path. QImage::save picks the
    // format from the file's suffix.
    const QString cover = dir.filePath(QStringLiteral("cover.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(cover));

    PlayerState paused = track(QStringLiteral("Song"), QStringLiteral("paused"), 42.5, 180);
    paused.album = QStringLiteral("Album");
    paused.artPath = cover;
    showLocal(paused);
    // Gives the artwork load time to finish. The state is written first without an image and then
    // again with it, which is why the last two writes are compared.
    settle();
    ASSERT_GE(systemInfo.writes.size(), 2u);
    // Both references point into the list of writes, which grows with the next state shown, so
    // they are used only before that.
    const SystemNowPlaying::Info& first = systemInfo.writes[systemInfo.writes.size() - 2];
    const SystemNowPlaying::Info& second = systemInfo.writes.back();
    EXPECT_EQ(first.title, QStringLiteral("Song"));
    EXPECT_EQ(first.album, QStringLiteral("Album"));
    EXPECT_DOUBLE_EQ(first.elapsed, 42.5);
    EXPECT_DOUBLE_EQ(first.duration, 180);
    EXPECT_DOUBLE_EQ(first.rate, 0.0);
    EXPECT_FALSE(first.artwork.has_value());
    ASSERT_TRUE(second.artwork.has_value());
    EXPECT_EQ(second.artwork->size(), QSize(8, 8));

    // The same artwork again: written with the image at once, no new load.
    PlayerState capital = paused;
    // The capital letter makes this differ from "playing", so the track does not count as playing
    // and its rate is written as 0.
    capital.state = QStringLiteral("Playing");
    const std::size_t before = systemInfo.writes.size();
    showLocal(capital);
    settle();
    ASSERT_EQ(systemInfo.writes.size(), before + 1);
    EXPECT_TRUE(systemInfo.writes.back().artwork.has_value());
    EXPECT_DOUBLE_EQ(systemInfo.writes.back().rate, 0.0); // exact comparison
}

} // namespace
} // namespace larkspin::test
