#pragma once

#include "search/QuickSearchTargets.h"
#include "sources/music/MusicKitController.h"
#include "ui/librarypage/StandInSources.h"

namespace larkspin {

class MusicAppLibrary;

// The library page's and quick search's Apple Music over the controller:
// access, the subscription, the catalogue search and playing a row; and,
// where the Music app is installed, its playlists, their play and the
// library search through it. Without the Music app the page lists no
// playlists and the library is searched through the controller.
class MusicKitLibraryAccess final : public MusicLibraryAccess {
    Q_OBJECT
public:
    // Both outlive the adapter; `musicApp` may be null.
    MusicKitLibraryAccess(MusicKitController& controller, MusicAppLibrary* musicApp, QObject* parent = nullptr);

    AppleMusicStatus status() const override;
    std::optional<bool> canPlayCatalogContent() const override;
    QCoro::Task<bool> requestAuthorization(QString reason) override;
    QCoro::Task<> refreshSubscription() override;
    QCoro::Task<LibrarySearch> searchLibrary(QString query) override;
    QCoro::Task<CatalogueSearch> searchCatalog(QString query, int limit, QList<Track> excluding) override;
    QCoro::Task<std::optional<QString>> playRow(Track track, QList<Track> list) override;

    // No system settings page for Apple Music to open from here.
    bool canOpenPrivacySettings() const override { return false; }
    void openPrivacySettings() override {}

    QList<Playlist> playlists() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void select(const Playlist& playlist) override;
    void clearSelection() override;
    bool isLoading() const override;
    bool isLibraryLoading() const override;
    std::optional<QString> activeTrackId() const override;
    std::optional<QString> activePlaylistId() const override;
    void loadPlaylists() override;
    void setCustomPlaylist(const Playlist& playlist) override;
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;
    void playPlaylist(const Playlist& playlist) override;
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) override;
    void deactivatePlayback(const QString& reason) override;

    // How the page names the controller's access state.
    static AppleMusicStatus statusOf(MusicKitController::Status status);

private:
    MusicKitController& controller_;
    MusicAppLibrary* musicApp_;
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
