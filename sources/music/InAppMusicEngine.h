#pragma once

#include "sources/music/MusicKitNowPlaying.h"
#include "sources/music/MusicRepeatMode.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

// What the Music driver asks of the in-app Apple Music player. While it is
// active it, not the Music app, is the Music source: commands, polls, repeat
// and seek go to it.
class InAppMusicEngine {
public:
    virtual ~InAppMusicEngine() = default;

    virtual bool isActive() const = 0;
    // When a play last started it, in seconds since 1970.
    virtual double activatedAt() const = 0;
    // The title of its current entry while active; empty otherwise.
    virtual QString currentTitle() const = 0;
    // Its queue has run out: active for over 5 s and stopped for 2 s.
    virtual bool queueHasEnded(double now) = 0;
    // What the player holds now; none without a current entry.
    virtual std::optional<MusicKitNowPlaying> snapshot() const = 0;
    // Stops being the Music source; `reason` is logged.
    virtual void deactivate(const QString& reason) = 0;
    // Pauses the player if it plays, then deactivates.
    virtual void yield(const QString& reason) = 0;

    virtual QCoro::Task<> previous() = 0;
    virtual QCoro::Task<> toggle() = 0;
    virtual QCoro::Task<> next() = 0;
    virtual QCoro::Task<> play() = 0;
    virtual void setRepeatMode(MusicRepeatMode mode) = 0;
    virtual void setPlaybackTime(double seconds) = 0;
};

} // namespace larkspin
