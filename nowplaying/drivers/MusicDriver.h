#pragma once

#include "nowplaying/MusicCache.h"
#include "nowplaying/SourceDriver.h"

#include <optional>

namespace larkspin {

// The Music app. Its controller, the in-app Apple Music engine and the
// player-info observers come later; today the driver shows the last cached
// track on entry and answers the table and the status lines.
class MusicDriver final : public SourceDriver {
public:
    PlaybackSource source() const override { return PlaybackSource::music; }
    QCoro::Task<void> poll() override { co_return; }
    PollIntervalPolicy::PollRow pollRow() const override;
    double pollInterval(const PlayerState& shown, bool lyricsActive) const override;
    void forgetLastReading() override {}
    void handle(PlayerAction) override {}
    void seek(double seconds) override;
    void requestRepeatMode(RepeatModeState target) override;
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource) override {}
    void enter(PlaybackSource from) override;
    void loadStateFiles() override;
    std::optional<StatusDisplay> statusLines() const override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::music; }
    std::optional<QString> playLogKey(const PlayerState& shown) const override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    // A Music action is syncing with the app (the table polls faster).
    bool isSyncingAction() const { return isSyncingAction_; }
    // What stands between the user and Music (consent, a refusal); none
    // until the controller exists.
    std::optional<QString> statusMessage() const { return std::nullopt; }

private:
    std::optional<MusicCache> cache_;
    bool isSyncingAction_ = false;
};

} // namespace larkspin
