/*
 * Turns published player states into listening sessions in the play log. follow compares each
 * state's source and track key with the open session, then begins, feeds or ends one; followTick
 * only feeds. The active fields describe the session this class opened and are set and cleared
 * together, with activeIdentity_ telling whether there is one. Progress goes through pushProgress,
 * which limits how often samples are sent.
 */
#include "nowplaying/PlayLogHandOff.h"

#include "titles/TitleCleaner.h"
#include "nowplaying/SourceDriver.h"
#include "scrobbling/ScrobbleSessions.h"

namespace larkspin {

namespace {

constexpr double kProgressInterval = 0.9;

} // namespace

PlayLogHandOff::PlayLogHandOff(ScrobbleSessions* sessions, Clock& clock,
                               std::function<void(bool active)> activeChanged)
    : sessions_(sessions), clock_(clock), activeChanged_(std::move(activeChanged))
{
}

double PlayLogHandOff::nowSeconds() const
{
    return static_cast<double>(clock_.nowMs()) / 1000.0;
}

// Gives nothing when the state names no loggable song: a title that is empty after cleaning or
// still reads "loading...", no driver, or no key from the driver. follow then closes the open
// session.
std::optional<ScrobbleTrackDescriptor> PlayLogHandOff::descriptor(const PlayerState& state,
                                                                  const SourceDriver* driver) const
{
    const QString title = TitleCleaner::clean(state.track).trimmed();
    if (title.isEmpty() || title.toLower() == QLatin1String("loading...")) {
        return std::nullopt;
    }
    if (!driver) {
        return std::nullopt;
    }
    const std::optional<QString> key = driver->playLogKey(state);
    if (!key || key->isEmpty()) {
        return std::nullopt;
    }
    return ScrobbleTrackDescriptor{driver->playLogSource(), *key, title, state.artist.trimmed(),
                                   state.album.trimmed()};
}

void PlayLogHandOff::follow(const PlayerState& state, const SourceDriver* driver)
{
    if (sessions_ == nullptr) {
        return;
    }
    const bool idle = state.state == QLatin1String("idle");
    const std::optional<ScrobbleTrackDescriptor> track = descriptor(state, driver);
    if (!track) {
        if (activeIdentity_) {
            endOwnSession(idle ? QStringLiteral("idle") : QStringLiteral("missing-track"));
        }
        lastTransportState_ = state.state;
        return;
    }
    // The source is part of the identity, so equal keys from two sources count as different
    // tracks.
    const QString identity = rawValue(track->source) + QLatin1Char('|') + track->trackKey;
    const bool sameTrack = activeIdentity_ == identity && activeSource_ == track->source;
    // A stopped player that still shows a track is not listening to it: its
    // open session ends, and no session begins for it.
    if (idle) {
        // A last sample is sent before the session ends; the change to idle gets it past the
        // throttle.
        if (sameTrack) {
            pushProgress(state);
        }
        if (activeIdentity_) {
            endOwnSession(QStringLiteral("idle"));
        }
        lastTransportState_ = state.state;
        return;
    }
    if (!sameTrack) {
        // The old session is ended directly, not through endOwnSession, so ownSessionActive_ stays
        // true and listeners hear no off and on between two tracks.
        if (activeIdentity_) {
            sessions_->endSession(clock_.nowMs(),
                                  activeSource_ != track->source ? QStringLiteral("source-switch")
                                                                 : QStringLiteral("track-change"),
                                  activeTrackKey_);
        }
        activeIdentity_ = identity;
        activeSource_ = track->source;
        activeTrackKey_ = track->trackKey;
        // Clears the previous track's push time, so it does not hold back the first sample of this
        // one.
        lastProgressPushAt_ = 0;
        // Announced before the begin, so the other-players scrobbler's
        // discard of its own session reaches the play log first.
        setOwnSessionActive(true);
        sessions_->beginSession(*track, clock_.nowMs(), false, false);
    }
    pushProgress(state);
}

void PlayLogHandOff::followTick(const PlayerState& state)
{
    // The play log counts listening from the position, so it follows the
    // ticks as it follows published states (throttled alike).
    if (activeIdentity_) {
        pushProgress(state);
    }
}

void PlayLogHandOff::endForSourceSwitch()
{
    if (activeIdentity_) {
        endOwnSession(QStringLiteral("source-switch"));
    }
}

void PlayLogHandOff::endAnySessionAndWait(int timeoutMs)
{
    if (sessions_ == nullptr) {
        return;
    }
    sessions_->endSession(clock_.nowMs(), QStringLiteral("app-terminate"));
    sessions_->waitForRequests(timeoutMs);
}

void PlayLogHandOff::pushProgress(const PlayerState& state)
{
    const double now = nowSeconds();
    // With ticks 0.25 s apart, a sample at 0 is followed by the one at 1.0; those between are
    // skipped. A changed transport word is sent at once.
    if (state.state == lastTransportState_ && now - lastProgressPushAt_ < kProgressInterval) {
        return;
    }
    lastTransportState_ = state.state;
    lastProgressPushAt_ = now;
    const std::optional<double> duration = state.duration > 0 ? std::optional<double>(state.duration) : std::nullopt;
    sessions_->updateProgress(state.position, duration, state.state == QLatin1String("playing"), false,
                              activeTrackKey_);
}

void PlayLogHandOff::endOwnSession(const QString& reason)
{
    if (sessions_ != nullptr) {
        // The key has to be handed over before it is cleared below.
        sessions_->endSession(clock_.nowMs(), reason, activeTrackKey_);
    }
    activeIdentity_.reset();
    activeSource_.reset();
    activeTrackKey_.clear();
    lastProgressPushAt_ = 0;
    setOwnSessionActive(false);
}

void PlayLogHandOff::setOwnSessionActive(bool active)
{
    if (ownSessionActive_ != active) {
        // Stored before the call, so a listener that asks ownSessionActive already gets the new
        // value.
        ownSessionActive_ = active;
        activeChanged_(active);
    }
}

} // namespace larkspin
