#pragma once

// The real program started by a test, inside the test's temporary home, on
// a session bus and a bridge port of the test's own: never the user's
// Larkspin's, nor another test's; its requests to outside hosts are refused.

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/OfflineNetwork.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace larkspin::test {

// Base is TempAppFolders or a fixture built on it (one that also starts a
// server, say).
template <class Base = TempAppFolders>
class LaunchedAppOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) {
            return;
        }
        if (const QString why = bus_.start(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        bridgePort_ = freeLoopbackPort();
        ASSERT_NE(bridgePort_, 0);
    }

    // The session bus and bridge port every launch of this test gets unless
    // `extra` names others.
    QString busAddress() const { return bus_.address(); }
    quint16 bridgePort() const { return bridgePort_; }

    // Starts the program off screen, asked to report its start-up; `extra`
    // adds to or replaces this process's environment.
    QProcess* launch(const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        auto& child = processes_.emplace_back(std::make_unique<ChildProcess>());
        QProcess* p = &child->prepare();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LARKSPIN_REPORT_STARTUP"), QStringLiteral("1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::number(bridgePort_));
        keepChildOnThisMachine(env);
        for (const QString& key : extra.keys()) {
            env.insert(key, extra.value(key));
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        if (const QString failed = child->start(program_, arguments); !failed.isEmpty()) {
            ADD_FAILURE() << failed.toStdString();
        }
        return p;
    }

    // Waits for the program's report that its status item is up. Empty on
    // success, else why not: how the program stands and what it printed.
    // What it printed stays there to be read.
    QString waitForStartup(QProcess* app)
    {
        return childOf(app).waitUntilUp(QStringLiteral("report that its status item is up"),
                                        [app] { return startupMs(app) >= 0; });
    }

    // For a failure's message: whether the program runs or how it ended,
    // and the end of what it printed that nobody has read yet.
    QString report(QProcess* app) { return childOf(app).report(); }

    // The milliseconds the program reported its start-up took, or -1 while
    // it has not.
    static qint64 startupMs(QProcess* app)
    {
        static const QByteArray marker("status item visible after ");
        const QByteArray output = app->peek(app->bytesAvailable());
        const qsizetype at = output.indexOf(marker);
        const qsizetype end = at >= 0 ? output.indexOf(" ms", at) : -1;
        if (end < 0) {
            return -1;
        }
        const qsizetype from = at + marker.size();
        return output.mid(from, end - from).toLongLong();
    }

    void TearDown() override
    {
        processes_.clear();
        bus_.stop();
        Base::TearDown();
    }

    // The app's own log file, written when LARKSPIN_ENABLE_LOGS is 1.
    QString logText() const
    {
        QDirIterator it(this->root(), {QStringLiteral("larkspin.log")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext()) {
            return {};
        }
        QFile file(it.next());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Waits (bounded) until the log holds `text` `times` times.
    bool logged(const QString& text, int timeoutMs = kPeerBudgetMs, int times = 1) const
    {
        return waitUntil([&] { return logText().count(text) >= times; }, timeoutMs, 20);
    }

    std::vector<std::unique_ptr<ChildProcess>> processes_;
    // The program every launch starts: the build tree's unless a test
    // installed one.
    QString program_ = QStringLiteral(LARKSPIN_EXECUTABLE);

private:
    ChildProcess& childOf(QProcess* app)
    {
        for (const auto& child : processes_) {
            if (child->operator->() == app) {
                return *child;
            }
        }
        ADD_FAILURE() << "not a launch of this test";
        static ChildProcess none;
        return none;
    }

    PrivateSessionBus bus_;
    quint16 bridgePort_ = 0;
};

using LaunchedApp = LaunchedAppOn<>;

} // namespace larkspin::test
