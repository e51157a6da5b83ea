#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/SourceDriver.h"
#include "nowplaying/YouTubeModeStatus.h"

#include <functional>
#include <optional>

namespace larkspin {

class PowerStatus;
class SettingsStore;

// YouTube in a browser tab, through the browser bridge. The bridge's
// controller, the tab-state stream and the command path come later; today
// the driver restores the last video's cover on entry, answers the status
// lines and their buttons, and hands the bridge's tab state to the lyrics.
class YouTubeDriver final : public SourceDriver {
public:
    static constexpr char cacheFileName[] = "state.json";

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
    };

    YouTubeDriver(SettingsStore& settings, Hooks hooks);

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    QCoro::Task<void> poll() override { co_return; }
    double pollInterval(const PlayerState& shown, bool lyricsActive) const override;
    Clock::Duration publishDelay() const override { return Clock::Duration(40); }
    void forgetLastReading() override {}
    void handle(PlayerAction) override {}
    void seek(double seconds) override;
    void requestRepeatMode(RepeatModeState target) override;
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    RepeatModeState repeatModeOnEntry() const override { return lastRepeatMode_; }
    void repeatModeShown(RepeatModeState mode) override { lastRepeatMode_ = mode; }
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    bool performStatusAction(StatusDisplay::OpenAction action) override;
    bool forcesAppTitle(qint64 nowMs) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    YouTubeModeStatus status() const { return status_; }
    bool isAdPlaying() const { return isAdPlaying_; }
    bool isTrackTransitionLoading() const { return trackTransitionLoading_; }
    bool trackTransitionSoftTimedOut() const { return trackTransitionSoftTimedOut_; }

private:
    bool isOnBattery() const;
    YouTubeBrowser currentBrowser() const;
    void openInBrowser(const QString& url, YouTubeBrowser browser);

    SettingsStore& settings_;
    Hooks hooks_;
    YouTubeModeStatus status_ = YouTubeModeStatus::notConnected;
    std::optional<QString> controlMessage_;
    RepeatModeState lastRepeatMode_ = RepeatModeState::off;
    std::optional<PlayerState> cache_;
    bool isAdPlaying_ = false;
    bool trackTransitionLoading_ = false;
    bool trackTransitionSoftTimedOut_ = false;
};

} // namespace larkspin
