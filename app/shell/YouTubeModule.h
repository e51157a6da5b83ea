#pragma once

#include "app/shell/SourceModule.h"

#include <functional>

namespace larkspin {

class MusicController;
class SettingsStore;
class YouTubeAccountWiring;
class YouTubeBridgeWiring;
class YouTubeLibraryAccess;
class YouTubeSourceQueue;
class YouTubeTabExtras;

// YouTube: the coordinator's tab driver with the account's lists and the run
// of the one in play, as the panel, the heart, the library page and Up Next
// ask them.
class YouTubeModule final : public SourceModule {
public:
    // The driver asks for the bridge at each action (it starts after the
    // coordinator), and continues the Music app's song when YouTube takes
    // over from it.
    YouTubeModule(YouTubeAccountWiring& account, SettingsStore& settings,
                  std::function<YouTubeBridgeWiring*()> bridge, std::function<MusicController&()> musicApp);
    ~YouTubeModule() override;

    PlaybackSource source() const override { return PlaybackSource::youtube; }
    std::unique_ptr<SourceDriver> makeDriver(const DriverContext& context) override;
    std::function<SourcePanelFacts()> panelFacts(const PanelContext& context) override;
    void addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& context) override;
    std::optional<SourceHeart> heart(const PanelContext& context) override;
    void reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& context) override;
    void reachFromQuickSearch(QuickSearchReach& reach) override;
    std::unique_ptr<ResultTarget> resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach& reach) override;
    // The account's sign-in, and the browser bridge while it exists.
    void reachFromSettings(SettingsReach& reach) override;
    void addSettingsPages(SettingsPages&) override {}
    PlaybackExtrasBackend& extrasBackend() override;
    std::shared_ptr<LyricsProviding> lyricsProvider() override { return nullptr; }
    std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() override { return std::nullopt; }
    // The tab answers the bridge: the extension is on, connected and has a tab.
    bool playerConnected(CoordinatorWiring& coordinator) const override;
    bool playsAdvert(CoordinatorWiring& coordinator) const override;
    SourceQueue* queue(CoordinatorWiring& coordinator) override;
    // The queue plays and reads through the coordinator, and the tab, which
    // knows nothing of a list, hands every displayed state to the run.
    void followQueue(NowPlayingService& nowPlaying, CoordinatorWiring& coordinator, QObject* context,
                     std::function<bool(PlayerAction)> transport) override;

private:
    YouTubeAccountWiring& account_;
    SettingsStore& settings_;
    const std::function<YouTubeBridgeWiring*()> bridge_;
    const std::function<MusicController&()> musicApp_;
    // Over the bridge's controller once the bridge runs.
    const std::unique_ptr<YouTubeTabExtras> extras_;
    std::unique_ptr<YouTubeLibraryAccess> library_;
    std::unique_ptr<YouTubeSourceQueue> queue_;
};

} // namespace larkspin
