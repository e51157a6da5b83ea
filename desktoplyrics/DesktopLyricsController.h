#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QHash>
#include <QPointer>
#include <QString>

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsEnergyReading.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsPolicy.h"
#include "desktoplyrics/DesktopLyricsScene.h"
#include "desktoplyrics/DesktopLyricsStageRules.h"
#include "desktoplyrics/DesktopScreen.h"
#include "desktoplyrics/DesktopStageWatching.h"
#include "desktoplyrics/DesktopStageWindow.h"
#include "desktoplyrics/DesktopWallpaperSampling.h"
#include "lyrics/LyricsTrackContext.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

class AccentColorResolver;
class DesktopContrast;
class DesktopLyricsCoverColours;
class DesktopLyricsExitGuard;
class DesktopLyricsEnergyStatus;
class DesktopLyricsStatus;
class LyricsEngine;
class SettingsStore;
class UserDefaults;
struct LyricsState;

// Puts the playing song's synced lyrics on the desktop: one stage per display
// that should show them. The one place that decides, display by display and
// at every relevant change, whether a stage shows or hides and why, and what
// its renderer draws. Main thread; every wait runs on the injected clock.
class DesktopLyricsController : public QObject {
    Q_OBJECT
public:
    // What the controller needs of the now-playing coordinator, which is made
    // on first use: each reads as nothing playing until it exists.
    struct Playback {
        std::function<std::optional<LyricsTrackContext>()> lyricsContext;
        std::function<PlayerState()> displayState;
        std::function<bool()> adPlaying;
        // Shortens the coordinator's polling while a line shows.
        std::function<void(bool)> setDesktopLyricsActive;
    };

    struct Services {
        SettingsStore& settings;
        LyricsEngine& engine;
        DesktopLyricsStatus& status;
        DesktopLyricsEnergyStatus& energyStatus;
        UserDefaults& defaults;
        Clock& clock;
        DesktopScreenList& screens;
        DesktopStageFactory& stageFactory;
        std::unique_ptr<DesktopLyricsEnergyReading> governor;
        std::unique_ptr<DesktopStageWatching> watcher;
        std::unique_ptr<DesktopWallpaperSampling> wallpaper;
        Playback playback;
        // Reads the covers' colours; none gives every scene no accent.
        AccentColorResolver* accent = nullptr;
        // The player's speed and its changes (1 when not given).
        std::function<double()> playbackRate;
        std::function<void(QObject* context, std::function<void()> changed)> followPlaybackRate;
        std::function<void(const QString& line)> log;
        // The desktop's wish for more contrast, which strengthens every
        // stage's wash; none asks for none.
        DesktopContrast* contrast = nullptr;
    };

    // Runs the unclean-exit guard, wires every source of change and evaluates
    // once.
    explicit DesktopLyricsController(Services services, QObject* parent = nullptr);
    ~DesktopLyricsController() override;

    // The lyrics feed's call on every change of the display state or advert.
    void playbackChanged(const std::optional<LyricsTrackContext>& context, bool playing, bool isAd);

    // A clean quit: no stage is live any more and the unclean exits start over.
    void recordCleanExit();

    // For tests and the log: what each display does now.
    const QHash<std::uint32_t, DesktopLyricsPolicy::Presentation>& presentations() const { return presentations_; }
    bool hasStage(std::uint32_t displayID) const { return stages_.contains(displayID); }
    bool isStageLive(std::uint32_t displayID) const;
    bool isConsumer() const { return hasConsumer_; }
    bool servicesRunning() const { return servicesRunning_; }
    int pendingTimerCount() const;

private:
    struct Stage {
        std::shared_ptr<DesktopStageWindow> window;
        std::shared_ptr<DesktopLyricsRendering> renderer;
        DesktopLyricsLayout::Metrics metrics;
        double scale = 1;
        bool isLive = false;
        bool occluded = false;
        std::optional<DesktopLyricsScene> lastScene;
        QMetaObject::Connection occlusionObserver;
    };
    struct PlannedStage {
        std::uint32_t id = 0;
        DesktopScreen screen;
        DesktopLyricsLayout::Metrics metrics;
        DesktopLyricsPolicy::Presentation presentation = DesktopLyricsPolicy::Presentation::hidden(
            DesktopLyricsPolicy::HiddenReason::switchedOff);
    };
    struct SceneContent {
        QString songKey;
        QList<LyricLine> lines;
        qint64 activeIndex = -1;
        LyricsClockAnchor anchor;
        DesktopLyricsCinema::CoverColours colours;
    };

