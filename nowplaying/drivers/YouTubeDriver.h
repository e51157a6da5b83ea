#pragma once

#include "artwork/ArtworkResult.h"
#include "bridge/YouTubeBrowser.h"
#include "bridge/wire/YouTubeCommandAck.h"
#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "sources/music/MusicNowPlaying.h"
#include "sources/youtube/YouTubeCommand.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class AppNotifications;
class PowerStatus;
class SettingsStore;
class YouTubeBridgeLink;
class YouTubeController;

// YouTube in a browser tab, through the browser bridge. Transport actions
// run one at a time (one more waits) through the YouTube controller, each
// confirmed against what the tab reports and recovered when the tab sleeps
// or is gone (YouTubeDriver_Commands.cpp). The tab's reports become the
// display (YouTubeDriver_State.cpp), with the track transition and the ad
// (YouTubeDriver_Display.cpp) and the catalogue artwork
// (YouTubeDriver_Artwork.cpp). The driver also restores the last video's
// cover on entry, answers the status lines and their buttons, and hands the
// bridge's tab state to the lyrics.
class YouTubeDriver final : public SourceDriver {
public:
    static constexpr char cacheFileName[] = "state.json";

    struct ChromeFacts {
        std::optional<QString> launchTarget; // the Chromium browser to start; none installed
        QString browserName;
        bool running = false; // the extension's browser runs
        bool seen = false;    // the extension connected within 30 days
    };

