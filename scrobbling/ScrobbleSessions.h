#pragma once

#include <QString>

namespace larkspin {

// The play log's open play session, as the now-playing coordinator ends it on
// a source switch and at termination. The local play log implements it.
class ScrobbleSessions {
public:
    virtual ~ScrobbleSessions() = default;

    virtual bool hasActiveSession() const = 0;

    // Qualifies and records the open session ending at endedAtMs (ms since
    // 1970) with the reason; does nothing without an open session. Blocks at
    // most timeoutMs, so termination never waits on a stuck log.
    virtual void endActiveSession(qint64 endedAtMs, const QString& reason, int timeoutMs) = 0;
};

} // namespace larkspin
