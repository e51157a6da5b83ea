#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>

class QQmlEngine;
class QWindow;

namespace larkspin {

class AccentColorResolver;
class ArtworkService;
class Clock;
class DesktopLyricsStatus;
class HeartBridge;
class LyricsEngine;
class NotchPlayerController;
class NotchWindowFactory;
class NowPlayingService;
class ScreenWindows;
class SettingsStore;
class TrackpadGestureService;

// The notch player: its controller over the X11 notch window, what it shows
// (the settings, the lyric line of the song on display and its lane's
// measured width) and when it re-places itself. Made once the notch is
// chosen (DesktopSurfacesWiring); the window comes only when the song is to
// show in the notch. Main thread.
class NotchWiring {
public:
    struct Services {
        Clock& clock;
        SettingsStore& settings;
        LyricsEngine& lyrics;
        NowPlayingService& nowPlaying;
        // None where desktop lyrics cannot show.
        DesktopLyricsStatus* desktopLyrics = nullptr;
        // The window manager's list, shared with the desktop lyrics.
        ScreenWindows* windows = nullptr;
        HeartBridge& heart;
        TrackpadGestureService* gestures = nullptr;
        ArtworkService& artwork;
        AccentColorResolver& accent;
        std::function<void()> openPlayer;
        std::function<void()> openSettings;
        std::function<bool()> reduceMotion;
        std::function<bool()> adPlaying;
        std::function<void(const QString& message, const QString& category)> log;
    };

    explicit NotchWiring(Services services);
    ~NotchWiring();

    NotchPlayerController& player() const { return *controller_; }
    // The song shows in the notch: chosen, and possible here.
    bool songInNotch() const { return songShowsInNotch(s_.settings); }
    // The same answer before any notch is made.
    static bool songShowsInNotch(const SettingsStore& settings);
    // The settings choose the notch for the song, possible here or not.
    static bool chosen(const SettingsStore& settings);
    // The width the current song's lyric lines need, measured once per song,
    // line set, letters and artwork setting.
    double notchLaneWidth();
    bool isNotchWindow(const QWindow* window) const;

    // The notch follows its settings, the lyrics and the desktop lyrics' line
    // from here on; `displayChanged` runs after the notch took a change of
    // where the song shows.
    void installSubscriptions(std::function<void()> displayChanged);

private:
    Services s_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<NotchWindowFactory> windowFactory_;
    QString laneKey_;
    double laneValue_ = 0;
    std::vector<QMetaObject::Connection> connections_;
    // Last: it goes first, with its window, while what it shows still exists.
    std::unique_ptr<NotchPlayerController> controller_;
};

} // namespace larkspin
