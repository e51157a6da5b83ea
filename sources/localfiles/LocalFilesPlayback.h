#pragma once

#include "core/PlayerState.h"

#include <QString>

#include <optional>

namespace larkspin {

// What the now-playing coordinator drives of the local-files player. The
// local-files store implements it; the coordinator never sees the store's
// library or queue types.
class LocalFilesPlayback {
public:
    virtual ~LocalFilesPlayback() = default;

    // The player's current track, times, artwork and state word
    // ("playing", "paused" or "idle").
    virtual PlayerState snapshotPlayerState() const = 0;

    virtual void previous() = 0;
    virtual void togglePlayPause() = 0;
    virtual void next() = 0;
    virtual void resume() = 0;
    virtual void seek(double seconds) = 0;

    // The queue player's rate is above 0.
    virtual bool isPlaying() const = 0;
    virtual void pause() = 0;

    // Posts AppNotifications::localFilesStateChanged with the reason and the state.
    virtual void publishStateChange(const QString& reason) = 0;

    virtual std::optional<QString> activeTrackId() const = 0;
};

} // namespace larkspin
