/*
 * Declares the Subsonic variant of the in-app player driver, which overrides the parts where this
 * source has its own rules.
 */
#pragma once

#include "nowplaying/drivers/InAppPlayerDriver.h"

namespace larkspin {

class InAppPlayback;

// The Subsonic server's player.
class SubsonicDriver final : public InAppPlayerDriver {
public:
    static constexpr char cacheFileName[] = "navidrome_cache.json";

    explicit SubsonicDriver(InAppPlayback& player);

    PlaybackSource source() const override { return PlaybackSource::subsonic; }
    void enter(PlaybackSource from) override;
    void loadStateFiles() override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::subsonic; }
    std::optional<QString> playLogKey(const PlayerState& shown) const override;

private:
    QString signature(const PlayerState& state) const override;
    // The end of a metadata load is always shown.
    bool publishesAnyway(const PlayerState& reading, const PlayerState& shown) const override
    {
        // True only for loading on display and finished in the reading. The start of a load, the
        // other way round, gives false and is left to the signature, which includes metaLoading.
        return shown.metaLoading && !reading.metaLoading;
    }
};

} // namespace larkspin