    // What the system says of the browsers. Asking starts programs and
    // walks the desktop entries, and the status lines ask on every refresh:
    // the driver keeps an answer for systemBrowsersKeptFor.
    struct SystemBrowsers {
        QStringList installedChromium;
        std::optional<QString> defaultBrowser;
    };
    static constexpr Clock::Duration systemBrowsersKeptFor{30'000};

    struct Hooks {
        // The bridge's newest tab state; empty: none.
        std::function<std::optional<YouTubeTabState>()> tabState;
        // The machine's power sources, for the battery wording; none reads
        // as mains power.
        PowerStatus* powerStatus = nullptr;
        // How the status buttons reach a browser. Empty members use the
        // YouTube browser routing over the application's defaults.
        std::function<YouTubeBrowser()> currentBrowser;
        std::function<void(const QString& url, YouTubeBrowser browser)> openInBrowser;
        // The controller over the bridge, once the bridge runs; none until
        // then, and actions are refused with the not-connected line.
        std::function<YouTubeController*()> controller;
        // The system's remote command for Safari's now-playing entry. Empty
        // members use MediaRemoteFallback's adapter.
        std::function<bool()> remoteCommandAvailable;
        // What the system says of the Chromium browsers, and the background
        // start of one with an address. Empty members ask the system.
        std::function<ChromeFacts()> chromeFacts;
        // Used when chromeFacts is empty; empty: the YouTube browser routing
        // asks the system.
        std::function<SystemBrowsers()> systemBrowsers;
        std::function<void(const QString& bundleID, const QString& url)> launchInBackground;
        // Installs the native-messaging host and its manifests again before
        // a play waits for the Chromium extension: a browser first started
        // after launch has no manifest yet. Empty: nothing is installed.
        std::function<void()> registerChromeHost;
        std::function<QCoro::Task<bool>(MediaRemoteFallback::Command, std::optional<QString> expectedTitle,
                                        double timeout)>
            sendRemoteCommand;
        // The Music app as the hand-off from it to YouTube reads it: its
        // now-playing entry within the time limit in seconds (none: no app or
        // no answer), and a pause when it plays. Empty: no Music app here,
        // nothing is handed off.
        std::function<QCoro::Task<std::optional<MusicNowPlaying>>(double timeout)> musicNowPlaying;
        std::function<QCoro::Task<void>()> pauseMusicIfPlaying;
        // The hub that announces a reset of the YouTube integration and a
        // closed Chromium tab; none: neither is followed.
        AppNotifications* notifications = nullptr;
        // The artwork service's answers for the Apple artwork choice: its
        // caches alone, and a lookup (by title alone when the channel is
        // none). Empty members: no catalogue artwork, the thumbnail stands.
        std::function<std::optional<ArtworkResult>(const QString& title, const std::optional<QString>& channel,
                                                   const QString& key)>
            cachedArtwork;
        std::function<QCoro::Task<std::optional<ArtworkResult>>(QString title, std::optional<QString> channel,
                                                                QString key, bool bypassCache)>
            resolveArtwork;
    };

    YouTubeDriver(SettingsStore& settings, Hooks hooks);
    ~YouTubeDriver() override;

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    // Follows the controller's tab states once the bridge runs, and shows
    // the newest by its age.
    QCoro::Task<void> poll() override;
    double pollInterval(const PlayerState& shown, bool lyricsActive) const override;
    Clock::Duration publishDelay() const override { return Clock::Duration(40); }
    void forgetLastReading() override {}
    void handle(PlayerAction action) override;
    void playURL(const QString& url) override;
    void seek(double seconds) override;
    void requestRepeatMode(RepeatModeState target) override;
    RepeatModeState repeatModeForChange(RepeatModeState shown) const override;
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    void launched() override;
    void artworkSourceChanged() override;
    RepeatModeState repeatModeOnEntry() const override;
    void repeatModeShown(RepeatModeState mode) override { lastRepeatMode_ = mode; }
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    bool performStatusAction(StatusDisplay::OpenAction action) override;
    bool forcesAppTitle(qint64 nowMs) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    YouTubeModeStatus status() const { return status_; }
    bool isAdPlaying() const { return isAdPlaying_; }
    bool isTrackTransitionLoading() const { return transition_.loading; }
    bool trackTransitionSoftTimedOut() const { return transition_.softTimedOut; }
    // The ad's length (0: none known), its Skip state and the seconds left
    // before Skip is offered (only while counting down).
    double adLength() const { return adLength_; }
    YouTubeAdSkip adSkip() const { return adSkip_.skip; }
    std::optional<int> adSkipIn() const { return adSkip_.skipIn; }
    // Whether the ad cover's button can bring the ad's own tab forward
    // (else only the browser).
    bool adShowsTab() const;
    // The ad cover's Open YouTube button: acts only while YouTube offers Skip.
    void showTabForSkip();
    const std::optional<QString>& controlMessage() const { return controlMessage_; }
    const YouTubeActionPolicy::History& history() const { return history_; }
    bool isCommandInFlight() const { return inFlight_; }
    std::optional<PlayerAction> queuedAction() const { return queued_; }
    bool isNavigationLocked() const { return navigationToken_.has_value(); }

    // The Up Next queue's hook for previous and next: true when it served them.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }

private:
    // One command's tokens: `alive` stops when the coordinator goes (nothing
    // may touch the driver after that); `cancel` also when the command is
    // let go as stale.
    struct Run {
        std::stop_token alive;
        std::stop_token cancel;
        bool gone() const { return alive.stop_requested(); }
        bool cancelled() const { return cancel.stop_requested(); }
    };
    using Ack = std::optional<YouTubeCommandAck>;

    // ---- intake and admission (YouTubeDriver_Commands.cpp)
    void resetStaleActionIfNeeded(PlayerAction incoming);
    void startCommand(PlayerAction action);
    QCoro::Task<void> commandTask(PlayerAction action, quint64 generation, std::shared_ptr<std::stop_source> stop,
                                  std::stop_token alive);
    void finishCommand(quint64 generation);
    std::optional<quint64> beginNavigationLock(PlayerAction action);
    void finishNavigationLock(quint64 token, bool immediate);
    bool acquireActionLock(PlayerAction action);
    bool shouldThrottle(PlayerAction action);

    // ---- execution
    QCoro::Task<void> execute(PlayerAction action, Run run);
    QCoro::Task<void> dispatchPrevious(Run run);
    QCoro::Task<void> dispatchNext(Run run);
    QCoro::Task<void> dispatchToggle(Run run);
    QCoro::Task<void> recover(PlayerAction action, Run run);
    void resumeWithoutActiveTab(const QString& trigger);
    void clearCommandSlot();

    // ---- sending and confirming
    QCoro::Task<Ack> sendAwaitAckWithRetry(YouTubeCommand command, double timeout, double retryDelay, bool retry,
                                           Run run);
    void applyAck(const Ack& ack);
    QCoro::Task<void> seekTask(double target, quint64 generation, qint64 startMs, bool wasPlaying,
                               std::optional<QString> videoID, std::optional<QString> tabUUID,
                               std::stop_token alive);
    QCoro::Task<std::optional<bool>> freshPlayingState(double timeout, Run run);
    // The pause between two looks at the tab's reports: at most `most`,
    // ended early by a new report or the run's cancellation, so a wait
    // answers as soon as the tab does.
    QCoro::Task<void> pauseForReport(Clock::Duration most, Run run);
    bool resolvedPlayingState(qint64 maxAgeMs) const;
    bool hasRecentTabState(qint64 maxAgeMs) const;
    bool hasResumeContext() const;
    // `before`: the song as it was before the command was sent (its answer
    // is already on display); none: as the display shows it now.
    QCoro::Task<bool> refreshAfterControlAction(double trackChangeTimeout, std::optional<double> rewindWindow,
                                                Run run,
                                                std::optional<YouTubeActionPolicy::SongKeys> before = std::nullopt);
    QCoro::Task<void> toggleAndConfirm(bool targetPlaying, QString reason, bool showLoading, Run run);
    QCoro::Task<bool> waitForPlaybackState(bool targetPlaying, qint64 baselineMs, double timeout,
                                           std::optional<QString> expectedVideoID, Run run);
    QCoro::Task<void> waitForEventState(double timeout, Run run);
    QCoro::Task<void> transportAndConfirm(bool targetPlaying, QString reason, bool showLoading,
                                          std::optional<QString> expectedVideoID, bool allowUserFocusWake, Run run);
    QCoro::Task<void> ensureResumedAfterNavigation(QString reason, Run run);
    bool remoteGateOpen() const;
    QCoro::Task<bool> remoteDispatch(bool play, std::optional<QString> expectedVideoID, Run run);
    // The remote command through an open gate, then the wait for its
    // target; true only when the tab confirmed it. `line` is logged once
    // the command went out.
    QCoro::Task<bool> remoteAndConfirm(bool play, std::optional<QString> expectedVideoID, qint64 baselineMs,
                                       double wait, QString line, Run run);
    std::optional<QString> remoteExpectedTitle(const std::optional<QString>& expectedVideoID) const;
    void resyncAfterFailure(bool targetPlaying);

    // ---- playing an address
    enum class ChromeReadiness { ready, blocked, fallbackToSafari };
    QCoro::Task<void> openTask(QString commandURL, std::optional<QString> videoID, bool useChrome,
                               std::shared_ptr<std::stop_source> stop, std::stop_token alive);
    QCoro::Task<ChromeReadiness> ensureChromeForPlay(QString commandURL, std::optional<QString> videoID, Run run);
    // `askRunning` false: the browser is not looked for among the running
    // programs (the status lines ask often).
    ChromeFacts chromeFacts(bool askRunning = true) const;
    const SystemBrowsers& systemBrowsers() const;
    void launchInBackground(const QString& bundleID, const QString& url);
    // Continues the Music app's song in the cached video when both are the
    // same song, from the Music app's position.
    QCoro::Task<void> handOffFromMusic(std::optional<PlayerState> cache, std::stop_token alive);
    void persistResumeURL(const QString& url);

    // ---- the tab's reports into the display (YouTubeDriver_State.cpp)
    void followTabStates();
    void followNotifications();
    void applyLiveUpdate(const YouTubeTabState& state);
    void resolveState(const YouTubeTabState& state, const QString& source);
    bool acceptState(const YouTubeTabState& state);
    bool smoothedPlaying(const YouTubeTabState& state, const QString& url);
    YouTubeStatePolicy::PositionInputs positionInputs(const YouTubeTabState& state, const QString& url,
                                                      const QString& videoID, const QString& trackKey,
                                                      const QString& title, const QString& artist) const;
    void observeRepeat(const YouTubeTabState& state);
    // ---- a repeat change (YouTubeDriver_Repeat.cpp)
    RepeatModeState resolvedRepeatMode() const;
    void showRepeat(RepeatModeState mode, YouTubeStatePolicy::RepeatOverride held);
    QCoro::Task<void> repeatTask(RepeatModeState target, std::stop_token alive);
    // Reads the tab's mode now and then up to `checks` more times 0.12 s
    // apart until it reports the target; the last mode read.
    QCoro::Task<RepeatModeState> watchRepeat(RepeatModeState target, int checks, Run run);
    void recordObservedURL(const QString& url, const QString& source);
    void resolveNoVideo(const QString& source);
    void saveCache(const PlayerState& state);
    PlayerState fallbackState() const;
    QCoro::Task<void> pollState(std::stop_token alive);
    void startHeartbeat();
    QCoro::Task<void> heartbeatLoop(std::stop_token alive, std::shared_ptr<std::stop_source> stop);
    void heartbeatTick();
    void handleReset();
    void handleChromeTabClosed();
    QCoro::Task<void> tabCheckOnEntry(PlaybackSource from, std::stop_token alive);

    // ---- the ad (YouTubeDriver_Display.cpp)
    void setAdPlaying(bool isAd);
    void noteAdSkip(YouTubeAdSkip skip, std::optional<int> seconds);
    void applyAdSuppressedState(const YouTubeTabState& telemetry, bool playing, const QString& source);

    // ---- showing (YouTubeDriver_Display.cpp): a coalesced reading, a state
    // at once (replacing a reading that has not landed yet), and the state
    // the display has or is about to have.
    void publishReading(const PlayerState& state);
    bool readingPending() const;
    const PlayerState& latest() const;
    void showNow(const PlayerState& state);

    // ---- the track transition and what shows meanwhile (YouTubeDriver_Display.cpp)
    void showPending();
    void clearTransientLoading(bool forceMetaClear);
    void beginTrackTransition(const QString& reason, const std::optional<QString>& target = std::nullopt,
                              bool force = true);
    void finishTrackTransition(bool softTimeout, const QString& reason,
                               const std::optional<QString>& confirmedVideoID = std::nullopt);
    void decorate(PlayerState& state, const YouTubeTabState& telemetry);
    void updateTrackTransition(const YouTubeTabState& sample);
    void maybeHandleTransitionTimeout();
    void showControlMessage(const QString& text);
    void clearControlMessage();
    void showNotConnected(bool asleep);
    std::optional<StatusDisplay> chromeYouTubeStatus() const;
    void setStatus(YouTubeModeStatus status);
    void logLine(const QString& line);

    // ---- the catalogue artwork (YouTubeDriver_Artwork.cpp)
    void updateArtworkIfNeeded(const QString& title, const QString& artist, const QString& url,
                               const QString& videoID, const QString& trackKey, const QString& identity);
    QCoro::Task<void> artworkLookup(QString title, QString artist, QString identity, QString trackKey,
                                    QString videoID, quint64 token, std::stop_token alive);
    bool showsRequestedVideo(const QString& videoID, const QString& trackKey) const;
    void cancelArtworkLookup();

    YouTubeController* controller() const;
    YouTubeBridgeLink* link() const;

    bool isOnBattery() const;
    YouTubeBrowser currentBrowser() const;
    void openInBrowser(const QString& url, YouTubeBrowser browser);

    SettingsStore& settings_;
    Hooks hooks_;
    YouTubeModeStatus status_ = YouTubeModeStatus::notConnected;
    mutable std::optional<SystemBrowsers> systemBrowsers_;
    mutable qint64 systemBrowsersReadAtMs_ = 0;
    std::optional<QString> controlMessage_;
    RepeatModeState lastRepeatMode_ = RepeatModeState::off;
    YouTubeStatePolicy::RepeatOverride repeatOverride_;
    std::optional<PlayerState> cache_;

    // The track transition: from a command or a report of another video
    // until the tab confirms it, or 4.3 s (a soft end that keeps the
    // loading look).
    struct Transition {
        bool loading = false;
        qint64 startedAtMs = 0;
        QString baseline; // the video shown at the start; after a confirmed end, that video
        std::optional<QString> target;
        bool softTimedOut = false;
        QString reason;
    };
    Transition transition_;
    static constexpr qint64 kTransitionTimeoutMs = 4300;
    Clock::TimerHandle transitionTimeout_;

    // What the tab's reports have been so far.
    YouTubeStatePolicy::Ordering ordering_;
    qint64 lastStaleDropLogAtMs_ = 0;
    YouTubeStatePolicy::Smoothing smoothing_;
    YouTubeStatePolicy::Optimistic optimistic_;
    YouTubeStatePolicy::Settle settle_;
    std::optional<QString> lastVideoID_;
    QString lastPauseDiagnostic_;
    std::optional<QString> lastSignature_;
    std::optional<PlayerState> lastNonAdState_;
    std::optional<QString> liveRefreshSignature_;
    qint64 liveRefreshAtMs_ = 0;
    QString lastLoggedMetadataKey_;
    quint64 seekGeneration_ = 0;

    std::optional<PlayerState> pendingReading_;
    qint64 readingLandsAtMs_ = 0;

    // The ad.
    bool isAdPlaying_ = false;
    double adLength_ = 0;
    YouTubeStatePolicy::AdSkip adSkip_;

    // The catalogue artwork of the shown video.
    std::optional<QString> lastArtworkKey_;
    std::optional<QString> lastArtworkResolvedIdentity_;
    std::optional<QString> lastArtworkAttemptKey_;
    qint64 lastArtworkAttemptAtMs_ = 0;
    quint64 artworkToken_ = 0;
    std::shared_ptr<std::stop_source> artworkStop_;

    // The command slot: one action runs, one waits. Each admitted action
    // gets a generation, so a command let go as stale never frees the slot
    // of the one admitted after it.
    bool inFlight_ = false;
    qint64 startedAtMs_ = 0;
    std::optional<PlayerAction> current_;
    std::optional<PlayerAction> queued_;
    quint64 generation_ = 0;
    std::shared_ptr<std::stop_source> commandStop_;
    std::map<PlayerAction, qint64> actionLockUntilMs_;
    std::map<PlayerAction, qint64> throttlePassedAtMs_;
    std::optional<quint64> navigationToken_;
    qint64 navigationStartedAtMs_ = 0;
    quint64 nextNavigationToken_ = 0;
    qint64 ignoreHeartbeatUntilMs_ = 0;
    Clock::TimerHandle controlMessageExpiry_;
    Clock::TimerHandle navigationRelease_;
    YouTubeActionPolicy::History history_;
    std::function<bool(PlayerAction)> queueTransportHandler_;
    // Playing an address: the running open, the last request (for the
    // duplicate tap) and the last background start.
    std::shared_ptr<std::stop_source> openStop_;
    QString lastOpenRequestVideoID_;
    qint64 lastOpenRequestAtMs_ = 0;
    std::optional<qint64> hiddenTabStartedAtMs_;
    QString lastYouTubeURL_;
    QPointer<YouTubeController> followed_;
    QMetaObject::Connection following_;
    QMetaObject::Connection resetFollowing_;
    QMetaObject::Connection tabClosedFollowing_;
    std::shared_ptr<std::stop_source> heartbeatStop_;
    // Stopped first thing on destruction: the polls' waits end without
    // touching the driver.
    std::stop_source life_;
};

} // namespace larkspin
