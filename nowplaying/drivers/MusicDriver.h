#pragma once

#include "nowplaying/SourceDriver.h"
#include "nowplaying/drivers/MusicArtworkChain.h"
#include "nowplaying/drivers/MusicConsent.h"
#include "nowplaying/drivers/MusicContext.h"
#include "nowplaying/drivers/MusicReconciler.h"
#include "nowplaying/drivers/MusicSync.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace larkspin {

class DistributedNotificationCenter;
class InAppMusicEngine;
class MusicAppControl;
class MusicPermissions;
struct MusicKitNowPlaying;

// The Music app, driven through its controller (MusicAppControl): polled at
// the table's interval and heard through its player-change broadcasts; each
// command shows its result at once and is confirmed by quick polls (the
// sync); the consent to control the app is checked before every command.
// While the in-app Apple Music player is active, it is the source instead.
class MusicDriver final : public SourceDriver {
public:
    struct Collaborators {
        MusicAppControl& app;
        MusicPermissions& permissions;
        DistributedNotificationCenter& notifications;
        // None until the in-app player exists.
        InAppMusicEngine* engine = nullptr;
        // The library's already extracted cover file, asked first; empty:
        // none is asked.
        MusicReconciler::LibraryArtwork libraryArtwork;
        // The artwork service's cached cover address; empty: none is asked.
        MusicReconciler::CachedArtwork cachedArtwork;
        // Where a track without a known cover looks for one.
        MusicArtworkChain::Sources artwork;
    };

    explicit MusicDriver(Collaborators c);
    ~MusicDriver() override;

    PlaybackSource source() const override { return PlaybackSource::music; }
    QCoro::Task<void> poll() override;
    PollIntervalPolicy::PollRow pollRow() const override;
    double pollInterval(const PlayerState& shown, bool lyricsActive) const override;
    void forgetLastReading() override { c_.lastSignature.reset(); }
    void refreshAfterRepeatLoop() override;
    void handle(PlayerAction action) override;
    void seek(double seconds) override;
    void playURL(const QString& url) override;
    void requestRepeatMode(RepeatModeState target) override;
    void repeatModeShown(RepeatModeState mode) override { c_.repeat.shown = mode; }
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    void launched() override;
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::music; }
    std::optional<QString> playLogKey(const PlayerState& shown) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    // A Music action is syncing with the app (the table polls faster).
    bool isSyncingAction() const { return c_.syncing; }
    // What stands between the user and Music (consent, a refusal), while the
    // Music app is the source.
    std::optional<QString> statusMessage() const;
    const MusicAutomationStatus& automationStatus() const { return consent_.status(); }
    // The panel asks for the consent prompt.
    void requestMusicAutomationPrompt() { consent_.requestPrompt(); }
    // Onboarding asks for the consent afresh.
    void refreshMusicAutomation() { consent_.refresh(true); }
    // Waits up to `bound` for the consent checks and prompts under way off
    // the main thread; false when one still runs then.
    bool waitForConsentWork(std::chrono::milliseconds bound) { return consent_.waitForBackgroundWork(bound); }
    // A track the user played here from a Music list: shown at once and held
    // until the app reports it.
    void registerExpectedMusicSelection(const QString& persistentID, const QString& title, const QString& artist,
                                        const std::optional<QString>& album, const std::optional<QString>& artworkURL,
                                        const QString& reason);
    // The Up Next queue: true when it took a previous or next.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }

private:
    void attached() override;
    // ---- the in-app Apple Music player (MusicDriver_MusicKit.cpp)
    // One poll of the in-app player while it is the source; the Music app is
    // only probed now and then, for a song started there.
    QCoro::Task<void> pollMusicKitState();
    // One reading of the in-app player as the display; `now` in seconds since 1970.
    void applyMusicKitSnapshot(const MusicKitNowPlaying& snapshot, double now);
    // A command for the in-app player, with a poll once it has settled.
    void handleMusicKitAction(PlayerAction action);
    QCoro::Task<void> runMusicKitAction(std::stop_token alive, PlayerAction action);
    QCoro::Task<void> pollAfter(std::stop_token alive, Clock::Duration delay, int switchGeneration);
    QCoro::Task<void> setMusicRepeatMode(std::stop_token alive, RepeatModeState target, int switchGeneration);
    QCoro::Task<void> handOffFromYouTube(std::stop_token alive, PlayerState youtube, int switchGeneration);
    QCoro::Task<void> pauseAfterLeaving(std::stop_token alive);
    // The auto-advance probe: re-reads until the app reports the next track.
    QCoro::Task<std::optional<MusicNowPlaying>> probeAutoAdvance(MusicNowPlaying reading, int generation);
    QCoro::Task<std::optional<MusicNowPlaying>> hydrate(MusicNowPlaying reading, int generation);
    void handleSkip(PlayerAction action);
    void handleToggle(const QString& before);
    void handleResume(const QString& before);
    void prepareForMusicMode();
    void showRepeat(RepeatModeState mode);
    bool stillOurs(const std::stop_token& alive, int switchGeneration) const;

    // Stopped first thing in the destructor: a controller read may end after
    // the driver.
    std::stop_source life_;
    MusicContext c_;
    DistributedNotificationCenter& notifications_;
    MusicConsent consent_;
    MusicSync sync_;
    MusicArtworkChain artwork_;
    MusicReconciler reconciler_;
    std::function<bool(PlayerAction)> queueTransportHandler_;
    std::vector<int> observerTokens_;
};

} // namespace larkspin
