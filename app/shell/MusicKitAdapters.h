#pragma once

#include "search/QuickSearchTargets.h"
#include "sources/music/MusicKitController.h"
#include "ui/librarypage/StandInSources.h"

namespace larkspin {

// The library page's and quick search's Apple Music over the controller:
// access, the subscription, the library and catalogue searches and playing
// a row. The Music app's playlists are not read here: the page lists none.
class MusicKitLibraryAccess final : public MusicLibraryWithoutPlaylists {
    Q_OBJECT
public:
    explicit MusicKitLibraryAccess(MusicKitController& controller, QObject* parent = nullptr);

    AppleMusicStatus status() const override;
    std::optional<bool> canPlayCatalogContent() const override;
    QCoro::Task<bool> requestAuthorization(QString reason) override;
    QCoro::Task<> refreshSubscription() override;
    QCoro::Task<LibrarySearch> searchLibrary(QString query) override;
    QCoro::Task<CatalogueSearch> searchCatalog(QString query, int limit, QList<Track> excluding) override;
    QCoro::Task<std::optional<QString>> playRow(Track track, QList<Track> list) override;

    // How the page names the controller's access state.
    static AppleMusicStatus statusOf(MusicKitController::Status status);

private:
    MusicKitController& controller_;
};

// Quick search's and recognition's in-app play of Apple Music rows.
class MusicKitCatalogPlayback final : public MusicCatalogPlayback {
public:
    explicit MusicKitCatalogPlayback(MusicKitController& controller) : controller_(controller) {}
    QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> playRow(Track track, QList<Track> rows) override;

private:
    MusicKitController& controller_;
};

} // namespace larkspin
