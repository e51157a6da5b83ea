/*
 * Holds one constant row of unchanging facts for each playback source and lends the rows out by
 * reference. A row writes only what differs from the struct's member defaults: the YouTube row
 * leaves hearts out and so keeps bySong, while the self-hosted row sets onServer. The rows sit in
 * the order of the enum, so a lookup uses the source's value as an index instead of searching. A
 * check at compile time ties that order to the enum, and nothing in the table changes while the
 * program runs. Within a row the fields must follow the struct's declaration order, which C++
 * requires of designated initialisers.
 */
#include "sources/profile/SourceProfile.h"

#include <array>

namespace larkspin {

namespace {

// In the enum's declaration order, which profileOf relies on.
constexpr std::array<SourceProfile, 5> kProfiles = {{
    {
        .source = PlaybackSource::youtube,
        .caseName = QLatin1String("youtube"),
        .ownsUnclaimedFavorites = true,
        .playlistMode = true,
        .upNextOverPlaylist = true,
        .playsInBrowserTab = true,
        .songsByVideoID = true,
        .videoTitles = true,
        .offeredAtFirstRun = true,
        .firstRunSymbol = QLatin1String("play.rectangle.fill"),
        .playerCardSymbol = QLatin1String("play.rectangle"),
        .playerCardTitle = QLatin1String("YouTube"),
        .artworkSourceChoice = true,
        .libraryFavouritesID = "favorites-local",
        .reordersPlaylists = true,
        .playlistsNeedSignIn = true,
        .librarySearchPrompt = "Search your playlists, or YouTube",
        .librarySearchEmptyLine = "Nothing in your playlists or history",
        .upNextName = "YouTube",
        .speedControl = true,
        .ownRepeatMode = true,
        .quickSearchName = QLatin1String("YouTube"),
        .quickSearchKey = QLatin1String("youtube"),
        .searchesCatalogueOnRequest = true,
        .displayName = QLatin1String("YouTube"),
        .switcherSymbol = QLatin1String("play.rectangle"),
        .tapPartners = {PlaybackSource::spotify, PlaybackSource::music},
        .sourceMenuRank = 0,
        .videoCovers = true,
        .linksCatalogueMatch = true,
        .motionArtwork = MotionArtworkLookup::matchedSong,
        .channelTitles = true,
    },
    {
        .source = PlaybackSource::music,
        .caseName = QLatin1String("music"),
        .favoritePrefix = QLatin1String("music:"),
        .playlistMode = true,
        .tracksByPersistentID = true,
        .drivesDesktopApp = true,
        .offeredAtFirstRun = true,
        .firstRunSymbol = QLatin1String("music.note"),
        .playerCardSymbol = QLatin1String("music.note"),
        .playerCardTitle = QLatin1String("Music"),
        .libraryFavouritesID = "favorites-music",
        .libraryMergedFavouritesID = "music-favorites",
        .refreshesListsOnDemand = true,
        .reordersPlaylists = true,
        .wholeLibraryList = true,
        .listsRunInItsProgram = true,
        .libraryNeedsAuthorization = true,
        .librarySearchPrompt = "Search your Music library",
        .librarySearchEmptyLine = "Nothing in your library or on Apple Music",
        .upNextName = "Apple Music",
        .ownRepeatMode = true,
        .quickSearchName = QLatin1String("Apple Music"),
        .quickSearchKey = QLatin1String("appleMusic"),
        .displayName = QLatin1String("Apple Music"),
        .switcherSymbol = QLatin1String("music.note"),
        .tapPartners = {PlaybackSource::subsonic, PlaybackSource::youtube},
        .sourceMenuRank = 1,
        .motionArtwork = MotionArtworkLookup::ownAlbum,
    },
    {
        .source = PlaybackSource::subsonic,
        .playsInApp = true,
        .caseName = QLatin1String("subsonic"),
        .hearts = FavoriteHearts::onServer,
        .favoritePrefix = QLatin1String("subsonic:"),
        .formerFavoriteName = QLatin1String("navidrome"),
        .firstRunSymbol = QLatin1String("server.rack"),
        .playerCardSymbol = QLatin1String("music.note.house"),
        .playerCardTitle = QLatin1String("Self-hosted"),
        .libraryFavouritesID = "subsonic-favorites",
        .serverLibrary = true,
        .librarySearchPrompt = "Search your server",
        .upNextName = "your server",
        .speedControl = true,
        .stopKeepsSong = true,
        .coverLoadsWithSong = true,
        .quickSearchName = QLatin1String("Self-hosted"),
        .quickSearchKey = QLatin1String("subsonic"),
        .searchesOwnLibraryOnly = true,
        .displayName = QLatin1String("Self-hosted"),
        .switcherSymbol = QLatin1String("music.note.house"),
        .tapPartners = {PlaybackSource::youtube},
        .sourceMenuRank = 3,
    },
    {
        .source = PlaybackSource::spotify,
        .emptyQueue = QueueLimitation::spotifyOwnsQueue,
        .caseName = QLatin1String("spotify"),
        .hearts = FavoriteHearts::byReference,
        .favoritePrefix = QLatin1String("spotify:"),
        .playlistsInPanel = false,
        .knowsPlayingEntry = false,
        .drivesDesktopApp = true,
        .offeredAtFirstRun = true,
        .firstRunSymbol = QLatin1String("waveform.circle"),
        .playerCardSymbol = QLatin1String("waveform.circle"),
        .playerCardTitle = QLatin1String("Spotify"),
        .libraryFavouritesID = "favorites-spotify",
        .connectedCatalogue = true,
        .librarySearchPrompt = "Search your Spotify favourites",
        .libraryConnectedSearchPrompt = "Search Spotify",
        .upNextName = "Spotify",
        .ownPlayScheme = QLatin1String("spotify:"),
        .quickSearchName = QLatin1String("Spotify"),
        .quickSearchKey = QLatin1String("spotify"),
        .playRaisesItsProgram = true,
        .referenceKeepsPrefix = true,
        .displayName = QLatin1String("Spotify"),
        .switcherSymbol = QLatin1String("waveform.circle"),
        .tapPartners = {PlaybackSource::music},
        .sourceMenuRank = 2,
    },
    {
        .source = PlaybackSource::localFiles,
        .playsInApp = true,
        .caseName = QLatin1String("localFiles"),
        .hearts = FavoriteHearts::byReference,
        .favoritePrefix = QLatin1String("localfile:"),
        .firstRunSymbol = QLatin1String("folder.fill"),
        .playerCardSymbol = QLatin1String("folder"),
        .playerCardTitle = QLatin1String("Local Files"),
        .playsChosenFolder = true,
        .libraryFavouritesID = "localfiles-favorites",
        .librarySearchPrompt = "Search your files",
        .upNextName = "your files",
        .speedControl = true,
        .previousRestartsAfterSeconds = 3.0,
        .openingPlayTellsItsReason = true,
        .quickSearchName = QLatin1String("Local Files"),
        .quickSearchKey = QLatin1String("localFiles"),
        .searchesOwnLibraryOnly = true,
        .displayName = QLatin1String("Local Files"),
        .switcherSymbol = QLatin1String("folder"),
        .tapPartners = {PlaybackSource::youtube},
        .sourceMenuRank = 4,
    },
}};

// Compares each row's source with the row's own index, so the enum must number youtube 0, music 1,
// subsonic 2, spotify 3 and localFiles 4. Rows left out at the end of the array are caught too:
// they are filled with the source value 0, which fits index 0 only. The loop knows just the rows
// of the array, so a source added to the end of the enum needs both its row and a larger array
// size.
constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 0; i < kProfiles.size(); ++i) {
        // With the subsonic and spotify rows swapped, index 2 would hold the source numbered 3,
        // and the check would fail there.
        if (static_cast<std::size_t>(kProfiles[i].source) != i) {
            return false;
        }
    }
    return true;
}
// A row out of place stops the build. Without this a misplaced row would compile and quietly give
// one source the symbols, prefixes and rules of another.
static_assert(inDeclarationOrder(), "one profile per source, in the enum's order");

} // namespace

// The reference points into the constant table, so callers may keep it for as long as the program
// runs and need not copy the row. The table is a compile-time constant, so it can also be asked
// for while other static objects are still being set up.
const SourceProfile& profileOf(PlaybackSource source)
{
    // The index is not checked against the size, so the source must be one of the declared enum
    // values. For spotify the value is 3, which picks the fourth row.
    return kProfiles[static_cast<std::size_t>(source)];
}

} // namespace larkspin
