#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace larkspin {

// Runs the Spotify app's scripts through the Mac's script runner program, one
// at a time in the order they were asked for, each in a child process of its
// own with the script as a single argument (no shell, no file). A script gets
// its wall limit from the moment its child starts; past it the child is asked
// to end, and 0.5 s later killed. Nothing here blocks the main thread: the
// child's end is a signal, the limits are timers on the injected clock.
class SpotifyScriptRunner final : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& message)>;

    static constexpr Clock::Duration terminateGrace{500};
    static constexpr Clock::Duration killGrace{500};
    // The error text a failure log line keeps.
    static constexpr int loggedErrorLength = 200;

    SpotifyScriptRunner(Clock& clock, Log log, QString program = QStringLiteral("/usr/bin/osascript"),
                        QObject* parent = nullptr);
    // Kills a child still running; scripts still waiting answer none.
    ~SpotifyScriptRunner() override;

    // The script's standard output, trimmed; none when it could not start,
    // ran past its limit, exited with a failure or printed nothing.
    QCoro::Task<std::optional<QString>> run(QString script, Clock::Duration wallLimit);

    // The last run that failed said the user refused us control of the app;
    // the next run that succeeds clears it.
    bool automationDenied() const { return automationDenied_; }

signals:
    void automationDeniedChanged();

private:
    struct Pending;
    struct Job {
        QString script;
        Clock::Duration limit;
        std::shared_ptr<Pending> pending;
    };
    class Answer;

    void startNext();
    void finish(std::optional<QString> answer);
    void childEnded(int exitCode);
    void timedOut();
    void setAutomationDenied(bool denied);
    void log(const QString& message) const;

    Clock& clock_;
    Log log_;
    QString program_;
    std::deque<Job> queue_;
    std::optional<Job> current_;
    QProcess* child_ = nullptr;
    Clock::TimerHandle limitTimer_;
    bool pastLimit_ = false;
    bool automationDenied_ = false;
};

} // namespace larkspin
