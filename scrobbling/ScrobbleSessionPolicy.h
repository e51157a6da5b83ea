#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The rules of one play session: how listening time accumulates from
// progress samples, when a replay counts as a loop, and what a closing
// records. Times are ms since 1970, positions and lengths seconds.
namespace larkspin::ScrobbleSessionPolicy {

struct Session {
    qint64 startedAt = 0;
    qint64 lastSampleAt = 0;
    double lastPosition = 0;
    double playedSeconds = 0;
    std::optional<double> durationSeconds;
    bool wasUserInitiated = false;
    bool isAd = false;
};

struct Sample {
    double currentTime = 0;
    std::optional<double> duration;
    bool isPlaying = false;
    bool isAd = false;
};

// A playing sample back near the start of a track long past its middle: the
// track started over.
bool isLoop(const Session& session, const Sample& sample);

// Applies a sample that is not a loop, taken at nowMs.
void apply(Session& session, const Sample& sample, qint64 nowMs);

struct Closing {
    double playedSeconds = 0;
    std::optional<double> validDuration;
    std::optional<double> completion;
    // A real listen: goes into play_events and to the sink.
    bool qualified = false;
    // Not a listen but long enough to count as skipped.
    bool skip = false;
};

Closing close(const Session& session, qint64 endedAtMs);

// "scrobble finalize key=… source=… played=12.3 reason=… valid=true"
QString closingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                    bool qualified);
// The line of a closing whose play could not be written: "scrobble record
// failed key=… source=… played=12.3 reason=… valid=true error=…".
QString failedClosingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                          bool qualified, const QString& error);

} // namespace larkspin::ScrobbleSessionPolicy
