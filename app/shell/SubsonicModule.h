#pragma once

#include "app/shell/SourceModule.h"

namespace larkspin {

class EnginePlaybackExtras;
class InAppPlayback;
class SubsonicQueuePlayback;
class SubsonicWiring;

// The Subsonic server: its sign-in and its store (none when the environment
// brings its own player) as the panel, the heart, the library page and Up
// Next ask them.
class SubsonicModule final : public SourceModule {
public:
    // `givenPlayer`: the Subsonic player the environment brings, which the
    // driver drives instead of the store's; none: the store's.
    SubsonicModule(SubsonicWiring& subsonic, InAppPlayback* givenPlayer);
    ~SubsonicModule() override;

    PlaybackSource source() const override { return PlaybackSource::subsonic; }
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
    std::optional<ArtworkService::ReferenceResolver> artworkReferenceResolver() override;
    // Over the run's Subsonic session: the user's server knows its own
    // songs' lyrics.
    std::shared_ptr<LyricsProviding> lyricsProvider() override;
    SourceQueue* queue(CoordinatorWiring& coordinator) override;

private:
    SubsonicWiring& subsonic_;
    InAppPlayback* const givenPlayer_;
    // Over the store's player, once the wiring has made the store; none
    // with the environment's player.
    const std::unique_ptr<EnginePlaybackExtras> extras_;
    std::unique_ptr<SubsonicQueuePlayback> searchPlayback_;
    std::unique_ptr<SourceQueue> queue_;
};

} // namespace larkspin
