#pragma once

#include "app/shell/SourceModule.h"

namespace larkspin {

class SpotifyLibraryAccess;
class SpotifyQueue;
class SpotifyWiring;

// Spotify: its app, its library and its queue (made by the Spotify wiring on
// first use) as the panel, the heart, the library page and Up Next ask them.
class SpotifyModule final : public SourceModule {
public:
    explicit SpotifyModule(SpotifyWiring& spotify);
    ~SpotifyModule() override;

    PlaybackSource source() const override { return PlaybackSource::spotify; }
    std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) override;
    void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) override;
    std::optional<SourceHeart> heart(const PanelContext& context) override;
    void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) override;
    void reachFromQuickSearch(QuickSearchReach& reach) override;
    std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach& reach) override;
    void reachFromSettings(SettingsReach& reach) override;
    void addSettingsPages(SettingsPages& pages) override;
    SourceQueue* queue(CoordinatorWiring& coordinator) override;

private:
    SpotifyWiring& spotify_;
    std::unique_ptr<SpotifyLibraryAccess> library_;
    std::unique_ptr<SpotifyQueue> storeQueue_;
    std::unique_ptr<SourceQueue> queue_;
};

} // namespace larkspin
