/*
 * Queues scripts and feeds them one by one to a child process, handing each answer back to the
 * coroutine that asked for it. A request becomes a Job whose Pending is shared by the queue and
 * the waiting coroutine. startNext launches the front job, the child's signals or the limit timer
 * lead to finish, and finish delivers the answer and calls startNext again. current_ and child_
 * describe the one running script, so finish clears both before startNext may fill them.
 */
#include "sources/spotify/mac/SpotifyScriptRunner.h"

#include "core/Text.h"
#include "core/async/NextTurn.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringDecoder>

#include <coroutine>
#include <csignal>

namespace larkspin {

namespace {

// The text a child wrote, trimmed; none when it is not UTF-8.
std::optional<QString> decodedTrimmed(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end an error instead of a remainder kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type forces the decoding here; before that hasError would have nothing to
    // report.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text.trimmed();
}

// Durations count milliseconds, so 2500 gives "2.5".
QString seconds(Clock::Duration d)
{
    return QString::number(static_cast<double>(d.count()) / 1000.0, 'f', 1);
}

} // namespace

// One script's answer and the coroutine that waits for it.
struct SpotifyScriptRunner::Pending {
    std::optional<QString> answer;
    bool done = false;
    std::coroutine_handle<> waiter;

    // The first answer wins and later ones are dropped, so a waiter is resumed at most once. With
    // no waiter yet the answer just stays here, and await_ready then finds it.
    void deliver(std::optional<QString> value)
    {
        if (done) {
            return;
        }
        answer = std::move(value);
        done = true;
        if (waiter) {
            // Resumed on a later turn: never inside the child's signal.
            resumeOnMainThread(std::exchange(waiter, {}));
        }
    }
};

// Holds its own share of the Pending, so the answer can still be read after the runner is gone.
class SpotifyScriptRunner::Answer {
public:
    explicit Answer(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
    bool await_ready() const noexcept { return pending_->done; }
    void await_suspend(std::coroutine_handle<> handle) { pending_->waiter = handle; }
    std::optional<QString> await_resume() { return pending_->answer; }

private:
    std::shared_ptr<Pending> pending_;
};

SpotifyScriptRunner::SpotifyScriptRunner(Clock& clock, Log log, QString program, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , log_(std::move(log))
    , program_(std::move(program))
{
}

SpotifyScriptRunner::~SpotifyScriptRunner()
{
    limitTimer_.cancel();
    if (child_) {
        // Disconnected before the kill, or the finished signal would call childEnded on a runner
        // being destroyed.
        child_->disconnect(this);
        if (child_->state() != QProcess::NotRunning) {
            child_->kill();
            child_->waitForFinished(1000);
        }
        delete child_;
        child_ = nullptr;
    }
    if (current_) {
        current_->pending->deliver(std::nullopt);
    }
    for (Job& job : queue_) {
        job.pending->deliver(std::nullopt);
    }
}

void SpotifyScriptRunner::log(const QString& message) const
{
    if (log_) {
        log_(message);
    }
}

QCoro::Task<std::optional<QString>> SpotifyScriptRunner::run(QString script, Clock::Duration wallLimit)
{
    auto pending = std::make_shared<Pending>();
    queue_.push_back(Job{std::move(script), wallLimit, pending});
    if (!current_) {
        startNext();
    }
    // From here the coroutine uses only the Pending, never the runner, which may be destroyed
    // during the wait.
    co_return co_await Answer(pending);
}

void SpotifyScriptRunner::startNext()
{
    if (current_ || queue_.empty()) {
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    pastLimit_ = false;
    child_ = new QProcess(this);
    child_->setProgram(program_);
    child_->setArguments({QStringLiteral("-e"), current_->script});
    child_->setProcessChannelMode(QProcess::SeparateChannels);
    // The null device gives end of input at once, so a script cannot hang waiting for something to
    // read.
    child_->setStandardInputFile(QProcess::nullDevice());
    connect(child_, &QProcess::started, this, [this] {
        // The limit counts from the child's start, not from the request.
        limitTimer_ = clock_.after(current_->limit, [this] { timedOut(); });
    });
    connect(child_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            log(QStringLiteral("osascript spawn failed: ") + child_->errorString());
            finish(std::nullopt);
        }
    });
    connect(child_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus) { childEnded(exitCode); });
    child_->start();
}

void SpotifyScriptRunner::timedOut()
{
    if (!child_) {
        return;
    }
    pastLimit_ = true;
    child_->terminate();
    // With a limit of 30 s the child is asked to end at 30 s, gets SIGKILL at 30.5 s and is given
    // up at 31 s.
    limitTimer_ = clock_.after(terminateGrace, [this] {
        if (child_ && child_->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(child_->processId()), SIGKILL);
        }
        // Ends the job even when no finished signal arrives, so a stuck child cannot hold up the
        // queue.
        limitTimer_ = clock_.after(killGrace, [this] { childEnded(-1); });
    });
}

void SpotifyScriptRunner::childEnded(int exitCode)
{
    if (!current_) {
        return;
    }
    limitTimer_.cancel();
    // Tested before the exit code: a child that ends in good order after being asked to still
    // counts as timed out.
    if (pastLimit_) {
        log(QStringLiteral("AppleScript timed out after ") + seconds(current_->limit)
            + QStringLiteral("s — killed osascript (Spotify unresponsive)"));
        finish(std::nullopt);
        return;
    }
    // Error text that is not UTF-8 becomes empty and the run is still judged by its exit.
    const QString error = decodedTrimmed(child_->readAllStandardError()).value_or(QString());
    if (exitCode != 0 || child_->exitStatus() != QProcess::NormalExit) {
        if (error.contains(QStringLiteral("-1743")) || error.contains(QStringLiteral("Not authorized"))) {
            setAutomationDenied(true);
        }
        log(QStringLiteral("AppleScript failed (status %1): ").arg(exitCode)
            + Text::graphemeLeft(error, loggedErrorLength));
        finish(std::nullopt);
        return;
    }
    // Any normal exit with code 0 lifts the denial, even one that printed nothing. Timeouts and
    // failed starts leave it as it was.
    setAutomationDenied(false);
    const std::optional<QString> output = decodedTrimmed(child_->readAllStandardOutput());
    finish(output && !output->isEmpty() ? output : std::nullopt);
}

void SpotifyScriptRunner::finish(std::optional<QString> answer)
{
    limitTimer_.cancel();
    if (child_) {
        // Detached first so that a late signal of this child cannot end the next job. It is
        // deleted later because finish may be running inside one of its signals.
        QProcess* child = std::exchange(child_, nullptr);
        child->disconnect(this);
        if (child->state() == QProcess::NotRunning) {
            child->deleteLater();
        } else {
            // Killed and not yet reaped: gone once the system says so.
            connect(child, &QProcess::finished, child, &QObject::deleteLater);
        }
    }
    if (current_) {
        // Taken out before the reset, which destroys the job; current_ must be empty for startNext
        // to go on.
        std::shared_ptr<Pending> pending = current_->pending;
        current_.reset();
        pending->deliver(std::move(answer));
    }
    startNext();
}

void SpotifyScriptRunner::setAutomationDenied(bool denied)
{
    if (automationDenied_ != denied) {
        automationDenied_ = denied;
        emit automationDeniedChanged();
    }
}

} // namespace larkspin
