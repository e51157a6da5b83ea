/*
 * Starts one child process per run and turns its end, its failure to start or its time limit into
 * a single answer. run() records a Run in runs_, connects the signals and the timer, then waits.
 * Those paths meet in finish(), which takes the Run out of the list, so the first to arrive
 * answers and a later one finds nothing.
 */
#include "bridge/SafariToolRunner.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionPolicy.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace larkspin {

namespace {

// Enough bytes to hold the kept characters however they are encoded; the
// rest of a chatty tool's output is read and dropped.
constexpr qsizetype kKeptBytes = 4 * (SafariExtensionPolicy::kToolOutputCap + 1);

} // namespace

struct SafariToolRunner::Run {
    QProcess* child = nullptr;
    QByteArray output;
    Clock::TimerHandle limit;
    std::function<void(std::optional<QString>)> answer;
};

SafariToolRunner::SafariToolRunner(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
}

SafariToolRunner::~SafariToolRunner()
{
    // Emptied first, so finish() can find no Run while the children are being killed.
    auto runs = std::exchange(runs_, {});
    for (auto& run : runs) {
        run->limit.cancel();
    }
    // Running children and killed ones not yet reaped alike: none outlives
    // the runner.
    for (QProcess* child : findChildren<QProcess*>()) {
        // Otherwise the kill would report back through finished to a runner that is being
        // destroyed.
        child->disconnect(this);
        child->kill();
        child->waitForFinished(1000);
    }
    for (auto& run : runs) {
        run->answer(std::nullopt);
    }
}

QCoro::Task<std::optional<QString>> SafariToolRunner::run(QString path, QStringList arguments)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        co_return std::nullopt;
    }
    bridgedetail::OneShot<std::optional<QString>> answer;
    auto owned = std::make_unique<Run>();
    Run* run = owned.get();
    run->answer = answer.resolver();
    run->child = new QProcess(this);
    run->child->setProgram(path);
    run->child->setArguments(arguments);
    run->child->setProcessChannelMode(QProcess::MergedChannels);
    run->child->setStandardInputFile(QProcess::nullDevice());
    runs_.push_back(std::move(owned));
    // Reads on even when the buffer is full, so the child is not left blocked on a full pipe: with
    // kKeptBytes held, left(0) adds nothing.
    connect(run->child, &QProcess::readyRead, this, [run] {
        const QByteArray chunk = run->child->readAll();
        run->output.append(chunk.left(std::max<qsizetype>(0, kKeptBytes - run->output.size())));
    });
    // QProcess sends no finished signal after a failed start, so without this the caller would
    // wait for the time limit. A crash does send finished and is answered there.
    connect(run->child, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish(run, std::nullopt);
        }
    });
    connect(run->child, &QProcess::finished, this, [this, run] {
        const QByteArray rest = run->child->readAll();
        run->output.append(rest.left(std::max<qsizetype>(0, kKeptBytes - run->output.size())));
        finish(run, SafariExtensionPolicy::toolOutputText(run->output));
    });
    run->limit = clock_.after(kTimeLimit, [this, run] {
        run->child->kill();
        finish(run, std::nullopt);
    });
    run->child->start();
    co_return co_await answer;
}

void SafariToolRunner::finish(Run* run, std::optional<QString> answer)
{
    const auto it = std::find_if(runs_.begin(), runs_.end(), [run](const auto& r) { return r.get() == run; });
    if (it == runs_.end()) {
        return;
    }
    // Keeps the Run alive until this function returns. The signal handlers hold raw pointers to
    // it, so they are disconnected before it goes.
    std::unique_ptr<Run> done = std::move(*it);
    runs_.erase(it);
    done->limit.cancel();
    QProcess* child = done->child;
    child->disconnect(this);
    // Deleted later, not at once, because this may be running inside one of the child's own
    // signals.
    if (child->state() == QProcess::NotRunning) {
        child->deleteLater();
    } else {
        // Killed and not yet reaped: gone once the system says so.
        connect(child, &QProcess::finished, child, &QObject::deleteLater);
    }
    done->answer(std::move(answer));
}

} // namespace larkspin
