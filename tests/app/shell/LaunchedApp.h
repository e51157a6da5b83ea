#pragma once

// The real program started by a test, inside the test's temporary home.

#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QDirIterator>
#include <QElapsedTimer>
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
    // Starts the program off screen, asked to report its start-up; `extra`
    // adds to or replaces this process's environment.
    QProcess* launch(const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        auto* p = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LARKSPIN_REPORT_STARTUP"), QStringLiteral("1"));
        for (const QString& key : extra.keys()) {
            env.insert(key, extra.value(key));
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(LARKSPIN_EXECUTABLE), arguments);
        processes_.emplace_back(p);
        return p;
    }

    // Waits for the running program's report that its status item is up and
    // answers the milliseconds it reported, or -1.
    static qint64 waitForStartup(QProcess* p, int timeoutMs)
    {
        static const QByteArray marker("status item visible after ");
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        while (timer.elapsed() < timeoutMs) {
            p->waitForReadyRead(100);
            output += p->readAll();
            const qsizetype at = output.indexOf(marker);
            if (at >= 0 && output.indexOf(" ms", at) > at) {
                const qsizetype from = at + marker.size();
                return output.mid(from, output.indexOf(" ms", at) - from).toLongLong();
            }
            if (p->state() == QProcess::NotRunning) {
                return -1;
            }
        }
        return -1;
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
    bool logged(const QString& text, int timeoutMs = 10000) const
    {
        return waitUntil([&] { return logText().contains(text); }, timeoutMs, 20);
    }

    std::vector<std::unique_ptr<QProcess>> processes_;
};

using LaunchedApp = LaunchedAppOn<>;

} // namespace larkspin::test
