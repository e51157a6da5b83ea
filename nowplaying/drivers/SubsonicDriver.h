#pragma once

#include "nowplaying/drivers/InAppPlayerDriver.h"

namespace larkspin {

class AppNotifications;
class SubsonicPlayback;

// The Subsonic server's player.
class SubsonicDriver final : public InAppPlayerDriver {
public:
    static constexpr char cacheFileName[] = "navidrome_cache.json";

    SubsonicDriver(SubsonicPlayback& player, AppNotifications& notifications);

    PlaybackSource source() const override { return PlaybackSource::subsonic; }
    void enter(PlaybackSource from) override;
    void loadStateFiles() override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

private:
    PlayerState readPlayer() const override;
    void runCommand(PlayerAction action) override;
    bool playerIsPlaying() const override;
    void pausePlayer() override;
    void seekPlayer(double seconds) override;
    QString signature(const PlayerState& state) const override;
    // The end of a metadata load is always shown.
    bool publishesAnyway(const PlayerState& reading, const PlayerState& shown) const override
    {
        return shown.metaLoading && !reading.metaLoading;
    }

    SubsonicPlayback& player_;
};

} // namespace larkspin
