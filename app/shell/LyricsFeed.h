#pragma once

#include "lyrics/LyricsTrackContext.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace larkspin {

class LyricsEngine;
class NowPlayingService;
class SettingsStore;

// Feeds the lyrics engine the coordinator's song, play state and clock while
// something shows lyrics, and its letters setting. Main thread.
class LyricsFeed : public QObject {
    Q_OBJECT
public:
    // The coordinator when it exists; whether YouTube plays an ad now.
    LyricsFeed(LyricsEngine& engine, SettingsStore& settings, std::function<NowPlayingService*()> nowPlaying,
               std::function<bool()> adPlaying, QObject* parent = nullptr);
    ~LyricsFeed() override;

    // The feed follows the display state and its settings from here on.
    void installSubscriptions();
    // The panel shows lyrics from now on, or no longer.
    void panelShowsLyrics();
    void panelHides();
    void feed();
    void followClock(double seconds);
    // A seek moved the shown position: the lyrics go there at once.
    void followSeek(double seconds);

    // Told the song, play state and advert at every feed and position tick,
    // whether or not the engine follows them (the desktop lyrics decide with
    // them when to follow).
    using PlaybackListener =
        std::function<void(const std::optional<LyricsTrackContext>& context, bool playing, bool isAd)>;
    void setPlaybackListener(PlaybackListener listener) { playbackListener_ = std::move(listener); }

    // The notch's lyric lane: whether it wants lyrics now (the notch shows
    // and its lyrics are on), and its re-placing after every feed.
    struct NotchLane {
        std::function<bool()> wanted;
        std::function<void()> placed;
    };
    void setNotchLane(NotchLane lane) { notchLane_ = std::move(lane); }

private:
    void tellListener();

    LyricsEngine& engine_;
    SettingsStore& settings_;
    std::function<NowPlayingService*()> nowPlaying_;
    std::function<bool()> adPlaying_;
    NotchLane notchLane_;
    PlaybackListener playbackListener_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
