#pragma once

#include "nowplaying/drivers/InAppPlayerDriver.h"

namespace larkspin {

class InAppPlayback;

// The local music folder's player.
class LocalFilesDriver final : public InAppPlayerDriver {
public:
    static constexpr char cacheFileName[] = "localfiles_cache.json";

    explicit LocalFilesDriver(InAppPlayback& player);

    PlaybackSource source() const override { return PlaybackSource::localFiles; }
    void enter(PlaybackSource from) override;
    void loadStateFiles() override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::localFiles; }
    std::optional<QString> playLogKey(const PlayerState& shown) const override;

private:
    QString signature(const PlayerState& state) const override;
    // The state file, read once, when the source is first shown.
    void readCacheFileOnce();

    bool cacheFileRead_ = false;
};

} // namespace larkspin
