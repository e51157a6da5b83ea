/*
 * Runs SpotifyScriptRunner against a real child process and checks its replies, its automation
 * flag, its time limits and its queue. Two kinds of time are at work: limits pass only when a test
 * advances clock_, while the child starts, answers and dies in real time, which waitUntil()
 * covers. A test therefore waits for childStarted() before it moves the clock, or the limit would
 * not be running yet. The fake program notes its process ids in a file, through which pids() and
 * gone() show whether a child really ended.
 */
#include "sources/spotify/mac/SpotifyScriptRunner.h"

#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// The runner over the fake script runner program (tests/support/fake-osascript)
// as a real child; time on a manual clock, the child in real time.
class SpotifyScriptRunnerTest : public ::testing::Test {
protected:
    // Set before a run starts, because the child reads the path from the environment it inherits.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        qputenv("FAKE_OSASCRIPT_PIDS", pidsFile().toUtf8());
    }
    void TearDown() override { qunsetenv("FAKE_OSASCRIPT_PIDS"); }

    QString pidsFile() const { return folder_.filePath(QStringLiteral("pids")); }
    // One id per line, in the order the children started. A missing file gives an empty list, so
    // callers can poll it before the first child has written.
    QList<qint64> pids() const
    {
        QFile file(pidsFile());
        QList<qint64> result;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    result << line.toLongLong();
                }
            }
        }
        return result;
    }
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that has
    // not been reaped still exists for kill(), so ESRCH also shows that its parent collected it.
    static bool gone(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

    std::optional<QString> runToEnd(const QString& script)
    {
        QCoro::Task<std::optional<QString>> task = runner_.run(script, 3000ms);
        EXPECT_TRUE(waitUntil([&] { return task.isReady(); }, 10000)) << script.toStdString();
        return QCoro::waitFor(std::move(task));
    }
    // Waits until the running child has started, and its limit with it.
    bool childStarted() { return waitUntil([&] { return clock_.pendingTimers() > 0; }, 10000); }

    QTemporaryDir folder_;
    ManualClock clock_;
    QStringList logs_;
    // Declared last because it refers to clock_ and its log function writes to logs_; it is
    // destroyed before both.
    SpotifyScriptRunner runner_{clock_, [this](const QString& m) { logs_ << m; },
                                QStringLiteral(LARKSPIN_TEST_FAKE_OSASCRIPT)};
};

TEST_F(SpotifyScriptRunnerTest, RepliesAndTheAutomationRefusal)
{
    // The order of these runs matters, since the flag lives on in runner_ from one to the next: a
    // refusal sets it, a reply clears it, and the next refusal has to set it again.
    EXPECT_EQ(runToEnd(QStringLiteral("denied")), std::nullopt);
    EXPECT_TRUE(runner_.automationDenied());
    EXPECT_EQ(runToEnd(QStringLiteral("blank-lines")),
              std::optional<QString>(QStringLiteral("playing|||Blue Hour\n  second line")));
    EXPECT_FALSE(runner_.automationDenied());
    // A refusal is recognised in this second form as well, after the reply above has cleared the
    // flag.
    EXPECT_EQ(runToEnd(QStringLiteral("denied-number")), std::nullopt);
    EXPECT_TRUE(runner_.automationDenied());
    // Printing nothing is no answer, but the app did let us in.
    EXPECT_EQ(runToEnd(QStringLiteral("nothing")), std::nullopt);
    EXPECT_FALSE(runner_.automationDenied());
    EXPECT_EQ(runToEnd(QStringLiteral("not-running")), std::nullopt);
    EXPECT_FALSE(runner_.automationDenied()) << "another error number is not a refusal";
    // Output that is not valid UTF-8 counts as no answer rather than as a damaged string.
    EXPECT_EQ(runToEnd(QStringLiteral("not-utf8")), std::nullopt);

    EXPECT_TRUE(logs_.contains(
        QStringLiteral("AppleScript failed (status 1): execution error: Spotify got an error: Application isn't "
                       "running. (-600)")));
    runToEnd(QStringLiteral("long-error"));
    // The ten characters repeated twenty times make 200, the length to which the error text is
    // held. As "é" takes two bytes in UTF-8, a cut at 200 bytes would end sooner.
    EXPECT_EQ(logs_.last(), QStringLiteral("AppleScript failed (status 1): ")
                                + QStringLiteral("é123456789").repeated(20));
}

TEST_F(SpotifyScriptRunnerTest, TheScriptIsOneArgumentAndNoShellReadsIt)
{
    // The semicolon, variable, backticks, pipe and quotes would each change or split the text if a
    // shell read it. Getting the same string back shows that it arrived as a single argument.
    const QString script = QStringLiteral("tell application \"Spotify\" to play; echo $HOME `id` | cat");
    EXPECT_EQ(runToEnd(script), std::optional<QString>(script));
}

