#include "tests/app/shell/LaunchedApp.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class SingleInstanceLaunch : public larkspin::test::LaunchedApp {};

TEST_F(SingleInstanceLaunch, SecondLaunchHandsOverAndExits)
{
    QProcess* first = launch({});
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_GE(waitForStartup(first, 20000), 0) << "the first launch did not come up";

    QProcess* second = launch({QStringLiteral("larkspin://spotify-callback?code=x")});
    ASSERT_TRUE(second->waitForFinished(10000)) << "the second launch kept running";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(second->readAll().contains("status item visible"));

    // A plain relaunch is a reopen, handed over too; the first one runs on.
    QProcess* third = launch({});
    ASSERT_TRUE(third->waitForFinished(10000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The first launch wrote its folders inside the test's home.
    EXPECT_FALSE(QDir(path(QStringLiteral("cache"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
