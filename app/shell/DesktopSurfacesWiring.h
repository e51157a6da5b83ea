#pragma once

#include "app/shell/SourceModule.h"

#include <QObject>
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

// The surfaces beside the player panel: the trackpad gestures and the
// desktop lyrics, made at launch, the notch player, made once the notch is
// chosen (at launch only when the settings choose it then: its QML engine
// and pill cost as much again as the rest of the launch's wiring), and the
// favourite heart the panel publishes and the notch follows. Kept apart
// from the composition root because they are made and reach each other as
// one family: the notch sits over the desktop lyrics' window list and shows
// the gestures' swipes. Declared in the order they go. Main thread.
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
        // The displayed state and the coordinator.
        PlaybackWiring& playback;
        // Every source, whose player the gestures ask after.
        const SourceModules& sources;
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
    // The desktop lyrics, then the notch over their window list when it is
    // chosen, and the lyrics feed's notch lane.
    void makeAtLaunch();
    // After makeAtLaunch: the notch follows its settings, the lyrics and the
    // desktop lyrics' line from here on, and `displayChanged` runs after it
    // took a change of where the song shows. A notch not made yet is made
    // when the settings choose it.
    void followNotch(std::function<void()> displayChanged);
    // The song shows in the notch: chosen, and possible here; the notch
    // need not be made.
    bool songInNotch() const;

    HeartBridge& heart() const { return *heartBridge_; }
    // None before the gestures start.
    TrackpadGestureService* gestures() const;
    // None before launching has made them.
    DesktopLyricsWiring* desktopLyrics() const { return desktopLyrics_.get(); }
    // None until the notch is chosen.
    NotchWiring* notch() const { return notch_.get(); }

private:
    void makeNotch();

    Services s_;
    std::unique_ptr<GestureWiring> gestures_;
    std::unique_ptr<HeartBridge> heartBridge_;
    std::unique_ptr<DesktopLyricsWiring> desktopLyrics_;
    std::unique_ptr<NotchWiring> notch_;
    // While no notch is made, the choice of it is followed here. Last, so
    // that it is destroyed first, and a choice still queued for it with it.
    QObject notchChoice_;
};

} // namespace larkspin
