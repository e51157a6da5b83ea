#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"

#include "core/async/ManualClock.h"
#include "tests/support/TempAppFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

// A sanitizer brings its own allocator, which the interposition below would
// fight; the count is only taken in ordinary builds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKSPIN_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifndef LARKSPIN_SANITIZER_ALLOCATOR
// Counts the heap allocations of the thread that set `counting` (the
// engine's ticks run on it; another thread's, such as the log writer's,
// are not the tick's cost) while it is set. Both
// operator new and Qt's containers end in malloc, so interposing the C
// allocator sees them all; the real work stays with the C library.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {
// Initial-exec thread storage of the executable: reading it allocates nothing.
thread_local bool counting = false;
std::atomic<long> allocations{0};
void noteAllocation()
{
    if (counting) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}
#else
namespace {
thread_local bool counting = false;
std::atomic<long> allocations{0};
} // namespace
#endif

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

class FourLines final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        const auto line = [](double t) { return LyricLine{QString::number(t), t, QStringLiteral("x"), {}, {}}; };
        co_return LyricsResult{QStringLiteral("t"), {}, {}, LyricsProvider::lrclib,
                               {line(10), line(20), line(30), line(40)}, true, std::nullopt};
    }
};

long allocationsDuring(const std::function<void()>& work)
{
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}

class LyricsTickerAllocation : public larkspin::test::TempAppFolders {};

} // namespace

TEST_F(LyricsTickerAllocation, ATickAllocatesNothingBeyondTheClocksOwnTimer)
{
#ifdef LARKSPIN_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "allocations are counted in builds without a sanitizer";
#endif
    constexpr int kTicks = 40; // 8 s of the panel's 0.2 s beat inside one line
    ManualClock clock;
    FourLines provider;
    LyricsEngine engine(provider, clock);
    LyricsTrackContext context;
    context.title = QStringLiteral("Song");
    context.videoID = QStringLiteral("v");
    context.isPlaying = true;
    engine.addConsumer(LyricsConsumer::panel, context, 10.5, false);
    engine.followPlayback(context, true, 10.5, false);
    clock.advance(250ms);
    ASSERT_EQ(engine.state().status, LyricsStatus::success);
    engine.updatePlaybackTime(10.75, false, true);
    ASSERT_EQ(engine.state().activeLineIndex, 0);
    ASSERT_TRUE(engine.isTickerRunning());

    const long engineTicks = allocationsDuring([&] {
        for (int i = 0; i < kTicks; ++i) {
            clock.advance(200ms);
        }
    });
    EXPECT_EQ(engine.state().activeLineIndex, 0);
    EXPECT_TRUE(engine.isTickerRunning());

    // The same number of bare sleeps on the same clock: what a timer costs.
    ManualClock bareClock;
    std::stop_source stop;
    auto sleeper = [&](std::stop_token token) -> QCoro::Task<> {
        while (!token.stop_requested()) {
            co_await bareClock.sleep(200ms, token);
        }
    }(stop.get_token());
    const long bareTicks = allocationsDuring([&] {
        for (int i = 0; i < kTicks; ++i) {
            bareClock.advance(200ms);
        }
    });
    stop.request_stop();

    EXPECT_GT(bareTicks, 0) << "the counter must see the clock's timers";
    EXPECT_LE(engineTicks, bareTicks) << "engine " << engineTicks << " vs bare " << bareTicks << " over " << kTicks
                                      << " ticks";
}
