/*
 * Runs the application as separate processes and checks what becomes of a launch when another one
 * already runs, or when another account holds the places it might look in. Each test starts
 * processes with launch(); where a second one follows, waitForStartup() has to report the first
 * one up before it. Exit codes, output and the state of the first process then decide the result.
 * In the second fixture the other account's listener prints what it receives, so a leaked sign-in
 * code would show up in its output.
 */
#include "core/AppConfig.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/app/shell/SquattingSocket.h"
#include "tests/support/AnotherUser.h"

#include <QDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

class SingleInstanceLaunch : public larkspin::test::LaunchedApp {};

TEST_F(SingleInstanceLaunch, SecondLaunchHandsOverAndExits)
{
    QProcess* first = launch({});
    const QString down = waitForStartup(first);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();

    QProcess* second = launch({QStringLiteral("larkspin://spotify-callback?code=x")});
    ASSERT_TRUE(second->waitForFinished(10000)) << "the second launch kept running";
    // The exit code below is meaningful only for a process that ended normally, so a crash is
    // ruled out first.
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

// No runtime folder: XDG_RUNTIME_DIR is unset and another account made the
// folder Qt would use in the temporary folder first, and listens where a
// launch would once have looked in the temporary folder itself.
class SingleInstanceWithoutRuntimeFolder : public larkspin::test::LaunchedApp {
protected:
    void SetUp() override
    {
        larkspin::test::LaunchedApp::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function only, so it has
        // to be checked here before anything more is set up.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (const QString why = larkspin::test::AnotherUser::unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        ASSERT_TRUE(shared_.isValid());
        const passwd* user = ::getpwuid(::geteuid());
        ASSERT_NE(user, nullptr);
        const QString squatted =
            shared_.filePath(larkspin::AppConfig::bundleIdentifier() + QStringLiteral(".instance"));
        const QString qtRuntimeFolder =
            shared_.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
        // The squatter makes qtRuntimeFolder under its own account, mode 0700, before it listens,
        // so that name is already taken when the app starts.
        ASSERT_EQ(squatter_.start(squatted, {qtRuntimeFolder}), QString());
        env_.insert(QStringLiteral("TMPDIR"), shared_.path());
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    }

    const QString signInCallback_ = QStringLiteral("larkspin://spotify-callback?code=launch-secret");
    // Declared before squatter_ and so destroyed after it: the folder outlasts the program whose
    // socket lies in it.
    larkspin::test::AnotherUser::SharedFolder shared_;
    larkspin::test::SquattingSocket squatter_;
    QProcessEnvironment env_;
};

TEST_F(SingleInstanceWithoutRuntimeFolder, StartsInAFolderOfItsOwnAndHandsOverOnlyToItself)
{
    // The first launch carries the code as well, so it too would give the secret away if it handed
    // over to the squatter instead of starting.
    QProcess* first = launch({signInCallback_}, env_);
    const QString down = waitForStartup(first);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();

    QProcess* second = launch({signInCallback_}, env_);
    ASSERT_TRUE(second->waitForFinished(larkspin::test::kPeerBudgetMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().constData();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(squatter_.output().contains("secret")) << squatter_.output().constData();
}

TEST_F(SingleInstanceWithoutRuntimeFolder, RefusesToStartWhenItsOwnFolderIsNotPrivate)
{
    // Its own folder is a link into the shared folder, where the other
    // account listens.
    const QString ownFolder = larkspin::AppConfig::cacheDir() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(larkspin::AppConfig::cacheDir()));
    // The first argument is the target and the second the link's name; the link's parent has to
    // exist, hence mkpath() before it.
    ASSERT_TRUE(QFile::link(shared_.path(), ownFolder));

    QProcess* app = launch({signInCallback_}, env_);
    ASSERT_TRUE(app->waitForFinished(larkspin::test::kPeerBudgetMs)) << "the launch kept running";
    EXPECT_EQ(app->exitCode(), 1);
    const QByteArray said = app->readAll();
    EXPECT_TRUE(said.contains("not a private folder")) << said.constData();
    EXPECT_TRUE(said.contains(QFile::encodeName(ownFolder))) << said.constData();
    EXPECT_FALSE(said.contains("status item visible"));
    EXPECT_FALSE(squatter_.output().contains("secret")) << squatter_.output().constData();
}

} // namespace
