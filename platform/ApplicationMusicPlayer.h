#pragma once

#include "platform/MusicCatalog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The system's music player inside this application: a queue of songs it
// streams itself. One per process; used on the main thread only.
class ApplicationMusicPlayer {
public:
    enum class PlaybackStatus { stopped, playing, paused, interrupted, seekingForward, seekingBackward };
    enum class RepeatMode { none, all, one };

    struct Entry {
        QString title;
        std::optional<QString> subtitle;
        std::optional<MusicArtwork> artwork;
        // Present when the entry is a song (and not another kind of item).
        std::optional<MusicSong> song;

        bool operator==(const Entry&) const = default;
    };

    virtual ~ApplicationMusicPlayer() = default;

    virtual std::optional<Entry> currentEntry() const = 0;
    virtual PlaybackStatus playbackStatus() const = 0;
    virtual std::optional<RepeatMode> repeatMode() const = 0;
    virtual void setRepeatMode(RepeatMode mode) = 0;
    // Seconds into the current entry; may be negative while it loads.
    virtual double playbackTime() const = 0;
    virtual void setPlaybackTime(double seconds) = 0;

    // A new queue of `songs`, at `startIndex`; playback waits for play().
    virtual void setQueue(QList<MusicSong> songs, int startIndex) = 0;
    // The errors carry the framework's sentence in `description`.
    virtual QCoro::Task<std::optional<MusicCatalogError>> play() = 0;
    virtual void pause() = 0;
    virtual QCoro::Task<std::optional<MusicCatalogError>> skipToNextEntry() = 0;
    virtual QCoro::Task<std::optional<MusicCatalogError>> skipToPreviousEntry() = 0;
    virtual void restartCurrentEntry() = 0;
};

} // namespace larkspin
