#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWindow;

namespace larkspin {

class Clock;
class HapticFeedback;
class MiniPlayerModel;
class NowPlayingService;
class PanelState;
class PlaybackExtrasController;
class SettingsStore;
class TrackpadGestureService;

// The one trackpad gesture service of the run and what it answers to: the
// panel's window as the gesture window, the user's switch, the panel's
// previous and next, and the volume of the chosen source through the
// playback extras. Made and started at launch, before the panel, which shows
// its swipes. Main thread.
class GestureWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        SettingsStore& settings;
        PanelState& panelState;
        // The panel's window; none before the panel is built.
        std::function<QWindow*()> panelWindow;
        // Whether a window is the notch player's; its pill takes gestures too.
        std::function<bool(const QWindow*)> isNotchWindow;
        // The player view's model, whose previous and next the buttons run;
        // none before the panel is built.
        std::function<MiniPlayerModel*()> player;
        // The coordinator, for the transport while no panel exists.
        std::function<NowPlayingService&()> nowPlaying;
        // Whether the chosen source's player answers now (a browser tab:
        // connected), for where a volume slide starts.
        std::function<bool()> chosenPlayerConnected;
        // The volume of each source; none, no volume slide.
        std::function<PlaybackExtrasController*()> extras;
        LogFunction log;
    };

    explicit GestureWiring(Services services);
    ~GestureWiring();

    // Starts reading the application's scroll events.
    void start();
    TrackpadGestureService& service() const { return *service_; }

private:
    Services s_;
    // Linux desktops offer applications no trackpad haptics.
    std::unique_ptr<HapticFeedback> haptics_;
    std::unique_ptr<TrackpadGestureService> service_;
};

} // namespace larkspin
