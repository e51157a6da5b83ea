#pragma once

#include "scrobbling/ScrobbleTrackDescriptor.h"

#include <optional>

namespace larkspin {

// The play log's receiver of session starts and qualified plays. Called on
// the play log's worker thread from inside its operations: an implementation
// only copies the values and posts its work to the main thread.
class ScrobbleSink {
public:
    virtual ~ScrobbleSink() = default;

    virtual void sessionStarted(const ScrobbleTrackDescriptor& track) = 0;
    // durationSeconds: the track length when the session knew a valid one.
    virtual void sessionQualified(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, double playedSeconds,
                                  std::optional<double> durationSeconds) = 0;
};

} // namespace larkspin
