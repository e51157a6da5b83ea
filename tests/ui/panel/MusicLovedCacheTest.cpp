#include "ui/panel/MusicLovedCache.h"

#include "tests/ui/panel/FakeMusicLovedFlags.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

class MusicLovedCacheTest : public ::testing::Test {
protected:
    void advance(Clock::Duration d)
    {
        clock.advance(d);
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    test::FakeMusicLovedFlags app{clock};
    MusicLovedCache cache{app};
    const QString slow = QStringLiteral("aaaaaaaaaaaaaaaa");
    const QString quick = QStringLiteral("bbbbbbbbbbbbbbbb");
};

TEST_F(MusicLovedCacheTest, AnAnswerForTheSongBeforeIsDropped)
{
    app.flags = {{slow, true}, {quick, false}};
    app.delays = {{slow, 2000ms}, {quick, 100ms}};

    cache.refresh(slow);
    advance(500ms);
    EXPECT_EQ(cache.loved(), std::nullopt) << "not known until the app answers";
    cache.refresh(quick);
    advance(100ms);
    EXPECT_EQ(cache.loved(), false);
    advance(2000ms);
    EXPECT_EQ(cache.loved(), false) << "the first song's late 'loved' landed on the second";

    // Leaving the Music app forgets the flag, and an answer on its way stays dropped.
    cache.refresh(slow);
    advance(100ms);
    cache.refresh(std::nullopt);
    advance(2000ms);
    EXPECT_EQ(cache.loved(), std::nullopt);

    // Back on the song: its own answer is taken.
    cache.refresh(slow);
    advance(2000ms);
    EXPECT_EQ(cache.loved(), true);
}

TEST_F(MusicLovedCacheTest, AClickShowsAtOnceAndOnlyItsOwnSongsRefusalForgets)
{
    app.delays = {{slow, 1000ms}, {quick, 100ms}};
    app.refusing = {slow};

    cache.write(slow, true);
    EXPECT_EQ(cache.loved(), true) << "the click shows before the app answers";
    advance(1000ms);
    EXPECT_EQ(cache.loved(), std::nullopt) << "a refused write is not shown as done";

    // The refusal of a write for the song before does not undo the next song's flag.
    app.flags[quick] = true;
    cache.write(slow, true);
    cache.refresh(quick);
    advance(100ms);
    EXPECT_EQ(cache.loved(), true);
    advance(1000ms);
    EXPECT_EQ(cache.loved(), true);

    // A read begun before the click does not put the old flag back.
    app.flags[slow] = false;
    app.refusing.clear();
    cache.refresh(slow);
    cache.write(slow, true);
    advance(1000ms);
    EXPECT_EQ(cache.loved(), true);

    // Without a persistent ID the click only forgets.
    cache.write(std::nullopt, true);
    EXPECT_EQ(cache.loved(), std::nullopt);
}

} // namespace
} // namespace larkspin