TEST_F(SpotifyScriptRunnerTest, PastItsLimitAChildIsStoppedThenKilled)
{
    struct Case {
        const char* script;
        std::chrono::milliseconds limit;
        bool ignoresStop;
        const char* line;
    };
    // The two limits differ so that each case has a log line of its own, for logs_ keeps growing
    // across the loop.
    const Case cases[] = {
        {"hang", 3000ms, false, "AppleScript timed out after 3.0s — killed osascript (Spotify unresponsive)"},
        {"stubborn", 5000ms, true, "AppleScript timed out after 5.0s — killed osascript (Spotify unresponsive)"},
    };
    for (const Case& c : cases) {
        // Starts the id file afresh, so that a size of 1 below means this case's child and not the
        // one before.
        QFile::remove(pidsFile());
        QCoro::Task<std::optional<QString>> task = runner_.run(QString::fromLatin1(c.script), c.limit);
        ASSERT_TRUE(childStarted()) << c.script;
        // The child writes its id itself, which may come a little after its start, hence a second
        // wait.
        ASSERT_TRUE(waitUntil([&] { return pids().size() == 1; })) << c.script;
        const qint64 pid = pids().constFirst();
        // Stops 1 ms short of the limit, at 2999 ms for the first case, to show that the run does
        // not end early; the next step lands exactly on it.
        clock_.advance(c.limit - 1ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(task.isReady()) << c.script;
        clock_.advance(1ms); // the polite stop
        if (c.ignoresStop) {
            // This child survives the stop. The 300 ms are real time and clock_ stands still, so
            // the grace period cannot run out during the wait.
            EXPECT_FALSE(waitUntil([&] { return task.isReady(); }, 300)) << c.script;
            EXPECT_FALSE(gone(pid)) << c.script;
            clock_.advance(SpotifyScriptRunner::terminateGrace); // the kill
        }
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 10000)) << c.script;
        // The run was already complete before this step, so its result does not depend on
        // killGrace passing.
        clock_.advance(SpotifyScriptRunner::killGrace);
        EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt) << c.script;
        EXPECT_TRUE(waitUntil([&] { return gone(pid); }, 5000)) << c.script << ": the child outlived its run";
        // Exactly one line, even where a stop and a kill were both needed.
        EXPECT_EQ(logs_.count(QString::fromUtf8(c.line)), 1) << c.script;
    }
}

TEST_F(SpotifyScriptRunnerTest, OneScriptAtATimeEachLimitFromItsOwnStart)
{
    // The second limit is shorter than the first on purpose. Counted from the call, its 1000 ms
    // would be over by the 2000 ms mark below, before its child had even started.
    QCoro::Task<std::optional<QString>> first = runner_.run(QStringLiteral("hang"), 3000ms);
    QCoro::Task<std::optional<QString>> second = runner_.run(QStringLiteral("hang"), 1000ms);
    ASSERT_TRUE(childStarted());
    clock_.advance(2000ms);
    EXPECT_FALSE(waitUntil([&] { return pids().size() > 1; }, 300)) << "the second waits for the first";
    // At 3000 ms the first run reaches its limit and ends, which lets the second child start.
    clock_.advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return first.isReady() && pids().size() == 2; }, 10000));
    ASSERT_TRUE(childStarted());
    // Now the second limit counts from its own start: 900 ms leave it running, and 100 ms more
    // complete its 1000 ms.
    clock_.advance(900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(second.isReady());
    clock_.advance(100ms);
    EXPECT_TRUE(waitUntil([&] { return second.isReady(); }, 10000));
    for (const qint64 pid : pids()) {
        EXPECT_TRUE(waitUntil([&] { return gone(pid); }, 5000));
    }
}

TEST_F(SpotifyScriptRunnerTest, AProgramThatCannotStartIsNoAnswer)
{
    // The path lies in the empty temporary folder, so the start itself fails. The clock is not
    // moved, hence the run must end by that failure and not by its limit.
    SpotifyScriptRunner missing(clock_, [this](const QString& m) { logs_ << m; },
                                folder_.filePath(QStringLiteral("no-such-program")));
    QCoro::Task<std::optional<QString>> task = missing.run(QStringLiteral("play"), 3000ms);
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
    ASSERT_FALSE(logs_.isEmpty());
    EXPECT_TRUE(logs_.last().startsWith(QStringLiteral("osascript spawn failed: "))) << logs_.last().toStdString();
}

} // namespace
} // namespace larkspin
