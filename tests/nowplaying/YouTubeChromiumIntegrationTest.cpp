/*
 * Runs the service against a YouTube page in a real browser and compares both ends, what the
 * service displays and what the tab reports about itself. One test sends commands and follows them
 * into the tab; the other lets the tab's reports, an ad among them, drive the display. Commands
 * and answers cross to another process, so results are awaited with a time limit instead of being
 * read straight away. Each step starts from the video and state that the one before it left, so
 * the steps cannot be reordered freely.
 */
#include "tests/nowplaying/YouTubeChromiumWorld.h"

#include <gtest/gtest.h>

using namespace larkspin;
using test::waitUntil;

namespace {

// The coordinator and its YouTube driver over a real Chromium tab, started
// for each test (skipped where Chromium cannot run).
class YouTubeOnChromium : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto started = world.start();
        // GTEST_SKIP() leaves SetUp() and the test body does not run, so the assertion after it
        // tells only a ready browser from a real failure to start.
        if (started.outcome == test::YouTubeChromiumWorld::Outcome::skipped) {
            GTEST_SKIP() << started.why.toStdString();
        }
        ASSERT_EQ(started.outcome, test::YouTubeChromiumWorld::Outcome::ready) << started.why.toStdString();
    }

    test::YouTubeChromiumWorld world;
};

} // namespace

TEST_F(YouTubeOnChromium, TheTransportControlsAndAnAddressPlayInTheTabAndTheDisplayFollows)
{
    const auto shows = [&](const char* video, const char* state) {
        return waitUntil([&] { return world.shows(QLatin1String(video), QLatin1String(state)); }, 15000);
    };
    // What the page itself says when asked.
    const auto tabPlays = [&](bool playing) {
        // This only sends the question. The answer comes later, so the wait keeps looking at
        // lastState(), which can be empty until a first report is in.
        world.controller->queryState();
        return waitUntil([&] { return world.bridge->lastState() && world.bridge->lastState()->playing == playing; },
                         5000);
    };

    // The tab starts out with this video not playing, so the first toggle starts it and the second
    // one pauses it.
    world.service->send(PlayerAction::toggle);
    ASSERT_TRUE(shows("abcdefghijk", "playing")) << world.describe().toStdString();
    EXPECT_TRUE(tabPlays(true));

    // Presses a person's pace apart: past the toggle's lock (0.34 s on the
    // system clock here).
    waitUntil([] { return false; }, 400);
    world.service->send(PlayerAction::toggle);
    ASSERT_TRUE(shows("abcdefghijk", "paused")) << world.describe().toStdString();
    EXPECT_TRUE(tabPlays(false)) << world.describe().toStdString();

    waitUntil([] { return false; }, 400);
    world.service->send(PlayerAction::next);
    // The skip was sent while the video was paused, yet the next one is expected to be playing.
    ASSERT_TRUE(shows("bcdefghijkl", "playing")) << world.describe().toStdString();

    world.service->play(QStringLiteral("https://www.youtube.com/watch?v=defghijklmn"));
    ASSERT_TRUE(shows("defghijklmn", "playing")) << world.describe().toStdString();
    EXPECT_EQ(world.bridge->lastState()->videoID, QStringLiteral("defghijklmn"));

    waitUntil([] { return false; }, 700);
    world.service->send(PlayerAction::prev);
    // Going back leads to cdefghijklm, not to bcdefghijkl, which was showing before the address
    // was opened: prev does not retrace what was played.
    ASSERT_TRUE(shows("cdefghijklm", "playing")) << world.describe().toStdString();

    // A seek lands in the tab, and the tab's answer moves the display.
    world.service->seek(120);
    // Half a second of slack below the target of 120, and no upper limit, because the video keeps
    // running while the test waits.
    ASSERT_TRUE(waitUntil([&] { return world.service->displayState().position >= 119.5; }, 10000))
        << world.describe().toStdString();
    world.controller->queryState();
    EXPECT_TRUE(waitUntil([&] { return world.bridge->lastState()->currentTime >= 119.5; }, 5000));

    // Leaving YouTube while it plays pauses the tab itself.
    world.settings->setPlaybackSource(PlaybackSource::localFiles);
    // The display no longer follows YouTube after the switch of source, so the tab itself is
    // asked.
    EXPECT_TRUE(tabPlays(false)) << world.describe().toStdString();
}

