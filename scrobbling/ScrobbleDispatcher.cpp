/*
 * Hands the play log's events to the scrobble services through a locked queue of jobs. An event is
 * first turned into a play or dropped by ScrobbleDispatchPolicy; post() then queues the call and
 * asks for a later turn, in which runPendingJobs() carries out the waiting jobs in order.
 */
#include "scrobbling/ScrobbleDispatcher.h"

#include "core/async/NextTurn.h"
#include "scrobbling/ScrobbleDispatchPolicy.h"
#include "scrobbling/ScrobblePreferences.h"

namespace larkspin {

ScrobbleDispatcher::ScrobbleDispatcher(ScrobblePreferences& preferences, std::vector<ScrobbleService*> services,
                                       QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , services_(std::move(services))
{
}

void ScrobbleDispatcher::sessionStarted(const ScrobbleTrackDescriptor& track)
{
    if (std::optional<ScrobblePlay> play = ScrobbleDispatchPolicy::announcement(track)) {
        // The job owns its copy of the play, since `track` belongs to the caller and may be gone
        // when the job runs.
        post(track.source, [play = std::move(*play)](ScrobbleService& service) {
            service.announceNowPlaying(play.artist, play.track, play.album);
        });
    }
}

void ScrobbleDispatcher::sessionQualified(const ScrobbleTrackDescriptor& track, qint64 startedAtMs,
                                          double playedSeconds, std::optional<double> durationSeconds)
{
    if (std::optional<ScrobblePlay> play =
            ScrobbleDispatchPolicy::submission(track, startedAtMs, playedSeconds, durationSeconds)) {
        post(track.source, [play = std::move(*play)](ScrobbleService& service) { service.enqueue(play); });
    }
}

void ScrobbleDispatcher::post(LocalPlaybackSource source, std::function<void(ScrobbleService&)> call)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back([this, source, call = std::move(call)] {
            // The switch as it is when the job runs.
            if (!preferences_.isEnabled(source)) {
                return;
            }
            // The services are plain pointers that the dispatcher does not own, so they must stay
            // alive as long as jobs can run.
            for (ScrobbleService* service : services_) {
                call(*service);
            }
        });
    }
    // Each post asks for its own turn. The first one to run empties the queue, and the others then
    // find nothing to do.
    onNextTurn(this, [this] { runPendingJobs(); });
}

void ScrobbleDispatcher::runPendingJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                return;
            }
            // The job is taken out under the lock but run after its release, so a job may post
            // again and the play log's thread does not wait for service calls.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace larkspin
