#pragma once

// A program a test starts as its peer (a bus, a keyring, a display server, a
// music server) and must not leave behind: it dies with the test process if
// that is killed, and stop() (also on destruction) asks it to end, then
// kills it. Header-only so that every test folder can use it.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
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
    QString start(const QString& program, const QStringList& arguments, int timeoutMs = 5000)
    {
        if (!process_) {
            prepare();
        }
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

    bool isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

    // The started process; only after prepare() or start().
    QProcess& operator*() const { return *process_; }
    QProcess* operator->() const { return process_.get(); }

private:
    std::unique_ptr<QProcess> process_;
};

} // namespace larkspin::test
