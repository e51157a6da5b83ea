#pragma once

#include "lyrics/LyricsTrackContext.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QString;

namespace larkspin {

class AccentColorResolver;
class BatteryPower;
class Clock;
class DesktopAnimations;
class DesktopLyricsController;
class DesktopLyricsEnergyGovernor;
class DesktopLyricsEnergyStatus;
class DesktopLyricsStatus;
class DesktopPicture;
class DesktopStageFactory;
class LoginSession;
class LowPowerMode;
class LyricsEngine;
class NowPlayingService;
class PowerStatus;
class ScreenSaverState;
class ScreenWindows;
class Screens;
class SerialQueue;
class SettingsStore;
class SleepWake;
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
        LyricsEngine& engine;
        UserDefaults& defaults;
        Clock& clock;
        const Screens& screens;
        BatteryPower& battery;
        LowPowerMode& lowPowerMode;
        DesktopAnimations* animations;
        LoginSession& session;
        ScreenSaverState& screenSaver;
        SleepWake& sleepWake;
        AccentColorResolver& accent;
        NowPlayingService& nowPlaying;
        std::function<bool()> adPlaying;
        // The player's speed, and a way to hear it change.
        std::function<double()> playbackRate;
        std::function<void(QObject* context, std::function<void()> changed)> followPlaybackRate;
        std::function<void(const QString& message, const QString& category)> log;
    };

    explicit DesktopLyricsWiring(Services services);
    ~DesktopLyricsWiring();

    DesktopLyricsStatus& status() const { return *status_; }
    DesktopLyricsEnergyStatus& energyStatus() const { return *energyStatus_; }
    // Whether this desktop can have stages at all (X11 with a compositor).
    bool stagesAvailable() const;
    // The lyrics feed's call.
    void playbackChanged(const std::optional<LyricsTrackContext>& context, bool playing, bool isAd);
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
