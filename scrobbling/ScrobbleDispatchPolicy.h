#pragma once

#include "scrobbling/ScrobbleService.h"
#include "scrobbling/ScrobbleTrackDescriptor.h"

#include <optional>

namespace larkspin {

// Rules of the hand-over from the play log to the services.
namespace ScrobbleDispatchPolicy {

// The track as announced: cleaned like a submission, no time, no length.
std::optional<ScrobblePlay> announcement(const ScrobbleTrackDescriptor& track);

// The play as sent, or none when it stays in the local play log only: the
// title and artist cleaned (none when either cleans to nothing), the album
// trimmed, the start truncated to whole seconds and the length rounded half
// away from zero. Without a length 240 s of listening are needed; with one,
// a track over 30 s heard for half its length or 240 s.
std::optional<ScrobblePlay> submission(const ScrobbleTrackDescriptor& track, qint64 startedAtMs,
                                       double playedSeconds, std::optional<double> durationSeconds);

} // namespace ScrobbleDispatchPolicy

} // namespace larkspin
