#pragma once

#include "core/PlayerState.h"

#include <QString>

#include <optional>

namespace larkspin {

// What the now-playing coordinator drives of the Subsonic player. The
// Subsonic store implements it.
class SubsonicPlayback {
public:
    virtual ~SubsonicPlayback() = default;

    // The store's current playback as a display state ("playing", "paused"
    // or "idle").
    virtual PlayerState snapshotPlayerState() const = 0;

    virtual void previous() = 0;
    virtual void togglePlayPause() = 0;
    virtual void next() = 0;

    // The queue player: rate above 0, pause, play, and whether its current
    // item failed to load.
    virtual bool isPlaying() const = 0;
    virtual void pause() = 0;
    virtual void play() = 0;
    virtual bool currentItemFailed() const = 0;

    // Builds the stream for the current queue entry and starts it, from the
    // given second or from the start.
    virtual void playCurrentTrack(std::optional<double> resumeAt) = 0;

    // Pings the server at most every 6 s unless forced.
    virtual void scheduleHealthCheck(const QString& reason, bool force) = 0;

    // Posts AppNotifications::subsonicStateChanged with the reason and the state.
    virtual void publishStateChange(const QString& reason) = 0;

    virtual void seek(double seconds) = 0;

    virtual std::optional<QString> activeTrackId() const = 0;
};

} // namespace larkspin
