/*
 * Checks how a runner of outside tools turns a process into an optional string, using small shell
 * scripts written to a temporary folder. Text, even empty text, means the tool ran; none means it
 * could not start, was killed at the time limit or lost its runner. The limit is measured on a
 * clock moved by hand, so reaching it costs no real waiting.
 */
#include "bridge/SafariToolRunner.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

class ToolRunner : public ::testing::Test {
protected:
    QString tool(const char* name, const QByteArray& script, bool executable = true)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        if (executable) {
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        return path;
    }
    std::optional<QString> run(const QString& path, const QStringList& arguments = {})
    {
        return QCoro::waitFor(runner.run(path, arguments));
    }

    QTemporaryDir dir;
    ManualClock clock;
    // Declared last so that it is destroyed first, while the clock it was given and the folder
    // still exist.
    SafariToolRunner runner{clock};
};

} // namespace

TEST_F(ToolRunner, AnswersTheMergedOutputWhateverTheExitStatus)
{
    EXPECT_EQ(run(tool("both", "#!/bin/sh\necho out\necho err >&2\nexit 3\n")), QStringLiteral("out\nerr\n"));
    EXPECT_EQ(run(tool("quiet", "#!/bin/sh\nexit 0\n")), QString()) << "empty, not none";
    EXPECT_EQ(run(tool("args", "#!/bin/sh\nprintf '%s|' \"$@\"\n"), {QStringLiteral("-m"), QStringLiteral("a b")}),
              QStringLiteral("-m|a b|"));
}

TEST_F(ToolRunner, AMissingOrUnstartableToolAnswersNone)
{
    EXPECT_EQ(run(QString()), std::nullopt);
    EXPECT_EQ(run(dir.filePath(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(run(dir.path()), std::nullopt) << "a folder";
    EXPECT_EQ(run(tool("plain", "#!/bin/sh\necho hi\n", false)), std::nullopt) << "not executable";
    EXPECT_EQ(runner.runningCount(), 0);
}

TEST_F(ToolRunner, AFloodOfOutputIsCutAndKeptSmall)
{
    const auto answer = run(tool("flood", "#!/bin/sh\nhead -c 5000000 /dev/zero | tr '\\0' a\n"));
    ASSERT_TRUE(answer);
    // 1,500 characters of output plus the ellipsis, which is one UTF-16 unit, so 5,000,000 bytes
    // come back as 1,501.
    EXPECT_EQ(answer->size(), 1'501);
    EXPECT_TRUE(answer->endsWith(QStringLiteral("a…")));
}

TEST_F(ToolRunner, AHungToolIsKilledAtTheLimitOrWhenTheRunnerGoes)
{
    // exec puts sleep in the shell's place, so killing the started process ends the sleep itself
    // and leaves no child behind.
    const QString hung = tool("hung", "#!/bin/sh\nexec sleep 600\n");
    auto limited = runner.run(hung, {});
    // 9,999 ms is one short of the limit and the next step makes 10,000, which pins it from both
    // sides.
    clock.advance(9'999ms);
    EXPECT_FALSE(limited.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(limited.isReady());
    EXPECT_EQ(QCoro::waitFor(limited), std::nullopt);

    auto owned = std::make_unique<SafariToolRunner>(clock);
    auto pending = owned->run(hung, {});
    ASSERT_TRUE(test::waitUntil([&] { return owned->runningCount() == 1; }));
    owned.reset();
    ASSERT_TRUE(pending.isReady()) << "answered when the runner goes";
    EXPECT_EQ(QCoro::waitFor(pending), std::nullopt);
}
