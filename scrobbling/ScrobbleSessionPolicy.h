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
    // The last sample said paused: nothing was heard between it and the next
    // one, whatever the position did meanwhile (a seek while paused).
    bool lastSampleWasPaused = false;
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

// Applies a sample that is not a loop, taken at nowMs. Listening time is the
// track's time heard: what playing moved the position on by, at whatever
// rate it plays. A jump of the position further than playing could have
// carried it (a seek forward) or backwards (a seek back, then heard again)
// counts only the wall time between the samples, and a position standing at
// the track's end counts nothing. A paused sample counts what was heard up to
// it; the time until the next sample does not count.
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

// The time since the last sample counts (under 3 s) when that sample was
// playing short of the track's end.
Closing close(const Session& session, qint64 endedAtMs);

// "scrobble finalize key=… source=… played=12.3 reason=… valid=true"
QString closingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                    bool qualified);
// The line of a closing whose play could not be written: "scrobble record
// failed key=… source=… played=12.3 reason=… valid=true error=…".
QString failedClosingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                          bool qualified, const QString& error);

} // namespace larkspin::ScrobbleSessionPolicy
