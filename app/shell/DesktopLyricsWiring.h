#pragma once

#include <functional>
#include <memory>

class QObject;
class QString;

namespace larkspin {

class AccentColorResolver;
class DesktopLyricsController;
class DesktopLyricsEnergyStatus;
class DesktopLyricsStatus;
class DesktopPicture;
class DesktopStageFactory;
class LyricsWiring;
class PlaybackExtrasController;
class NowPlayingService;
class PowerStatus;
class ScreenWindows;
class SerialQueue;
class SettingsStore;
class ShellPlatform;
class UserDefaults;
class DesktopScreenList;

// The desktop lyrics: their controller over the stage windows, the screens,
// the window list, the watcher of the session and the energy governor, and
// the two status objects the player and the settings read. Made at launch;
// the stage windows come only when desktop lyrics are switched on. Main
// thread.
class DesktopLyricsWiring {
public:
    struct Services {
        SettingsStore& settings;
        // Its engine; the feed tells the desktop lyrics every change of playback.
        LyricsWiring& lyrics;
        UserDefaults& defaults;
        // The clock, the screens, the battery, the power saving, the desktop's
        // animation and contrast settings, the login session, the screen
        // saver and sleep.
        ShellPlatform& platform;
        AccentColorResolver& accent;
        NowPlayingService& nowPlaying;
        // The player's speed.
        PlaybackExtrasController& extras;
        std::function<bool()> adPlaying;
        std::function<void(const QString& message, const QString& category)> log;
    };

    explicit DesktopLyricsWiring(Services services);
    ~DesktopLyricsWiring();

    DesktopLyricsStatus& status() const { return *status_; }
    // The status for the player's button, or none where no stage can be made
    // (the button then stays away).
    DesktopLyricsStatus* statusWhereAvailable() const { return stagesAvailable() ? status_.get() : nullptr; }
    DesktopLyricsEnergyStatus& energyStatus() const { return *energyStatus_; }
    // Whether this desktop can have stages at all (X11 with a compositor).
    bool stagesAvailable() const;
    // The window manager's list of windows, which the notch reads too.
    ScreenWindows* screenWindows() const { return windows_.get(); }
    // A clean quit.
    void recordCleanExit();

private:
    std::unique_ptr<DesktopLyricsStatus> status_;
    std::unique_ptr<DesktopLyricsEnergyStatus> energyStatus_;
    std::unique_ptr<PowerStatus> powerStatus_;
    std::unique_ptr<ScreenWindows> windows_;
    std::unique_ptr<DesktopScreenList> screenList_;
    std::unique_ptr<DesktopPicture> picture_;
    std::unique_ptr<SerialQueue> watcherQueue_;
    std::unique_ptr<DesktopStageFactory> stageFactory_;
    // Last: it goes first, while everything it holds still exists.
    std::unique_ptr<DesktopLyricsController> controller_;
};

} // namespace larkspin
