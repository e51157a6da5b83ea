#pragma once

#include "core/PlayerState.h"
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
    // When it last became active, in milliseconds since 1970.
    virtual qint64 activatedAtMs() const = 0;
    // The title of its current entry; empty when none.
    virtual QString currentTitle() const = 0;
    // Stops and gives the source back to the Music app; `reason` is logged.
    virtual void yield(const QString& reason) = 0;

    virtual void previous() = 0;
    virtual void toggle() = 0;
    virtual void next() = 0;
    virtual void play() = 0;
    virtual void setRepeatMode(MusicRepeatMode mode) = 0;
    virtual void setPlaybackTime(double seconds) = 0;

    // Its current entry as the display should show it; none when it has
    // nothing to show. Reading may make it inactive (its queue ended, the
    // Music app plays another song).
    virtual QCoro::Task<std::optional<PlayerState>> pollState() = 0;
};

} // namespace larkspin
