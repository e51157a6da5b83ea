#pragma once

#include "scrobbling/ScrobbleService.h"
#include "scrobbling/ScrobbleSink.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace larkspin {

class ScrobblePreferences;


// The play log's sink: announces each session's track as now playing and
// queues the plays that pass the submission rule, in every service, unless
// the source's scrobble switch is off. The store calls it on its own thread;
// the decision is made there and the service calls wait for the main thread,
// where the switch is read when the job runs.
class ScrobbleDispatcher final : public QObject, public ScrobbleSink {
    Q_OBJECT
public:
    ScrobbleDispatcher(ScrobblePreferences& preferences, std::vector<ScrobbleService*> services,
                       QObject* parent = nullptr);

    void sessionStarted(const ScrobbleTrackDescriptor& track) override;
    void sessionQualified(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, double playedSeconds,
                          std::optional<double> durationSeconds) override;

    // Runs the jobs handed over so far now (at quit, after the play log has
    // finished its last requests). Main thread.
    void runPendingJobs();

private:
    void post(LocalPlaybackSource source, std::function<void(ScrobbleService&)> call);

    ScrobblePreferences& preferences_;
    std::vector<ScrobbleService*> services_;
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

} // namespace larkspin
