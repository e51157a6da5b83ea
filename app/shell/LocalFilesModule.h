#pragma once

#include "app/shell/SourceModule.h"

namespace larkspin {

class EnginePlaybackExtras;
class LocalFilesQueuePlayback;
class PlaybackWiring;

// The music folder: the local files' store (made by the playback wiring on
// first use) as the panel, the heart, the library page and Up Next ask it.
class LocalFilesModule final : public SourceModule {
public:
    explicit LocalFilesModule(PlaybackWiring& playback);
    ~LocalFilesModule() override;

    PlaybackSource source() const override { return PlaybackSource::localFiles; }
    std::unique_ptr<SourceDriver> makeDriver(const DriverContext& context) override;
    std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) override;
    void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) override;
    std::optional<SourceHeart> heart(const PanelContext& context) override;
    void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) override;
    void reachFromQuickSearch(QuickSearchReach& reach) override;
    std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach& reach) override;
    void reachFromSettings(SettingsReach&) override {}
    void addSettingsPages(SettingsPages& pages) override;
    PlaybackExtrasBackend& extrasBackend() override;
    std::shared_ptr<LyricsProviding> lyricsProvider() override { return nullptr; }
    std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() override;
    SourceQueue* queue(CoordinatorWiring& coordinator) override;

private:
    PlaybackWiring& playback_;
    // Over the store's player, once the wiring has made the store.
    const std::unique_ptr<EnginePlaybackExtras> extras_;
    std::unique_ptr<LocalFilesQueuePlayback> searchPlayback_;
    std::unique_ptr<SourceQueue> queue_;
};

} // namespace larkspin
