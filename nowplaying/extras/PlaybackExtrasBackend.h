#pragma once

#include <QCoroTask>

#include <optional>

namespace larkspin {

class PlaybackExtrasController;

// One source's side of the playback extras: where its speed and volume go,
// what it reports of them and how its mute is read. The composition root
// makes one per source; whether a source has a speed at all is its profile's
// (SourceProfile::speedControl), not the backend's. Volumes are fractions
// 0 ... 1 here; each backend converts at its own edge. Main thread.
class PlaybackExtrasBackend {
public:
    enum class MuteReading {
        // The source says whether it is muted (a tab's flag, a player's).
        reported,
        // The source has no mute of its own to read: silence is a volume read
        // at or below 0.001, and its last audible volume is kept so that a
        // mute the application left behind can be undone at the next launch.
        bySilence,
    };

    virtual ~PlaybackExtrasBackend() = default;

    virtual MuteReading muteReading() const = 0;
    // With `reported`: whether the source is muted now; false when unknown.
    virtual bool isMutedNow() const { return false; }
    // The speed the source reports, as it came; none when it reports none.
    virtual std::optional<double> reportedRate() const { return std::nullopt; }
    // A speed cannot be set now (an advert plays); the extras owe it.
    virtual bool refusesSpeedNow() const { return false; }
    // Sends a speed that passed the rate rule; failures are not reported.
    virtual void applyRate(double) {}

    // None when the source does not answer.
    virtual QCoro::Task<std::optional<double>> fetchVolume() = 0;
    virtual QCoro::Task<> setVolume(double level) = 0;
    // Where a volume slide starts (`published` is the extras' volume); none:
    // no slide may start.
    virtual std::optional<double> slideStartLevel(bool /*tabConnected*/, double published) const
    {
        return published;
    }
    // The source's services have started: what the source reports of
    // itself by its own (the tab's states) reaches `extras` while it lives.
    virtual void follow(PlaybackExtrasController& /*extras*/) {}
};

} // namespace larkspin
