#include "tests/nowplaying/YouTubeChromiumWorld.h"

#include <gtest/gtest.h>

using namespace larkspin;
using test::waitUntil;

TEST(YouTubeOnChromium, TheTransportControlsAndAnAddressPlayInTheTabAndTheDisplayFollows)
{
    test::YouTubeChromiumWorld world;
    const auto started = world.start();
    if (started.outcome == test::YouTubeChromiumWorld::Outcome::skipped) {
        GTEST_SKIP() << started.why.toStdString();
    }
    ASSERT_EQ(started.outcome, test::YouTubeChromiumWorld::Outcome::ready) << started.why.toStdString();
    const auto shows = [&](const char* video, const char* state) {
        return waitUntil([&] { return world.shows(QLatin1String(video), QLatin1String(state)); }, 15000);
    };
    // What the page itself says when asked.
    const auto tabPlays = [&](bool playing) {
        world.controller->queryState();
        return waitUntil([&] { return world.bridge->lastState() && world.bridge->lastState()->playing == playing; },
                         5000);
    };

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
    ASSERT_TRUE(shows("bcdefghijkl", "playing")) << world.describe().toStdString();

    world.service->play(QStringLiteral("https://www.youtube.com/watch?v=defghijklmn"));
    ASSERT_TRUE(shows("defghijklmn", "playing")) << world.describe().toStdString();
    EXPECT_EQ(world.bridge->lastState()->videoID, QStringLiteral("defghijklmn"));
}
