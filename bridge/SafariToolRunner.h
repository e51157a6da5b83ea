#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

// Runs the system tools that read and repair the Safari extension's
// registration: each run a child process of its own with its output and
// errors in one stream, answered with that text (1,500 characters at most,
// then "…") whatever its exit status. A tool that is missing, cannot start,
// or runs past 10 s (then killed) answers none, so nobody waits on a hung
// tool for the rest of the run. Main thread; the limit is a timer on the
// injected clock.
class SafariToolRunner final : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration kTimeLimit{10'000};

    explicit SafariToolRunner(Clock& clock, QObject* parent = nullptr);
    // Kills the children still running; their runs answer none.
    ~SafariToolRunner() override;

    // `path` empty: the tool is not on this system, none at once.
    QCoro::Task<std::optional<QString>> run(QString path, QStringList arguments);

    int runningCount() const { return static_cast<int>(runs_.size()); }

private:
    struct Run;
    void finish(Run* run, std::optional<QString> answer);

    Clock& clock_;
    std::vector<std::unique_ptr<Run>> runs_;
};

} // namespace larkspin
