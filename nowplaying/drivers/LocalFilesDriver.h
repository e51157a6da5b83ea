#pragma once

#include "nowplaying/drivers/InAppPlayerDriver.h"

namespace larkspin {

class AppNotifications;
class LocalFilesPlayback;

// The local music folder's player.
class LocalFilesDriver final : public InAppPlayerDriver {
public:
    static constexpr char cacheFileName[] = "localfiles_cache.json";

    LocalFilesDriver(LocalFilesPlayback& player, AppNotifications& notifications);

    PlaybackSource source() const override { return PlaybackSource::localFiles; }
    void enter(PlaybackSource from) override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

private:
    PlayerState readPlayer() const override;
    void runCommand(PlayerAction action) override;
    bool playerIsPlaying() const override;
    void pausePlayer() override;
    void seekPlayer(double seconds) override;
    QString signature(const PlayerState& state) const override;

    LocalFilesPlayback& player_;
    bool cacheFileRead_ = false;
};

} // namespace larkspin
