#pragma once

#include "core/PlayerState.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// What the now-playing coordinator drives of a source that plays in the app
// (local files, Subsonic). The source's store implements it; the coordinator
// never sees the store's library or queue types.
class InAppPlayback {
public:
    virtual ~InAppPlayback() = default;

    // The player's current track, times, artwork and state word
    // ("playing", "paused" or "idle").
    virtual PlayerState snapshotPlayerState() const = 0;

    virtual void previous() = 0;
    virtual void togglePlayPause() = 0;
    virtual void next() = 0;
    // Plays the current item; one the player does not hold (after a relaunch,
    // a stop or the end of the queue) or that failed is opened again.
    virtual void resume() = 0;
    virtual void seek(double seconds) = 0;

    // The queue player's rate is above 0.
    virtual bool isPlaying() const = 0;
    virtual void pause() = 0;

    // Tells the source's driver that the state changed: the reason and the state.
    virtual void publishStateChange(const QString& reason) = 0;

    // Who hears the state changes the store publishes (its driver), called
    // at once on the store's thread; one listener, none: nobody is told.
    using StateListener = std::function<void(const QString& reason, const PlayerState& state)>;
    void setStateListener(StateListener listener) { stateListener_ = std::move(listener); }

    virtual std::optional<QString> activeTrackId() const = 0;

    // Why nothing plays and what to do about it, while the source has no
    // song in its player and something to say (songs that would not play,
    // a folder that is gone); none otherwise.
    virtual std::optional<QString> stoppedMessage() const { return std::nullopt; }

    // The user switched to this source; one behind a server checks it at once.
    virtual void sourceSelected() = 0;

    // The song the source's state file names, read after a relaunch. A store
    // without a song of its own takes it as its current one, so that a play
    // request opens it again (where it stood, when the store can resume).
    virtual void restoreSong(const PlayerState& restored) {}

    // Whether the song the snapshot names has been heard to play. Only such a
    // song becomes the source's last song, the one the state file keeps for
    // a relaunch: a file that cannot be played never replaces the one before.
    virtual bool shownSongHasPlayed() const { return true; }

protected:
    void reportState(const QString& reason, const PlayerState& state) const
    {
        if (stateListener_) {
            stateListener_(reason, state);
        }
    }

private:
    StateListener stateListener_;
};

} // namespace larkspin
