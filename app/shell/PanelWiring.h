#pragma once

#include "app/shell/FavoriteHeartWiring.h"
#include "app/shell/SourceModule.h"
#include "core/PlaybackSource.h"
#include "ui/panel/SourcePanelFacts.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWindow;

namespace larkspin {

class AppNotifications;
class AccentColorResolver;
class ArtworkService;
class Clock;
class CoordinatorWiring;
class DesktopLyricsStatus;
class FloatingControlsSync;
class FloatingControlsWindowController;
class FloatingRowParent;
class FrameClock;
class LastFMService;
class LibraryPageModel;
class LyricsEngine;
class MiniPlayerModel;
class MotionArtwork;
class LyricsViewState;
class PanelLyricsCoordinator;
class LyricsPaneModel;
class PanelState;
class PlaybackExtrasClusterModel;
class PlaybackExtrasController;
class PanelView;
class PanelWindowController;
class PlayerViewReactions;
class QueueStore;
class RowArtworkLookup;
class SettingsStore;
class SourcePickerWindowController;
class StandinHapticFeedback;
class UpdaterController;
class UpNextAccess;
class UserDefaults;
class UserLibraryWiring;

// The player panel's content: the player view's model with its sources'
// seams, the heart it shows, the library page with what it reaches of the
// sources, and the view that draws them, built the first time the panel
// opens. Main thread.
class PanelWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // What the panel reads; the coordinator exists before it. The stores
    // behind a wiring or a function are asked for in the order the player,
    // the heart, the library page and the scene need them.
    struct Services {
        ArtworkService& artwork;
        // The covers' brightness for the artwork layout's lyrics dim.
        AccentColorResolver& accentColors;
        Clock& clock;
        SettingsStore& settings;
        PanelState& panelState;
        AppNotifications& notifications;
        UserDefaults& userDefaults;
        LyricsEngine& lyrics;
        // The now-playing service and its drivers.
        CoordinatorWiring& coordinator;
        // Every source: its facts, seams, heart and what the library page reaches of it.
        SourceModules& sources;
        // The favourites and the recent history.
        UserLibraryWiring& userLibrary;
        // Up Next, made on first use.
        std::function<QueueStore&()> queue;
        // The Last.fm client the heart loves songs through, made on first use.
        std::function<LastFMService&()> lastfm;
        UpdaterController* updater = nullptr; // none: no update cue
        std::function<void()> openSettings;
        bool reduceMotion = false;
        // Whether a source plays an advert now: the lyrics hold still.
        std::function<bool()> adPlaying;
        // The artwork layout's album video.
        MotionArtwork& motionArtwork;
        // The search pane the scene shows, made on first use.
        std::function<QObject*()> searchPane;
        // The panel's own questions, drawn over the library page.
        QObject& confirmer;
        LogFunction log;
        // Quick search's window once it exists, which Escape reaches before the panel.
        std::function<const QWindow*()> quickSearchWindow;
        // The trackpad gestures' service the views show; none, no swipe feedback.
        QObject* gestures = nullptr;
        // The speed, volume and mute of the source that plays.
        PlaybackExtrasController& playbackExtras;
        // What the desktop-lyrics controller publishes; none: no desktop
        // lyrics, so no desktop-lyrics button.
        DesktopLyricsStatus* desktopLyricsStatus = nullptr;
        // The favourite heart the notch follows.
        HeartBridge& heartBridge;
    };

    PanelWiring();
    ~PanelWiring();

    // Builds the models and the scene and hands the window to `window`.
    void build(PanelWindowController& window, Services services);

    // The player view's model; none before the panel is built.
    MiniPlayerModel* playerModel() const { return playerModel_.get(); }
    // The artwork layout's floating controls row; none before the panel is built.
    FloatingControlsWindowController* floatingRow() const { return floatingRow_.get(); }
    // The panel hides: the row and the source fan go with it; safe before
    // the panel is built.
    void panelHides();
    // The library page's model; none before the panel is built.
    LibraryPageModel* libraryPage() const { return libraryPage_.get(); }

private:
    void buildSourceFacts(Services& s, const SourceModule::PanelContext& context);
    // The source's facts now; a source without reads as their defaults.
    SourcePanelFacts factsOf(PlaybackSource source) const;
    void buildLyrics(PanelWindowController& window, Services& s);
    void buildPlayer(Services& s, const SourceModule::PanelContext& context);
    void buildHeart(Services& s, const SourceModule::PanelContext& context);
    void buildLibraryPage(Services& s, const SourceModule::PanelContext& context);
    void buildSourceFan(Services& s);
    void buildFloatingRow(PanelWindowController& window, Services& s);

    // What each source tells the panel of itself; read by the player's
    // seams, the lyrics and the library page.
    std::map<PlaybackSource, std::function<SourcePanelFacts()>> sourceFacts_;
    // Outlives the player view's model, which shows it.
    FavoriteHeartWiring hearts_;
    // The wipe's pulse; outlives the view state that runs on it.
    std::unique_ptr<FrameClock> wipeTime_;
    // Outlives the coordinator, which hands it to the lyric views.
    std::unique_ptr<LyricsViewState> lyricsView_;
    // Outlives the player view's model, which shows it and steps through it.
    std::unique_ptr<PanelLyricsCoordinator> lyricsCoordinator_;
    std::unique_ptr<MiniPlayerModel> playerModel_;
    // Follows the player view's model.
    std::unique_ptr<PlayerViewReactions> reactions_;
    // Reads the player view's model, which shows it.
    std::unique_ptr<LyricsPaneModel> lyricsPane_;
    // The library page and its rows' covers.
    std::unique_ptr<RowArtworkLookup> libraryArtwork_;
    std::unique_ptr<UpNextAccess> libraryQueue_;
    std::unique_ptr<LibraryPageModel> libraryPage_;
    // The speed button's model, over the playback extras.
    std::unique_ptr<PlaybackExtrasClusterModel> extrasCluster_;
    // The QML engine and scene go before the models they draw.
    std::unique_ptr<PanelView> view_;
    // The source buttons' fan and haptics, over the scene's engine: they go
    // before it.
    std::unique_ptr<StandinHapticFeedback> haptics_;
    std::unique_ptr<SourcePickerWindowController> sourceFan_;
    // The row's window was made by the scene's engine: it goes first.
    std::unique_ptr<FloatingControlsWindowController> floatingRow_;
    // The panel's window as the row's parent; a child of that window.
    QPointer<FloatingRowParent> floatingRowParent_;
    std::unique_ptr<FloatingControlsSync> floatingSync_;
};

} // namespace larkspin
