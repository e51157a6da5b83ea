#pragma once

#include "app/shell/SourceModule.h"

namespace larkspin {

class MusicAppExtras;
class MusicAppVolume;
class MusicLovedCache;
class PlaybackWiring;
class MusicLovedFlags;

// The Music app: the coordinator's driver and the app's library and playlist
// context (none where the app is not installed), as the panel, the heart, the
// library page and Up Next ask them.
class MusicModule final : public SourceModule {
public:
    // Without the app installed the panel never offers it.
    MusicModule(PlaybackWiring& playback, bool appInstalled);
    ~MusicModule() override;

    PlaybackSource source() const override { return PlaybackSource::music; }
    std::unique_ptr<SourceDriver> makeDriver(const DriverContext& context) override;
    std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) override;
    void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) override;
    std::optional<SourceHeart> heart(const PanelContext& context) override;
    void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) override;
    void reachFromQuickSearch(QuickSearchReach& reach) override;
    std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach& reach) override;
    void reachFromSettings(SettingsReach&) override {}
    void addSettingsPages(SettingsPages&) override {}
    PlaybackExtrasBackend& extrasBackend() override;
    std::shared_ptr<LyricsProviding> lyricsProvider() override { return nullptr; }
    std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() override { return std::nullopt; }
    SourceQueue* queue(CoordinatorWiring& coordinator) override;
    // Up Next takes previous and next before the Music app.
    void followQueue(NowPlayingService& nowPlaying, CoordinatorWiring& coordinator, QObject* context,
                     std::function<bool(PlayerAction)> transport) override;

private:
    PlaybackWiring& playback_;
    const bool appInstalled_;
    // The app's volume (a stand-in here: no Music app) and the extras over it.
    const std::unique_ptr<MusicAppVolume> volume_;
    const std::unique_ptr<MusicAppExtras> extras_;
    std::unique_ptr<MusicLovedFlags> lovedFlags_;
    std::unique_ptr<MusicLovedCache> loved_;
    std::unique_ptr<SourceQueue> queue_;
};

} // namespace larkspin
