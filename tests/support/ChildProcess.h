#pragma once

// A program a test starts as its peer (a bus, a keyring, a display server, a
// music server) and must not leave behind: it dies with the test process if
// that is killed, and stop() (also on destruction) asks it to end, then
// kills it. Header-only so that every test folder can use it.

#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>

namespace larkspin::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // A new process (any earlier one is stopped first) that receives
    // deathSignal when the test process dies; set its environment and
    // channels, then start().
    QProcess& prepare(int deathSignal = SIGTERM)
    {
        stop();
        process_ = std::make_unique<QProcess>();
        process_->setChildProcessModifier([deathSignal] { ::prctl(PR_SET_PDEATHSIG, deathSignal); });
        return *process_;
    }

    // Starts the prepared process (a fresh one when none is) and waits up
    // to timeoutMs for it to run. Empty on success, else why not.
    QString start(const QString& program, const QStringList& arguments, int timeoutMs = kPeerBudgetMs)
    {
        if (!process_) {
            prepare();
        }
        program_ = QFileInfo(program).fileName();
        process_->start(program, arguments);
        if (!process_->waitForStarted(timeoutMs)) {
            return program + QStringLiteral(" did not start: ") + process_->errorString();
        }
        return {};
    }

    // Asks the program to end (SIGTERM) and kills it when it has not ended
    // after graceMs.
    void stop(int graceMs = 3000)
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(graceMs)) {
                process_->kill();
                process_->waitForFinished(graceMs);
            }
        }
        process_.reset();
    }

    // Waits, with events flowing, until `up` holds: the event the test needs
    // from the program (`event` names it). Stops early when the program ends
    // first. Empty on success, else which program did not come up, how it
    // stands and what it printed.
    QString waitUntilUp(const QString& event, const std::function<bool()>& up, int budgetMs = kPeerBudgetMs,
                        int checkEveryMs = 20)
    {
        bool ended = false;
        bool ready = false;
        if (QCoreApplication::instance()) {
            ready = waitUntil(
                [&] {
                    if (up()) {
                        return true;
                    }
                    ended = !isRunning();
                    return ended;
                },
                budgetMs, checkEveryMs);
        } else {
            // Without an application no event loop reads the program's
            // output or sees it end: block on its output instead, bounded.
            const QDeadlineTimer deadline(budgetMs);
            while (!(ready = up()) && isRunning() && !deadline.hasExpired()) {
                process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            }
            ended = !ready && !isRunning();
            ready = ready || ended;
        }
        if (ready && !ended) {
            return {};
        }
        const QString when = ended ? QStringLiteral("before it ended")
                                   : QStringLiteral("within %1 s").arg(budgetMs / 1000.0);
        return QStringLiteral("%1 did not come up: no %2 %3; %4").arg(program_, event, when, report());
    }

    // For a failure's message: whether the program runs or how it ended,
    // and the end of what it printed on its error output (on its output
    // when the two are merged) that nobody has read yet.
    QString report() const
    {
        if (!process_) {
            return QStringLiteral("it was never started");
        }
        QString out;
        if (process_->state() != QProcess::NotRunning) {
            out = QStringLiteral("it is still running (pid %1)").arg(process_->processId());
        } else if (process_->error() == QProcess::FailedToStart) {
            out = QStringLiteral("it failed to start: ") + process_->errorString();
        } else if (process_->exitStatus() == QProcess::CrashExit) {
            // After a crash Qt reports the signal as the exit code.
            out = QStringLiteral("it was ended by signal %1").arg(process_->exitCode());
        } else {
            out = QStringLiteral("it exited with code %1").arg(process_->exitCode());
        }
        const QProcess::ProcessChannel wasReading = process_->readChannel();
        if (process_->processChannelMode() == QProcess::SeparateChannels) {
            process_->setReadChannel(QProcess::StandardError);
        }
        constexpr qint64 kTail = 4000;
        const QByteArray printed = process_->peek(process_->bytesAvailable()).right(kTail);
        process_->setReadChannel(wasReading);
        if (!printed.trimmed().isEmpty()) {
            out += QStringLiteral("; it printed:\n") + QString::fromLocal8Bit(printed.trimmed());
        }
        return out;
    }

    bool isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

    // The started process; only after prepare() or start().
    QProcess& operator*() const { return *process_; }
    QProcess* operator->() const { return process_.get(); }

private:
    std::unique_ptr<QProcess> process_;
    QString program_;
};

} // namespace larkspin::test
