#pragma once

#include "app/shell/SourceModule.h"

namespace larkspin {

class SpotifyAppControl;
class SpotifyAppExtras;
class SpotifyLibraryAccess;
class SpotifyQueue;
class SpotifyWiring;

// Spotify: its app, its library and its queue (made by the Spotify wiring on
// first use) as the panel, the heart, the library page and Up Next ask them.
class SpotifyModule final : public SourceModule {
public:
    // `givenApp`: the Spotify client's player the environment brings; the
    // session bus's client's when none. Made with the driver.
    SpotifyModule(SpotifyWiring& spotify, SpotifyAppControl* givenApp);
    ~SpotifyModule() override;

    PlaybackSource source() const override { return PlaybackSource::spotify; }
    std::unique_ptr<SourceDriver> makeDriver(const DriverContext& context) override;
    std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) override;
    void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) override;
    std::optional<SourceHeart> heart(const PanelContext& context) override;
    void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) override;
    void reachFromQuickSearch(QuickSearchReach& reach) override;
    std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach& reach) override;
    void reachFromSettings(SettingsReach& reach) override;
    void addSettingsPages(SettingsPages& pages) override;
    PlaybackExtrasBackend& extrasBackend() override;
    std::shared_ptr<LyricsProviding> lyricsProvider() override { return nullptr; }
    std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() override { return std::nullopt; }
    SourceQueue* queue(CoordinatorWiring& coordinator) override;

private:
    SpotifyWiring& spotify_;
    SpotifyAppControl* const givenApp_;
    // Over the Spotify client's player once the coordinator makes it; none
    // with the environment's.
    const std::unique_ptr<SpotifyAppExtras> extras_;
    std::unique_ptr<SpotifyLibraryAccess> library_;
    std::unique_ptr<SpotifyQueue> storeQueue_;
    std::unique_ptr<SourceQueue> queue_;
};

} // namespace larkspin
