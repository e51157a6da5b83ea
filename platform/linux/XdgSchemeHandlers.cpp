/*
 * Asks xdg-mime in a child process which desktop entry handles a scheme and hands the answer to a
 * callback. A bad scheme name is answered at once, without a process. Otherwise several events can
 * end the wait, and all go through one closure that lets only the first of them answer and cleans
 * up the process.
 */
#include "platform/linux/XdgSchemeHandlers.h"

#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace larkspin {

XdgSchemeHandlers::XdgSchemeHandlers(Clock& clock, QProcessEnvironment environment)
    : clock_(clock), environment_(std::move(environment))
{
}

bool XdgSchemeHandlers::isSchemeName(const QString& scheme)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{0,63}$"));
    return name.match(scheme).hasMatch();
}

std::optional<QString> XdgSchemeHandlers::handlerFromOutput(const QByteArray& output)
{
    const QString first = QString::fromUtf8(output).section(QLatin1Char('\n'), 0, 0).trimmed();
    return first.isEmpty() ? std::nullopt : std::optional<QString>(first);
}

void XdgSchemeHandlers::handlerFor(const QString& scheme, std::function<void(std::optional<QString>)> done)
{
    if (!isSchemeName(scheme)) {
        done(std::nullopt);
        return;
    }
    auto* process = new QProcess;
    process->setProcessEnvironment(environment_);
    process->setProgram(QStringLiteral("xdg-mime"));
    process->setArguments({QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("x-scheme-handler/") + scheme.toLower()});
    process->setStandardInputFile(QProcess::nullDevice());
    // Whichever comes first answers: the end of the process, a failure to
    // start, or the time limit.
    struct Pending {
        std::function<void(std::optional<QString>)> done;
        Clock::TimerHandle limit;
    };
    // Shared, because the closure is copied into both connections and the timer, and every copy
    // must see whether the answer was given.
    auto pending = std::make_shared<Pending>(Pending{std::move(done), {}});
    const auto answer = [pending, process](std::optional<QString> handler) {
        if (!pending->done) {
            return;
        }
        pending->limit.cancel();
        // Emptying done marks the request as answered. The signals are cut before the kill, so the
        // end it causes is not reported, and deletion is deferred because this may run inside one
        // of the process's own signals.
        const auto done = std::exchange(pending->done, {});
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
        }
        process->deleteLater();
        done(std::move(handler));
    };
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0 ? handlerFromOutput(process->readAllStandardOutput())
                                                          : std::nullopt);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError error) {
        // A process that fails to start never emits finished; a crash does, and is left to that
        // handler.
        if (error == QProcess::FailedToStart) {
            answer(std::nullopt);
        }
    });
    // Armed before the start, so that a failure reported from within start() already finds the
    // timer to cancel.
    pending->limit = clock_.after(answerTimeout, [answer] { answer(std::nullopt); });
    process->start();
}

} // namespace larkspin
