/*
 * Checks that an operation raced against a time limit and a caller's stop token gives one answer,
 * decided by whichever comes first, and that the operation is told to stop when it loses. The
 * operation is a sleep on a manual clock that notes how it ended; the test moves that clock in
 * small steps and looks for the answer after each.
 */
#include "core/async/WithTimeout.h"

#include "core/async/ManualClock.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

using Answer = tl::expected<int, QString>;

// An operation that takes `takes` on the clock and then answers 7, unless
// its token stops it first; it records how it ended.
QCoro::Task<Answer> slowSeven(Clock& clock, Clock::Duration takes, std::stop_token token, QString* ended)
{
    const bool full = co_await clock.sleep(takes, token);
    *ended = full ? QStringLiteral("finished") : QStringLiteral("stopped");
    co_return full ? Answer(7) : Answer(tl::unexpected(QStringLiteral("gave up")));
}

// Awaits the answer and stores it, so that the plain loop in the test can poll for it. The target
// must outlive the coroutine, whose own task the caller drops.
QCoro::Task<> keep(QCoro::Task<Answer> task, std::optional<Answer>* out)
{
    *out = co_await std::move(task);
}

TEST(WithTimeoutTest, TheFirstToEndDecidesAndTheLoserIsStopped)
{
    struct Case {
        const char* name;
        Clock::Duration operation;
        std::optional<Clock::Duration> callerStopsAt;
        Answer expected;
        const char* operationEnded;
    } cases[] = {
        {"the value first", 100ms, std::nullopt, Answer(7), "finished"},
        {"the limit first", 500ms, std::nullopt, tl::unexpected(QStringLiteral("timeout")), "stopped"},
        {"the caller cancelled", 500ms, 50ms, tl::unexpected(QStringLiteral("cancelled")), "stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        std::stop_source caller;
        QString ended = QStringLiteral("running");
        std::optional<Answer> result;
        const Clock::Duration takes = c.operation;
        keep(withTimeout<int, QString>(clock, 200ms, caller.get_token(), QStringLiteral("timeout"),
                                       QStringLiteral("cancelled"),
                                       [&clock, takes, &ended](std::stop_token token) {
                                           return slowSeven(clock, takes, token, &ended);
                                       }),
             &result);
        Clock::Duration elapsed{0};
        // The limit is 200 ms, so the answers come at 100 ms, at 200 ms and at the stop at 50 ms.
        // The bound of 1000 ms lies beyond the 500 ms operation, so a limit that failed to work
        // would show as the value 7 and not as a missing answer.
        while (!result && elapsed < 1000ms) {
            if (c.callerStopsAt && elapsed == *c.callerStopsAt) {
                caller.request_stop();
            }
            clock.advance(10ms);
            elapsed += 10ms;
            // Delivers whatever was posted to the event loop during this step.
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
        EXPECT_EQ(ended, QString::fromLatin1(c.operationEnded));
        // Nothing left behind that could answer again.
        clock.advance(1000ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(*result, c.expected);
    }
}

} // namespace
} // namespace larkspin
