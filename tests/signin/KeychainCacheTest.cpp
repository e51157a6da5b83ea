/*
 * Checks a cache that fills itself once from a reader function handed to restore, which returns a
 * task. The tests cover a failed read, two restores queued together, a value remembered in
 * mid-read and a cache destroyed in mid-read. The last three hold the read on a promise, so
 * release.set_value has to come before the wait on a task, or that wait would not end.
 */
#include "signin/KeychainCache.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace larkspin {
namespace {

// A read that waits on the keychain queue until the test lets it answer, so
// that the test decides what happens while it is on its way.
struct HeldRead {
    std::promise<void> release;
    // Built from release, so it has to stay declared after it. A shared future lets several
    // readers wait on the one promise.
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    auto answering(Result<int> answer)
    {
        return [released = released, calls = calls, answer]() -> Result<int> {
            released.wait();
            ++*calls;
            return answer;
        };
    }
};

TEST(KeychainCache, AFailedReadIsNotRememberedAndTheNextRestoreAsksAgain)
{
    KeychainCache<int> cache;
    const Result<void> failed = QCoro::waitFor(cache.restore([] { return Result<int>(tl::unexpected(Error{"keychain_unavailable", "not yet"})); }));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, QStringLiteral("keychain_unavailable"));
    EXPECT_FALSE(cache.isRestored());

    EXPECT_TRUE(QCoro::waitFor(cache.restore([] { return Result<int>(5); })));
    EXPECT_TRUE(cache.isRestored());
    EXPECT_EQ(cache.value(), 5);
    EXPECT_TRUE(QCoro::waitFor(cache.restore([]() -> Result<int> {
        ADD_FAILURE() << "a restored cache reads nothing again";
        return 0;
    })));
}

TEST(KeychainCache, RestoresQueuedTogetherReadOnce)
{
    KeychainCache<int> cache;
    HeldRead read;
    QCoro::Task<Result<void>> first = cache.restore(read.answering(3));
    // The answer differs from the first one, so the cached 3 shows which reader ran.
    QCoro::Task<Result<void>> second = cache.restore(read.answering(4));
    read.release.set_value();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(read.calls->load(), 1);
    EXPECT_EQ(cache.value(), 3);
}

TEST(KeychainCache, AValueSetWhileTheReadIsOnItsWayIsKept)
{
    KeychainCache<int> cache;
    HeldRead read;
    QCoro::Task<Result<void>> restoring = cache.restore(read.answering(1));
    cache.remember(2);
    read.release.set_value();
    EXPECT_TRUE(QCoro::waitFor(std::move(restoring)));
    EXPECT_EQ(cache.value(), 2);
}

TEST(KeychainCache, AReadThatOutlivesItsOwnerTouchesNothingOfIt)
{
    HeldRead read;
    auto cache = std::make_unique<KeychainCache<int>>();
    QCoro::Task<Result<void>> restoring = cache->restore(read.answering(1));
    // The cache goes while its read is still blocked. The task must still end in success, and the
    // count of 1 shows that the read itself ran to its end.
    cache.reset();
    read.release.set_value();
    EXPECT_TRUE(QCoro::waitFor(std::move(restoring)));
    EXPECT_EQ(read.calls->load(), 1);
}

} // namespace
} // namespace larkspin