    // Planning and applying (DesktopLyricsController.cpp).
    void evaluate();
    std::vector<PlannedStage> makePlan(const DesktopLyricsSettings& s,
                                       const DesktopLyricsEnergyPolicy::Conditions& conditions,
                                       const DesktopLyricsStageRules::SessionFacts& session);
    void apply(const PlannedStage& planned, const DesktopLyricsSettings& s,
               const DesktopLyricsEnergyPolicy::Conditions& conditions);
    Stage makeStage(std::uint32_t displayID, const DesktopLyricsLayout::Metrics& metrics, double scale);
    void removeStage(std::uint32_t displayID);
    DesktopLyricsPolicy::Playback currentPlayback() const;
    SceneContent sceneContent() const;
    struct Look {
        std::optional<DesktopLyricsColour> wallpaper;
        double scrimStrength = 0.46;
    };
    Look look(std::uint32_t displayID, const DesktopScreen& screen, const DesktopLyricsLayout::Metrics& metrics);
    double playbackRate() const;
    void logHidden(std::uint32_t displayID, DesktopLyricsPolicy::HiddenReason reason, int animations);
    void startServices();
    void engineStateChanged();
    void forwardCutOuts(const QList<FrameRect>& frames);
    double now() const;
    void log(const QString& line) const;

    // Timers, departures and teardown (DesktopLyricsController_Timers.cpp).
    void setConsumer(bool on);
    bool stackHasFaded() const;
    void scheduleFadeLook(bool visible);
    void schedulePauseTimers();
    void cancelPauseTimers();
    void depart(std::uint32_t displayID, double duration, DesktopLyricsPolicy::HiddenReason reason);
    void cancelDeparture(std::uint32_t displayID);
    void teardown(DesktopLyricsPolicy::HiddenReason reason);
    void reconfigurationBegan();
    void occlusionChanged(std::uint32_t displayID);

    Services s_;
    QHash<std::uint32_t, Stage> stages_;
    QHash<std::uint32_t, DesktopLyricsPolicy::Presentation> presentations_;
    QHash<std::uint32_t, FrameRect> coverageFrames_;
    bool servicesRunning_ = false;
    bool hasConsumer_ = false;
    DesktopLyricsStageRules::PlaybackInputs lastInputs_;
    std::optional<double> pausedAt_;
    std::optional<double> pauseTimersFor_;
    std::vector<Clock::TimerHandle> pauseTimers_;
    std::optional<double> awaitingPositionSince_;
    std::optional<LyricsClockAnchor> lastShownAnchor_;
    DesktopLyricsStageRules::SessionFacts lastSessionFacts_{true, false};
    QString lastStateKey_;
    qint64 lastActiveIndex_ = std::numeric_limits<qint64>::min();
    std::unique_ptr<DesktopLyricsExitGuard> exitGuard_;
    std::unique_ptr<DesktopLyricsCoverColours> coverColours_;
    QHash<std::uint32_t, std::shared_ptr<Clock::TimerHandle>> departures_;
    Clock::TimerHandle fadeLook_;
    Clock::TimerHandle reconfigurationTurn_;
    QList<FrameRect> cutOuts_;
    QString unavailableLogged_;
};

} // namespace larkspin
