#pragma once

#include <QObject>

#include <functional>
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

private:
    LyricsEngine& engine_;
    SettingsStore& settings_;
    std::function<NowPlayingService*()> nowPlaying_;
    std::function<bool()> adPlaying_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
