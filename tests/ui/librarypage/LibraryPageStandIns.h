#pragma once

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/ui/librarypage/FakeLibrarySources.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/StandInSources.h"

#include <memory>

namespace larkspin::test {

// What the library page reads besides the stores a test or a bench makes:
// the panel's state, fakes for the YouTube lists, Spotify's library and the
// Up Next queue, and Apple Music unavailable.
struct LibraryPageStandIns {
    // The stores the page is made over.
    struct Stores {
        SettingsStore& settings;
        NowPlayingService& nowPlaying;
        FavoritesStore& favorites;
        RecentHistoryStore& recents;
        LocalFilesStore& localFiles;
        Clock& clock;
        SubsonicStore* subsonic = nullptr;
        RowArtworkLookup* artworkLookup = nullptr;
        LibraryPageServices::Log log;
    };

    std::unique_ptr<LibraryPageModel> pageOver(const Stores& stores)
    {
        return std::make_unique<LibraryPageModel>(LibraryPageServices{
            .settings = stores.settings,
            .panelState = panelState,
            .nowPlaying = stores.nowPlaying,
            .favorites = stores.favorites,
            .recents = stores.recents,
            .localFiles = stores.localFiles,
            .subsonic = stores.subsonic,
            .youtube = youtube,
            .music = music,
            .spotify = spotifyLibrary,
            .queue = queue,
            .updater = nullptr,
            .clock = stores.clock,
            .artworkLookup = stores.artworkLookup,
            .openSettings = {},
            .log = stores.log,
        });
    }

    PanelState panelState;
    FakeYouTubeLibrary youtube;
    UnavailableMusicLibrary music;
    FakeSpotifyLibrary spotifyLibrary;
    FakeUpNext queue;
};

// A local-files scan that answers `library` at once, whatever folder it is given.
inline LocalFilesStore::Scan scanAnswering(const LocalFilesPolicy::Library& library)
{
    return [library](const LocalFolderScanner::Request&, const std::stop_token&, const LocalFolderScanner::Log&) {
        return std::optional<LocalFolderScanner::Outcome>(LocalFolderScanner::Outcome{{}, library, {}, false});
    };
}

} // namespace larkspin::test
