#pragma once

#include "sources/profile/SourceProfile.h"
#include "sources/music/AppleMusicSearchPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

// Apple Music without the Music app's playlists: none listed, selected or
// playing, nothing to load, order or leave.
class MusicLibraryWithoutPlaylists : public MusicLibraryAccess {
    Q_OBJECT
public:
    using MusicLibraryAccess::MusicLibraryAccess;

    // No system settings page for Apple Music to open from here.
    bool canOpenPrivacySettings() const override { return false; }
    void openPrivacySettings() override {}
    QList<Playlist> playlists() const override { return {}; }
    std::optional<Playlist> selectedPlaylist() const override { return std::nullopt; }
    void select(const Playlist&) override {}
    void clearSelection() override {}
    bool isLoading() const override { return false; }
    bool isLibraryLoading() const override { return false; }
    std::optional<QString> activeTrackId() const override { return std::nullopt; }
    std::optional<QString> activePlaylistId() const override { return std::nullopt; }
    void loadPlaylists() override {}
    void setCustomPlaylist(const Playlist&) override {}
    void play(const Track&, const Playlist&, std::optional<int>) override {}
    void playPlaylist(const Playlist&) override {}
    void applyUserReorder(const QString&, const QStringList&) override {}
    void deactivatePlayback(const QString&) override {}
};

// The Music app and Apple Music where the system has neither: access reads
// as restricted with no privacy settings to open, so the page shows its
// authorisation line and nothing to act on; nothing is listed or played.
class UnavailableMusicLibrary final : public MusicLibraryWithoutPlaylists {
    Q_OBJECT
public:
    using MusicLibraryWithoutPlaylists::MusicLibraryWithoutPlaylists;

    AppleMusicStatus status() const override { return AppleMusicStatus::restricted; }
    std::optional<bool> canPlayCatalogContent() const override { return false; }
    QCoro::Task<bool> requestAuthorization(QString) override { co_return false; }
    QCoro::Task<> refreshSubscription() override { co_return; }
    QCoro::Task<LibrarySearch> searchLibrary(QString) override { co_return LibrarySearch{}; }
    // The catalogue is out of reach for the reason the status gives.
    QCoro::Task<CatalogueSearch> searchCatalog(QString, int, QList<Track>) override
    {
        using namespace AppleMusicSearchPolicy;
        co_return CatalogueSearch{{}, line(CatalogueSearchFailure::notAuthorised(Access::restricted))};
    }
    QCoro::Task<std::optional<QString>> playRow(Track, QList<Track>) override
    {
        co_return QStringLiteral("Apple Music could not start that song. Details are in the log.");
    }
};

// A source whose library this build does not have (Subsonic without its
// store): an empty favourites list and no playlists, nothing opens or plays.
class UnbuiltLibrarySource final : public LibrarySource {
public:
    using LibrarySource::LibrarySource;

    QList<Playlist> playlists() const override { return {}; }
    Playlist favourites() const override
    {
        Playlist p;
        p.id = QString::fromLatin1(profileOf(source()).libraryFavouritesID);
        p.title = QStringLiteral("Favourites");
        p.fetchedAt = nowSeconds();
        return p;
    }
    std::optional<Playlist> selectedPlaylist() const override { return std::nullopt; }
    void select(const Playlist&) override {}
    void clearSelection() override {}
    void playTrack(const Track&, const Playlist&, std::optional<int>) override {}
    QCoro::Task<> playPlaylist(Playlist, std::stop_token) override { co_return; }
    void playQueue(const Playlist&, int) override {}
    void exitPlaylist() override {}
};

} // namespace larkspin
