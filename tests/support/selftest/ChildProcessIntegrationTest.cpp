#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

// A peer that does not come up is named with how it stands and what it
// printed, so that a failed run says which program to look at.
TEST(ChildProcessWaitUntilUp, NamesTheProgramHowItStandsAndWhatItPrinted)
{
    struct Case {
        const char* name;
        const char* script;
        QProcess::ProcessChannelMode channels;
        int budgetMs;
        QStringList says;
    };
    const QList<Case> cases = {
        {"ends first", "echo 'no screens found' >&2; exit 3", QProcess::SeparateChannels, kPeerBudgetMs,
         {"sh did not come up: no tray panel before it ended", "exited with code 3", "no screens found"}},
        {"killed", "kill -9 $$", QProcess::SeparateChannels, kPeerBudgetMs,
         {"before it ended", "ended by signal 9"}},
        {"too slow", "echo 'still loading' >&2; exec sleep 30", QProcess::SeparateChannels, 300,
         {"no tray panel within 0.3 s", "still running (pid ", "still loading"}},
        {"merged output", "echo 'on its output'; exit 1", QProcess::MergedChannels, kPeerBudgetMs,
         {"exited with code 1", "on its output"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        child.prepare().setProcessChannelMode(c.channels);
        ASSERT_EQ(child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)}),
                  QString());
        const QString why = child.waitUntilUp(QStringLiteral("tray panel"), [] { return false; }, c.budgetMs);
        for (const QString& part : c.says) {
            EXPECT_TRUE(why.contains(part)) << why.toStdString() << "\nlacks: " << part.toStdString();
        }
    }
}

// The wait ends with the event, and the report reads nothing away from the
// test that reads the program's output itself.
TEST(ChildProcessWaitUntilUp, EndsWithTheEventAndLeavesTheOutputToBeRead)
{
    ChildProcess child;
    child.prepare().setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_EQ(child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 30")}),
              QString());
    EXPECT_EQ(child.waitUntilUp(QStringLiteral("ready line"), [&] { return child->canReadLine(); }), QString());
    EXPECT_TRUE(child.isRunning());
    EXPECT_TRUE(child.report().contains(QStringLiteral("ready")));
    EXPECT_EQ(child->readAll(), QByteArray("ready\n"));
}

} // namespace
} // namespace larkspin::test
