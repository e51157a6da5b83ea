#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SingleInstanceLaunch : public larkspin::test::TempAppFolders {
protected:
    QProcess* launch(const QStringList& arguments)
    {
        auto* p = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LARKSPIN_REPORT_STARTUP"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(LARKSPIN_EXECUTABLE), arguments);
        processes_.emplace_back(p);
        return p;
    }

    // Waits for the running program's report that its status item is up.
    static bool waitForStartup(QProcess* p, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        while (timer.elapsed() < timeoutMs) {
            p->waitForReadyRead(100);
            output += p->readAll();
            if (output.contains("status item visible")) {
                return true;
            }
            if (p->state() == QProcess::NotRunning) {
                return false;
            }
        }
        return false;
    }

    void TearDown() override
    {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
        processes_.clear();
        TempAppFolders::TearDown();
    }

    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(SingleInstanceLaunch, SecondLaunchHandsOverAndExits)
{
    QProcess* first = launch({});
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_TRUE(waitForStartup(first, 20000)) << "the first launch did not come up";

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
