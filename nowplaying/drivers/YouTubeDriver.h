#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "nowplaying/drivers/YouTubeBrowserLaunch.h"
#include "nowplaying/drivers/YouTubeCatalogueArtwork.h"
#include "nowplaying/drivers/YouTubeCommandConfirmer.h"
#include "nowplaying/drivers/YouTubeCommandSlot.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeMusicHandOff.h"
#include "nowplaying/drivers/YouTubeRepeatControl.h"
#include "nowplaying/drivers/YouTubeTabStateResolver.h"
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"

#include <QMetaObject>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class AppNotifications;
class PowerStatus;
class SettingsStore;
class YouTubeController;

// YouTube in a browser tab, through the browser bridge. The driver composes
// its parts and answers the coordinator: the command slot runs the buttons'
// actions one at a time and the confirmer checks each against the tab's
// reports; the resolver turns the reports into the display, with the
// transition and ad display over it; the browser launch plays a chosen
// address; the Music hand-off continues the Music app's song on entry. The
// driver itself keeps the source's life (entry, leave, reset, the closed
// tab), the status lines and their buttons, and the lyrics' tab state.
class YouTubeDriver final : public SourceDriver {
public:
    static constexpr const char* cacheFileName = YouTubeTabStateResolver::cacheFileName;

    struct Hooks {
        // The bridge's newest tab state; empty: none.
        std::function<std::optional<YouTubeTabState>()> tabState;
        // The machine's power sources, for the battery wording; none reads
        // as mains power.
        PowerStatus* powerStatus = nullptr;
        // The controller over the bridge, once the bridge runs; none until
        // then, and actions are refused with the not-connected line.
        std::function<YouTubeController*()> controller;
        // The hub that announces a reset of the YouTube integration and a
        // closed Chromium tab; none: neither is followed.
        AppNotifications* notifications = nullptr;
        YouTubeBrowserLaunch::Hooks browsers;
        YouTubeCommandConfirmer::Hooks remoteCommand;
        // Safari is on this system; without it the Chromium browser is the
        // only road, whichever browser the settings name.
        bool safariOnSystem = true;
        YouTubeMusicHandOff::Hooks music;
        YouTubeCatalogueArtwork::Hooks artwork;
    };

    YouTubeDriver(SettingsStore& settings, Hooks hooks);
    ~YouTubeDriver() override;

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    // Follows the controller's tab states once the bridge runs, and shows
    // the newest by its age.
    QCoro::Task<void> poll() override;
    PollIntervalPolicy::PollRow pollRow() const override;
    Clock::Duration publishDelay() const override { return Clock::Duration(40); }
    void forgetLastReading() override {}
    void handle(PlayerAction action) override;
    void playURL(const QString& url) override;
    void seek(double seconds) override;
    void requestRepeatMode(RepeatModeState target) override;
    RepeatModeState repeatModeForChange(RepeatModeState) const override { return repeat_.resolvedMode(); }
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    void launched() override;
    void artworkSourceChanged() override { resolver_.artworkSourceChanged(); }
    RepeatModeState repeatModeOnEntry() const override { return repeat_.modeOnEntry(); }
    void repeatModeShown(RepeatModeState mode) override { repeat_.shown(mode); }
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    bool performStatusAction(StatusDisplay::OpenAction action) override;
    bool forcesAppTitle(qint64 nowMs) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::youtube; }
    std::optional<QString> playLogKey(const PlayerState& shown) const override;

    YouTubeModeStatus status() const { return connection_.status(); }
    bool isAdPlaying() const { return display_.isAdPlaying(); }
    bool isTrackTransitionLoading() const { return display_.isLoading(); }
    bool trackTransitionSoftTimedOut() const { return display_.softTimedOut(); }
    // The video a track change heads for, trimmed; none outside a change.
    std::optional<QString> pendingVideoID() const { return display_.pendingVideoID(); }
    // The ad's length (0: none known), its Skip state and the seconds left
    // before Skip is offered (only while counting down).
    double adLength() const { return display_.adLength(); }
    YouTubeAdSkip adSkip() const { return display_.adSkip(); }
    std::optional<int> adSkipIn() const { return display_.adSkipIn(); }
    // Whether the ad cover's button can bring the ad's own tab forward
    // (else only the browser).
    bool adShowsTab() const { return display_.adShowsTab(); }
    // The ad cover's Open YouTube button: acts only while YouTube offers Skip.
    void showTabForSkip() { display_.showTabForSkip(); }
    const std::optional<QString>& controlMessage() const { return display_.controlMessage(); }
    const YouTubeActionPolicy::History& history() const { return resolver_.history(); }
    bool isCommandInFlight() const { return slot_.isCommandInFlight(); }
    std::optional<PlayerAction> queuedAction() const { return slot_.queuedAction(); }
    bool isNavigationLocked() const { return slot_.isNavigationLocked(); }

    // The Up Next queue's hook for previous and next: true when it served them.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        slot_.setQueueTransportHandler(std::move(handler));
    }

private:
    void followNotifications();
    void startHeartbeat();
    void handleReset();
    // A transition ended soft: the tab is asked again after a moment.
    void askAgainAfterSoftTimeout();
    // An opened address settled paused: one play without focus.
    void nudgeSettledOpen();
    bool isOnBattery() const;

    SettingsStore& settings_;
    std::function<std::optional<YouTubeTabState>()> tabState_;
    PowerStatus* powerStatus_;
    AppNotifications* notifications_;

    // Declared in the order they are built: each part only reaches the ones
    // before it (the repeat control reaches the confirmer through its call).
    YouTubeConnection connection_;
    YouTubeTransitionDisplay display_;
    YouTubeRepeatControl repeat_;
    YouTubeTabStateResolver resolver_;
    YouTubeCommandConfirmer confirmer_;
    YouTubeBrowserLaunch launch_;
    YouTubeCommandSlot slot_;
    YouTubeMusicHandOff handOff_;

    // Raised on every entry and leave: late work of an earlier stay acts no
    // more.
    int switches_ = 0;
    QMetaObject::Connection resetFollowing_;
    QMetaObject::Connection tabClosedFollowing_;
    QMetaObject::Connection setupFollowing_;
    QMetaObject::Connection choiceFollowing_;
    // Stopped first thing on destruction: the polls' waits end without
    // touching the driver.
    std::stop_source life_;
};

} // namespace larkspin
