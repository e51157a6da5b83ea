#pragma once

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "scrobbling/ScrobbleTrackDescriptor.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class ScrobbleSessions;
class SourceDriver;

// The coordinator's side of the play log: one step per published state opens,
// feeds and ends the coordinator's own listening session, and the ticks of
// the shown position feed it as published states do.
class PlayLogHandOff {
public:
    // `sessions` none: the play log does not exist and nothing is handed off.
    // `activeChanged` hears each change of whether an own session is open.
    PlayLogHandOff(ScrobbleSessions* sessions, Clock& clock, std::function<void(bool active)> activeChanged);

    bool ownSessionActive() const { return ownSessionActive_; }

    // A published state of the source `driver` plays (none: no source).
    void follow(const PlayerState& state, const SourceDriver* driver);
    // The shown position moved on: a progress sample for the open session.
    void followTick(const PlayerState& state);
    // The user left the source: its open session is a song of that source.
    void endForSourceSwitch();
    // Ends whatever session is open (another player's too) and waits, at most
    // `timeoutMs`, for the play log to apply it.
    void endAnySessionAndWait(int timeoutMs);

private:
    std::optional<ScrobbleTrackDescriptor> descriptor(const PlayerState& state, const SourceDriver* driver) const;
    // A progress sample when the transport changed or the last one is 0.9 s old.
    void pushProgress(const PlayerState& state);
    // Ends the own session, never waiting for the play log.
    void endOwnSession(const QString& reason);
    void setOwnSessionActive(bool active);
    double nowSeconds() const;

    ScrobbleSessions* sessions_;
    Clock& clock_;
    std::function<void(bool)> activeChanged_;

    bool ownSessionActive_ = false;
    std::optional<QString> activeIdentity_;
    std::optional<LocalPlaybackSource> activeSource_;
    QString activeTrackKey_;
    double lastProgressPushAt_ = 0;
    QString lastTransportState_ = QStringLiteral("idle");
};

} // namespace larkspin
