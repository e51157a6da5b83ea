/*
 * Keeps the current picture by running a command-line tool in child processes. ask() runs the tool
 * once and delivers at most one answer; read() chains two such questions, because the first answer
 * decides the key of the second. The monitor children started by the constructor call read() again
 * whenever they print something. A generation counter lets only the newest read store its result,
 * so overlapping reads cannot put an older picture over a newer one.
 */
#include "platform/linux/GnomeDesktopPicture.h"

#include "platform/linux/DesktopPicturePolicy.h"

#include <QPointer>
#include <QProcess>

#include <memory>

namespace larkspin {

namespace {

// Far above any printed URI; more is not the tool's answer.
constexpr qint64 maxOutputBytes = 64 * 1024;

} // namespace

GnomeDesktopPicture::GnomeDesktopPicture(Clock& clock, QProcessEnvironment environment, QString program,
                                         QObject* parent)
    : DesktopPicture(parent), clock_(clock), environment_(std::move(environment)), program_(std::move(program))
{
    monitor({QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.background")});
    // Limited to one key, so that changes to the schema's other settings start no read.
    monitor({QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")});
    read();
}

GnomeDesktopPicture::~GnomeDesktopPicture()
{
    // The children are ours; their answers must not reach a half-destroyed
    // object.
    for (QProcess* child : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected first, because waitForFinished() can itself emit the signals the handlers
        // listen to.
        child->disconnect();
        child->kill();
        child->waitForFinished(1000);
    }
}

std::optional<QString> GnomeDesktopPicture::pictureFile(const QString&) const
{
    return picture_;
}

QProcess* GnomeDesktopPicture::makeChild(const QStringList& arguments)
{
    auto* child = new QProcess(this);
    child->setProcessEnvironment(environment_);
    child->setProgram(program_);
    child->setArguments(arguments);
    // The tool gets no input to wait for, and its error output is discarded instead of piling up
    // unread in the QProcess.
    child->setStandardInputFile(QProcess::nullDevice());
    child->setStandardErrorFile(QProcess::nullDevice());
    return child;
}

void GnomeDesktopPicture::read()
{
    // Outdates every read in flight: once this one is 4, the answers of read 3 are dropped at
    // whichever of the two checks they reach next.
    const quint64 generation = ++generation_;
    ask({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")},
        [this, generation](std::optional<QByteArray> scheme) {
            if (generation != generation_) {
                return;
            }
            // A failed scheme question counts as not dark, so the picture is still asked for.
            const bool dark = scheme && DesktopPicturePolicy::prefersDark(*scheme);
            ask({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                 dark ? QStringLiteral("picture-uri-dark") : QStringLiteral("picture-uri")},
                [this, generation](std::optional<QByteArray> uri) {
                    if (generation != generation_) {
                        return;
                    }
                    // A failed question gives no picture, and that replaces an earlier one too.
                    auto picture = uri ? DesktopPicturePolicy::gnomePicture(*uri) : std::nullopt;
                    if (picture != picture_) {
                        picture_ = std::move(picture);
                        emit changed();
                    }
                });
        });
}

void GnomeDesktopPicture::ask(const QStringList& arguments, Answer answer)
{
    QProcess* child = makeChild(arguments);
    // Whichever comes first answers: the end of the child, a failure to
    // start, or the time limit. The run lives as long as the child's
    // connections, so the limit's timer ends with the child (or with us).
    struct Run {
        Answer answer;
        Clock::TimerHandle limit;
    };
    auto run = std::make_shared<Run>(Run{std::move(answer), {}});
    const auto finish = [child](const std::shared_ptr<Run>& run, std::optional<QByteArray> output) {
        if (!run->answer) {
            return;
        }
        // Emptying the stored answer marks the run as done: a later call returns at the check
        // above.
        const Answer answer = std::exchange(run->answer, {});
        run->limit.cancel();
        // Must come before the kill below, whose signals would otherwise run the handlers again.
        // It also ends the handlers' hold on the run.
        child->disconnect();
        // Destroying a QProcess that still runs would block until its child ends, so only one that
        // is not running is deleted right away.
        if (child->state() == QProcess::NotRunning) {
            child->deleteLater();
        } else {
            // Gone once reaped, not before.
            QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
            child->kill();
        }
        // Comes last, when this child is dealt with, since the answer may start the next question.
        answer(std::move(output));
    };
    QObject::connect(child, &QProcess::finished, child, [child, run, finish](int code, QProcess::ExitStatus status) {
        const QByteArray output = child->readAllStandardOutput();
        // Output of exactly 65536 bytes still counts; one byte more, a crash or a nonzero exit
        // code gives no answer.
        const bool ok = status == QProcess::NormalExit && code == 0 && output.size() <= maxOutputBytes;
        finish(run, ok ? std::optional(output) : std::nullopt);
    });
    QObject::connect(child, &QProcess::errorOccurred, child, [run, finish](QProcess::ProcessError error) {
        // A crash is followed by finished(), which answers for it; a failed start is not.
        if (error == QProcess::FailedToStart) {
            finish(run, std::nullopt);
        }
    });
    // The run holds the timer's handle, so the timer must not hold the run in turn. If the limit
    // is reached after the run has gone, the lock fails and nothing happens.
    const std::weak_ptr<Run> weakRun = run;
    run->limit = clock_.after(answerTimeout, [weakRun, finish] {
        if (const auto run = weakRun.lock()) {
            finish(run, std::nullopt);
        }
    });
    child->start();
}

void GnomeDesktopPicture::monitor(const QStringList& arguments)
{
    QProcess* child = makeChild(arguments);
    // Each printed line is one change; what it says is asked again in full.
    QObject::connect(child, &QProcess::readyReadStandardOutput, this, [this, child] {
        // Read only to empty the buffer, which would otherwise grow for as long as the monitor
        // runs.
        child->readAllStandardOutput();
        read();
    });
    child->start();
}

} // namespace larkspin
