/*
 * Fills the catalogue and player interfaces with fixed answers. Catalogue requests and the
 * player's play and skip calls all end with one and the same error, built in a single place. The
 * player's reads describe an idle player, and its setters drop what they are given, so no state is
 * kept. The coroutines await nothing and have their answer as soon as they run.
 */
#pragma once

#include "platform/ApplicationMusicPlayer.h"
#include "platform/MusicCatalog.h"

namespace larkspin {

// No music framework on this system: every request fails as unavailable.
// Nothing should ask, since access reads as restricted here.
class StandinMusicCatalog final : public MusicCatalog {
public:
    // Static, so that the player below can return the same error without a catalogue object.
    // Domain and code are the same for each request, so the error does not tell which one failed.
    static MusicCatalogError unavailable()
    {
        return MusicCatalogError::otherError(QStringLiteral("larkspin.music"), 1,
                                             QStringLiteral("Apple Music is not available on this system."));
    }

    // The failure travels inside the result and is not thrown, so a caller must test the result
    // before using its value.
    QCoro::Task<MusicResult<MusicSubscription>> currentSubscription() override { co_return tl::unexpected(unavailable()); }
    QCoro::Task<MusicResult<QString>> currentCountryCode() override { co_return tl::unexpected(unavailable()); }
    QCoro::Task<MusicResult<QList<MusicSong>>> searchCatalogSongs(QString, int) override
    {
        co_return tl::unexpected(unavailable());
    }
    QCoro::Task<MusicResult<QList<MusicAlbum>>> searchCatalogAlbums(QString, int) override
    {
        co_return tl::unexpected(unavailable());
    }
    QCoro::Task<MusicResult<QList<MusicSong>>> searchLibrarySongs(QString, int) override
    {
        co_return tl::unexpected(unavailable());
    }
    QCoro::Task<MusicResult<QList<MusicSong>>> catalogSongs(QStringList) override
    {
        co_return tl::unexpected(unavailable());
    }
    // The time limit goes unused, as no request is sent that could exceed it.
    QCoro::Task<MusicResult<QByteArray>> dataRequest(QUrl, Clock::Duration) override
    {
        co_return tl::unexpected(unavailable());
    }
};

// No in-app music player on this system: it holds nothing and plays nothing.
class StandinApplicationMusicPlayer final : public ApplicationMusicPlayer {
public:
    // These values stay the same after setQueue or setPlaybackTime: no entry, stopped, at zero.
    std::optional<Entry> currentEntry() const override { return std::nullopt; }
    PlaybackStatus playbackStatus() const override { return PlaybackStatus::stopped; }
    // No mode at all, which differs from a mode that means off; one set just before is not read
    // back.
    std::optional<RepeatMode> repeatMode() const override { return std::nullopt; }
    void setRepeatMode(RepeatMode) override {}
    double playbackTime() const override { return 0; }
    void setPlaybackTime(double) override {}
    void setQueue(QList<MusicSong>, int) override {}
    // A filled optional is the failure here, so play never looks as if it had started something.
    // pause and restartCurrentEntry have no result and do nothing silently.
    QCoro::Task<std::optional<MusicCatalogError>> play() override { co_return StandinMusicCatalog::unavailable(); }
    void pause() override {}
    QCoro::Task<std::optional<MusicCatalogError>> skipToNextEntry() override
    {
        co_return StandinMusicCatalog::unavailable();
    }
    QCoro::Task<std::optional<MusicCatalogError>> skipToPreviousEntry() override
    {
        co_return StandinMusicCatalog::unavailable();
    }
    void restartCurrentEntry() override {}
};

} // namespace larkspin
