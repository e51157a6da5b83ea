#pragma once

#include "scrobbling/ScrobbleTrackDescriptor.h"

#include <QString>

#include <optional>

namespace larkspin {

// The play log's sessions as its feeders (the now-playing coordinator and the
// other-players scrobbler) drive them. Every request returns at once and is
// applied in the order issued. `onlyKey`, when given, limits a request to a
// session of that track key, so a feeder never touches a session it did not
// open.
class ScrobbleSessions {
public:
    virtual ~ScrobbleSessions() = default;

    // Starts a session at startedAtMs (ms since 1970), closing a different
    // running one first ("track-switch"). Without `restart`, a request for the
    // running source and track key changes nothing.
    virtual void beginSession(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, bool wasUserInitiated,
                              bool restart) = 0;
    // One sample of the running session, timed when it is issued.
    virtual void updateProgress(double currentTime, std::optional<double> duration, bool isPlaying, bool isAd,
                                const std::optional<QString>& onlyKey = std::nullopt) = 0;
    // Qualifies and records the running session as ending at endedAtMs.
    virtual void endSession(qint64 endedAtMs, const QString& reason,
                            const std::optional<QString>& onlyKey = std::nullopt) = 0;
    // Forgets the running session unrecorded.
    virtual void discardSession(const std::optional<QString>& onlyKey = std::nullopt) = 0;

    // Blocks at most timeoutMs until every request issued so far has been
    // applied; termination's last word. True when they all were.
    virtual bool waitForRequests(int timeoutMs) = 0;
};

} // namespace larkspin
