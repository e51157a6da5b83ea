#include "tests/support/FakeMusicApp.h"

#include "core/async/ManualClock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

MusicNowPlaying track(const char* title, const char* id)
{
    MusicNowPlaying t;
    t.title = QString::fromLatin1(title);
    t.artist = QStringLiteral("Band");
    t.persistentID = QString::fromLatin1(id);
    t.state = QStringLiteral("playing");
    t.duration = 200;
    t.repeatMode = QStringLiteral("off");
    return t;
}

// The fake answers as the app's scripts say it does, so driver tests built
// on it see the same cases the real controller gives.
TEST(FakeMusicApp, AnswersAsTheAppsScriptsDo)
{
    test::FakeMusicApp app;
    app.running = false;
    EXPECT_EQ(QCoro::waitFor(app.togglePlayPause()), MusicToggleResult::notRunning) << "a toggle never launches";
    EXPECT_EQ(QCoro::waitFor(app.fetchNowPlayingAsync(2s)), std::nullopt);

    app.runAppleScriptAsync(MusicScripts::resume());
    EXPECT_TRUE(app.running) << "the resume text launches the app";
    EXPECT_EQ(QCoro::waitFor(app.togglePlayPause()), MusicToggleResult::noContext);

    app.current = track("One", "1111111111111111");
    app.upNext = {track("Two", "2222222222222222")};
    EXPECT_EQ(QCoro::waitFor(app.togglePlayPause()), MusicToggleResult::paused);
    EXPECT_EQ(QCoro::waitFor(app.togglePlayPause()), MusicToggleResult::playing);
    app.runAppleScriptAsync(MusicScripts::nextTrack());
    EXPECT_EQ(QCoro::waitFor(app.fetchNowPlayingAsync(2s))->title, u"Two");
    app.runAppleScriptAsync(MusicScripts::previousTrack());
    EXPECT_EQ(app.current->title, u"One");

    app.ignoresRepeatSet = true;
    EXPECT_EQ(QCoro::waitFor(app.setRepeatMode(MusicRepeatMode::one)), MusicRepeatMode::off);
    EXPECT_EQ(QCoro::waitFor(app.cycleRepeatMode()), MusicRepeatMode::all);
    EXPECT_EQ(QCoro::waitFor(app.fetchNowPlayingAsync(2s))->repeatMode, u"all");
    app.answersReads = false;
    EXPECT_EQ(QCoro::waitFor(app.fetchRepeatModeAsync(1200ms, MusicRepeatMode::one)), MusicRepeatMode::one);
}

// With a clock, a read takes its time and answers the app as it stood when
// it began; one the app does not answer ends empty at its limit.
TEST(FakeMusicApp, WithAClockReadsTakeTheirTime)
{
    ManualClock clock;
    test::FakeMusicApp app;
    app.clock = &clock;
    app.readTime = 40ms;
    app.current = track("One", "1111111111111111");
    std::optional<MusicNowPlaying> first;
    bool done = false;
    auto read = [&]() -> QCoro::Task<void> {
        first = co_await app.fetchNowPlayingAsync(2s);
        done = true;
    };
    QCoro::Task<void> pending = read();
    app.current = track("Two", "2222222222222222");
    clock.advance(39ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(done);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, u"One");

    app.answersReads = false;
    done = false;
    QCoro::Task<void> silent = read();
    clock.advance(1999ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    EXPECT_TRUE(done);
    EXPECT_FALSE(first);
}

} // namespace
} // namespace larkspin
