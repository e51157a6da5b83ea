/*
 * Checks a queue that runs its jobs one after another on a single worker thread, and the ways to
 * give it work: async() with no answer, run() awaited by a coroutine, and runBlocking() waited for
 * on the spot. Jobs record the thread they ran on, and the tests compare it with the caller's.
 * What async jobs wrote is read only after waitForIdle() or the queue's destructor, which return
 * once the submitted jobs are done.
 */
#include "core/async/SerialQueue.h"

#include <QCoroTask>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <set>
#include <stdexcept>
#include <vector>

namespace larkspin {
namespace {

TEST(SerialQueue, RunsJobsInSubmissionOrderOnOneWorkerThread)
{
    SerialQueue queue(QStringLiteral("Larkspin.test"));
    std::vector<int> order;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        // The index is copied because the job may run after the loop has moved on.
        queue.async([&, i] {
            order.push_back(i); // only the worker touches these
            threads.insert(std::this_thread::get_id());
        });
    }
    // The vector and the set have no lock; reading them here is sound only because the worker is
    // done with them.
    queue.waitForIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// The threads of this process, as the kernel lists them.
int threadCount()
{
    // Linux only: each thread of the process is one directory there.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(SerialQueue, AQueueStartsItsThreadWithTheFirstJob)
{
    // Compared as a difference, since the process may already have threads of its own.
    const int before = threadCount();
    SerialQueue queue(QStringLiteral("Larkspin.test"));
    EXPECT_EQ(threadCount(), before) << "a queue nobody uses costs no thread";
    queue.waitForIdle(); // nothing to wait for
    queue.async([] {});
    queue.waitForIdle();
    EXPECT_EQ(threadCount(), before + 1);
}

TEST(SerialQueue, DestructionFinishesJobsAlreadySubmitted)
{
    // Declared outside the scope so that it outlives the queue, whose destructor still runs jobs
    // that write to it.
    std::atomic<int> done = 0;
    {
        SerialQueue queue(QStringLiteral("Larkspin.drain"));
        for (int i = 0; i < 50; ++i) {
            queue.async([&] { ++done; });
        }
    }
    EXPECT_EQ(done.load(), 50);
}

QCoro::Task<std::pair<int, bool>> computeOnQueue(SerialQueue& queue)
{
    const auto main = QThread::currentThread();
    bool ranOffMain = false;
    const int value = co_await queue.run([&] {
        ranOffMain = QThread::currentThread() != main;
        return 42;
    });
    // True only if the job ran off the calling thread and the code after co_await is back on it.
    co_return std::pair{value, ranOffMain && QThread::currentThread() == main};
}

TEST(SerialQueue, RunResumesOnTheMainThreadWithTheResult)
{
    SerialQueue queue(QStringLiteral("Larkspin.run"));
    // waitFor() keeps the event loop turning until the task ends, so the resumption can reach this
    // thread.
    const auto [value, resumedOnMain] = QCoro::waitFor(computeOnQueue(queue));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(resumedOnMain);
}

QCoro::Task<bool> voidJobThenThrow(SerialQueue& queue, int& sideEffect)
{
    co_await queue.run([&] { sideEffect = 7; });
    try {
        // Thrown on the worker and raised again at this co_await, where the handler below catches
        // it.
        co_await queue.run([]() -> int { throw std::runtime_error("disk full"); });
    } catch (const std::runtime_error&) {
        co_return true;
    }
    co_return false;
}

TEST(SerialQueue, VoidJobsAndExceptionsReachTheAwaiter)
{
    SerialQueue queue(QStringLiteral("Larkspin.err"));
    int sideEffect = 0;
    EXPECT_TRUE(QCoro::waitFor(voidJobThenThrow(queue, sideEffect)));
    EXPECT_EQ(sideEffect, 7);
}

TEST(SerialQueue, RunBlockingAnswersFromTheWorkerAndRunsInlineOnItsOwnWorker)
{
    SerialQueue queue(QStringLiteral("Larkspin.block"));
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_FALSE(queue.isCurrent());

    const auto [worker, onQueue] =
        queue.runBlocking([&] { return std::pair{std::this_thread::get_id(), queue.isCurrent()}; });
    EXPECT_NE(worker, caller);
    EXPECT_TRUE(onQueue);

    // From a job of the queue itself: a wait for the worker would never end.
    auto nested = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> answer = nested->get_future();
    // Runs on a detached thread so that the test can give up waiting for it. The promise is shared
    // because that thread may still hold it after this function has moved on.
    std::thread([&queue, nested] {
        nested->set_value(
            queue.runBlocking([&] { return queue.runBlocking([] { return std::this_thread::get_id(); }); }));
    }).detach();
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // The worker waits for itself and nothing can end it: stop here.
        ADD_FAILURE() << "a run from the queue's own worker waited for itself";
        // Leaves without destructors, since the queue's own would wait for the stuck worker.
        std::_Exit(1);
    }
    // The inner call ran on the same worker as the first one, that is, inline.
    EXPECT_EQ(answer.get(), worker);

    // Another queue's worker is not this queue's.
    SerialQueue other(QStringLiteral("Larkspin.other"));
    EXPECT_FALSE(other.runBlocking([&] { return queue.isCurrent(); }));
}

TEST(SerialQueue, RunBlockingHandsBackTheJobsException)
{
    SerialQueue queue(QStringLiteral("Larkspin.blockerr"));
    EXPECT_THROW(queue.runBlocking([]() -> int { throw std::runtime_error("no such app"); }), std::runtime_error);
    EXPECT_EQ(queue.runBlocking([] { return 3; }), 3) << "the queue goes on after a failed job";
}

} // namespace
} // namespace larkspin
