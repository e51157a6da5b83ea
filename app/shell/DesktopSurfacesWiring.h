#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWindow;

namespace larkspin {

class AccentColorResolver;
class ArtworkService;
class Clock;
class DesktopLyricsWiring;
class GestureWiring;
class HeartBridge;
class LyricsWiring;
class MiniPlayerModel;
class NotchWiring;
class PanelState;
class PlaybackExtrasController;
class PlaybackWiring;
class SettingsStore;
class ShellPlatform;
class TrackpadGestureService;
class UserDefaults;

// The surfaces beside the player panel: the trackpad gestures, the desktop
// lyrics and the notch player, made at launch, and the favourite heart the
// panel publishes and the notch follows. Kept apart from the composition
// root because they are made and reach each other as one family: the notch
// sits over the desktop lyrics' window list and shows the gestures' swipes.
// Declared in the order they go. Main thread.
class DesktopSurfacesWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        SettingsStore& settings;
        PanelState& panelState;
        ShellPlatform& platform;
        UserDefaults& defaults;
        ArtworkService& artwork;
        AccentColorResolver& accent;
        // The lyrics engine and the feed whose notch lane the notch takes.
        LyricsWiring& lyrics;
        // The displayed state and the YouTube driver.
        PlaybackWiring& playback;
        PlaybackExtrasController& extras;
        std::function<QWindow*()> panelWindow;
        std::function<MiniPlayerModel*()> player;
        // The notch's way back to the player panel.
        std::function<void()> openPlayer;
        std::function<void()> openSettings;
        std::function<bool()> reduceMotion;
        std::function<bool()> adPlaying;
        LogFunction log;
    };

    // Makes the heart; the rest waits for launching.
    explicit DesktopSurfacesWiring(Services services);
    ~DesktopSurfacesWiring();

    // The trackpad gestures, once; before the panel that shows them.
    void startGestures();
    // The desktop lyrics, then the notch over their window list, and the
    // lyrics feed's notch lane.
    void makeAtLaunch();

    HeartBridge& heart() const { return *heartBridge_; }
    // None before the gestures start.
    TrackpadGestureService* gestures() const;
    // None before launching has made them.
    DesktopLyricsWiring* desktopLyrics() const { return desktopLyrics_.get(); }
    NotchWiring* notch() const { return notch_.get(); }

private:
    Services s_;
    std::unique_ptr<GestureWiring> gestures_;
    std::unique_ptr<HeartBridge> heartBridge_;
    std::unique_ptr<DesktopLyricsWiring> desktopLyrics_;
    std::unique_ptr<NotchWiring> notch_;
};

} // namespace larkspin