TEST_F(YouTubeOnChromium, TheTabsReportsOfPlayPauseSeekAnotherVideoAndAnAdDriveTheDisplay)
{
    const auto shows = [&](const char* video, const char* state) {
        return waitUntil([&] { return world.shows(QLatin1String(video), QLatin1String(state)); }, 15000);
    };
    const PlayerState& shown = world.service->displayState();
    // Title and cover are on display before any command is sent; the cover's address is made from
    // the video's id.
    EXPECT_EQ(shown.track, QStringLiteral("Road test abcdefghijk"));
    EXPECT_EQ(shown.artURL, QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/hqdefault.jpg"));

    world.service->send(PlayerAction::toggle);
    ASSERT_TRUE(shows("abcdefghijk", "playing")) << world.describe().toStdString();
    // The tab's own clock runs: its reports carry the position on.
    const double before = shown.position;
    waitUntil([] { return false; }, 1200);
    world.controller->queryState();
    // After 1.2 s of waiting, an advance of more than 0.5 s is enough, which leaves room for a
    // slow start or a late report.
    EXPECT_TRUE(waitUntil([&] { return world.service->displayState().position > before + 0.5; }, 5000));

    world.service->seek(60);
    ASSERT_TRUE(waitUntil([&] { return world.service->displayState().position >= 59.5; }, 10000));

    waitUntil([] { return false; }, 400);
    world.service->send(PlayerAction::toggle);
    ASSERT_TRUE(shows("abcdefghijk", "paused")) << world.describe().toStdString();

    waitUntil([] { return false; }, 400);
    world.service->send(PlayerAction::next);
    ASSERT_TRUE(shows("bcdefghijkl", "playing")) << world.describe().toStdString();
    // The video and its state can show up before its title does, so the title gets a wait of its
    // own.
    EXPECT_TRUE(waitUntil([&] { return world.service->displayState().track == QStringLiteral("Road test bcdefghijkl"); },
                          5000));
    EXPECT_EQ(world.service->displayState().artURL, QStringLiteral("https://i.ytimg.com/vi/bcdefghijkl/hqdefault.jpg"));

    // The ad: the song on display stays, the ad's Skip is counted down and
    // offered, and the ad's video follows it.
    bool sawAd = false;
    bool sawCountdown = false;
    bool sawSkip = false;
    QStringList heldTitles;
    // The ad's stages pass while the test is waiting for something else, so they are noted on each
    // signal. The flags are only ever raised, as a later stage must not wipe out an earlier one.
    const auto watchAd = [&] {
        if (world.driver->isAdPlaying()) {
            sawAd = true;
            sawCountdown |= world.driver->adSkip() == YouTubeAdSkip::countdown;
            sawSkip |= world.driver->adSkip() == YouTubeAdSkip::available;
            heldTitles << world.service->displayState().track;
        }
    };
    QObject::connect(world.service.get(), &NowPlayingService::statusInputsChanged, watchAd);
    QObject::connect(world.service.get(), &NowPlayingService::displayStateChanged, watchAd);
    waitUntil([] { return false; }, 700);
    world.service->play(QStringLiteral("https://www.youtube.com/watch?v=") + QLatin1String(test::ChromiumRoad::kAdVideo));
    ASSERT_TRUE(shows(test::ChromiumRoad::kAdVideo, "playing")) << world.describe().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !world.driver->isAdPlaying(); }, 5000));
    EXPECT_TRUE(sawAd);
    EXPECT_TRUE(sawCountdown);
    EXPECT_TRUE(sawSkip);
    // The loading text can be recorded during the ad as well, but it is no song. Without it and
    // the repeats, exactly one title must be left, that of the video before the ad.
    heldTitles.removeAll(QStringLiteral("Loading..."));
    heldTitles.removeDuplicates();
    EXPECT_EQ(heldTitles, QStringList{QStringLiteral("Road test bcdefghijkl")}) << "the song held under the ad";
    // Once the ad is over, the title held under it has to give way to that of the requested video.
    EXPECT_TRUE(waitUntil(
        [&] {
            return world.service->displayState().track
                == QStringLiteral("Road test ") + QLatin1String(test::ChromiumRoad::kAdVideo);
        },
        5000));
}
