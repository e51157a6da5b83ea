#include "platform/AppleScriptRunner.h"

#include "core/async/SerialQueue.h"
#include "platform/MusicPermissions.h"
#include "platform/standin/StandinAppleScriptRunner.h"
#include "tests/support/FakeAppleScriptRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace larkspin {
namespace {

using test::FakeAppleScriptRunner;
using Answer = FakeAppleScriptRunner::Answer;

// The text is searched for "with timeout of" at any depth, and if found it is returned untouched,
// even when the requested limit is larger or smaller. Otherwise one line is added before and one
// after, so "play" becomes three lines; an empty text still gets its own empty line.
TEST(AppleScriptRunner, BoundedWrapsOnlyATextWithoutItsOwnBound)
{
    struct Case {
        const char* source;
        int seconds;
        const char* expected;
    } cases[] = {
        {"tell application \"Safari\" to activate", 10,
         "with timeout of 10 seconds\ntell application \"Safari\" to activate\nend timeout"},
        {"a\nb", 5, "with timeout of 5 seconds\na\nb\nend timeout"},
        {"", 5, "with timeout of 5 seconds\n\nend timeout"},
        // Its own bound wins, whatever the numbers.
        {"with timeout of 30 seconds\nplay\nend timeout", 5, "with timeout of 30 seconds\nplay\nend timeout"},
        {"if x then\n  with timeout of 2 seconds\n  end timeout\nend if", 99,
         "if x then\n  with timeout of 2 seconds\n  end timeout\nend if"},
        // "with timeout" alone is not a bound.
        {"-- with timeout\nplay", 5, "with timeout of 5 seconds\n-- with timeout\nplay\nend timeout"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppleScriptRunner::bounded(QString::fromUtf8(c.source), c.seconds), QString::fromUtf8(c.expected))
            << c.source;
    }
    EXPECT_EQ(AppleScriptRunner::bounded(QStringLiteral("play"), 10).split(QLatin1Char('\n')).size(), 3);
}

TEST(AppleScriptRunner, ErrorNumberIsReadOnlyFromAnIntegerEntry)
{
    using Outcome = AppleScriptRunner::Outcome;
    // The value stays in its QVariant with its original type, which is what the rows below vary.
    const auto withEntry = [](QVariant value) {
        return Outcome{.descriptor = {}, .error = QVariantMap{{QStringLiteral("NSAppleScriptErrorNumber"), value}}};
    };
    // QVariant could convert the text "-600" and the fraction -600.0 to an int, so the stored type
    // has to be checked first. 1 << 40 is an integer but exceeds a 32-bit int, and gives no number
    // instead of a truncated one.
    struct Case {
        const char* name;
        Outcome outcome;
        std::optional<int> expected;
    } cases[] = {
        {"an int", withEntry(-1743), -1743},
        {"a long long", withEntry(qlonglong(-600)), -600},
        {"beyond an int", withEntry(qlonglong(1) << 40), std::nullopt},
        {"a text", withEntry(QStringLiteral("-600")), std::nullopt},
        {"a fraction", withEntry(-600.0), std::nullopt},
        {"no entry", Outcome{.descriptor = {}, .error = QVariantMap{{QStringLiteral("other"), 1}}}, std::nullopt},
        {"no error", Outcome{.descriptor = AppleScriptRunner::Descriptor{QStringLiteral("ok"), QStringLiteral("ok")},
                             .error = {}},
         std::nullopt},
        {"neither", Outcome{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.outcome.errorNumber(), c.expected) << c.name;
    }
    EXPECT_EQ(withEntry(-1712).errorText(), QStringLiteral("{NSAppleScriptErrorNumber = -1712;}"));
    EXPECT_EQ(Outcome{}.errorText(), QString());
}

TEST(AppleScriptRunner, TheStandinFindsNoAppRunningForAnyScript)
{
    StandinAppleScriptRunner runner;
    runner.prepareOnMainThread();
    for (const QString& source : {QStringLiteral("return 1"), QString(), QStringLiteral("tell application \"Music\" to play")}) {
        const AppleScriptRunner::Outcome outcome = runner.execute(source);
        EXPECT_FALSE(outcome.descriptor);
        EXPECT_EQ(outcome.errorNumber(), -600);
        // Stops the test here if there is no error, because the next line dereferences it.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->value(QStringLiteral("NSAppleScriptErrorMessage")).toString(),
                  QStringLiteral("AppleScript is not available on this system"));
    }
}

// The fake is given an answer holding both an error and a descriptor. execute must drop the
// descriptor, so callers may take its presence as success. The recorded script equals the given
// one, which shows that no timeout lines were added on the way.
TEST(AppleScriptRunner, AFailureCarriesNoResultEvenWhenThePlatformGaveOne)
{
    FakeAppleScriptRunner runner;
    Answer partial = Answer::error(-2753, QStringLiteral("The variable x is not defined."));
    partial.outcome.descriptor = AppleScriptRunner::Descriptor{QStringLiteral("half"), QStringLiteral("half")};
    runner.answerNext(partial);
    const AppleScriptRunner::Outcome outcome = runner.execute(QStringLiteral("return x"));
    EXPECT_FALSE(outcome.descriptor);
    EXPECT_EQ(outcome.errorNumber(), -2753);
    EXPECT_EQ(runner.scripts(), QStringList{QStringLiteral("return x")});
}

// Three codes have a kind of their own and store 0. Any other row here becomes unavailable and
// keeps its code, so -600 and 1 remain distinguishable afterwards.
TEST(AppleScriptRunner, ProbeCodesMapOntoTheAutomationStatus)
{
    using Kind = MusicAutomationStatus::Kind;
    struct Case {
        int code;
        MusicAutomationStatus expected;
    } cases[] = {
        {0, {Kind::granted, 0}},
        {-1744, {Kind::needsPrompt, 0}},
        {-1743, {Kind::denied, 0}},
        {-600, {Kind::unavailable, -600}},
        {-1, {Kind::unavailable, -1}},
        {1, {Kind::unavailable, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicAutomationStatus::fromProbeCode(c.code), c.expected) << c.code;
    }
}

// Runs fn on a thread of its own; a run that never ends fails the whole
// program, since nothing could end the thread.
template <typename F>
auto finishesOrStops(F fn)
{
    using R = std::invoke_result_t<F>;
    // Shared because the detached thread may still need the promise after this function has moved
    // on; a promise cannot be copied, so the thread copies the pointer.
    auto done = std::make_shared<std::promise<R>>();
    std::future<R> answer = done->get_future();
    std::thread([done, fn = std::move(fn)] { done->set_value(fn()); }).detach();
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "a script run waited for itself";
        // Leaves without running destructors. Returning instead would destroy objects that the
        // stuck thread still refers to.
        std::_Exit(1);
    }
    return answer.get();
}

// The outer runBlocking already occupies the queue when execute is called. If execute queued its
// script and waited, the script could not start until the waiting work ended. It must notice that
// it is on the queue and run directly.
TEST(AppleScriptRunner, ARunFromWorkOnTheRunnerQueueRunsInline)
{
    FakeAppleScriptRunner runner;
    runner.answerAlways(Answer::reply(QStringLiteral("inner")));
    const std::optional<int> number = finishesOrStops([&runner] {
        return AppleScriptRunner::queue().runBlocking([&runner] {
            const AppleScriptRunner::Outcome outcome = runner.execute(QStringLiteral("return \"inner\""));
            return std::optional<int>(outcome.descriptor ? 0 : 1);
        });
    });
    EXPECT_EQ(number, 0);
    EXPECT_EQ(runner.runs(), 1);
}

// Two runners, as two parts of the app have: their scripts still take turns.
class CountingRunner final : public AppleScriptRunner {
public:
    // References to counters shared by both runners, so an overlap between different runners is
    // seen too. The counters must outlive the runners.
    std::atomic<int>& running;
    std::atomic<int>& most;
    std::atomic<int> runs = 0;
    CountingRunner(std::atomic<int>& running, std::atomic<int>& most) : running(running), most(most) {}

protected:
    void prepare() override {}
    Outcome run(const QString& source) override
    {
        const int now = ++running;
        // Raises the maximum without a lock. A failed exchange reloads seen: with now 2 and most 1
        // it stores 2, but if another thread has stored 3 meanwhile, the loop ends and keeps 3.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Room for another thread to come in if nothing stopped it.
        for (int i = 0; i < 200; ++i) {
            std::this_thread::yield();
        }
        --running;
        ++runs;
        // Echoes the source so that a caller can tell its own result from another's.
        return {.descriptor = Descriptor{source, source}, .error = {}};
    }
};

TEST(AppleScriptRunner, ScriptsFromManyThreadsAndRunnersNeverOverlap)
{
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    CountingRunner music(running, most);
    CountingRunner safari(running, most);
    // Holds the threads back until all exist, so that their calls compete from the start.
    std::atomic<bool> go = false;
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        callers.emplace_back([&, t] {
            while (!go) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 25; ++i) {
                const QString text = QStringLiteral("script %1.%2").arg(t).arg(i);
                const AppleScriptRunner::Outcome outcome = (t % 2 ? music : safari).execute(text);
                // Each caller gets its own script's result.
                EXPECT_EQ(outcome.descriptor->stringValue, text);
            }
        });
    }
    go = true;
    // Joining comes before the totals are read and before the locals used by the threads go away.
    for (std::thread& caller : callers) {
        caller.join();
    }
    // 8 threads with 25 scripts each make 200, split between the runners by odd and even t. A lost
    // or repeated run would change the sum.
    EXPECT_EQ(music.runs + safari.runs, 200);
    EXPECT_EQ(most.load(), 1) << "two scripts ran at the same time";
}

} // namespace
} // namespace larkspin
