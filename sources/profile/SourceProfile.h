#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueLimitation.h"

#include <QLatin1String>

#include <array>
#include <optional>

namespace larkspin {

// How a source's hearts are kept.
enum class FavoriteHearts {
    bySong,      // in the favourites list, keyed by the song (a video ID, a Music song)
    byReference, // in the favourites list, keyed by the source's own track reference
    onServer,    // as the server's stars, never in the favourites list
};

// Where the artwork layout looks for a song's album video.
enum class MotionArtworkLookup {
    none,
    // The song is matched in the iTunes catalogue first, then its album.
    matchedSong,
    // The song's own album, by its names.
    ownAlbum,
};

// What the rules above the drivers need to know of a source that does not
// change while the app runs: one row per source, so a rule asks the row
// instead of listing the sources, and a new source is one more row.
// Behaviour that depends on a source's state belongs to its driver or its
// queue seam, not here.
struct SourceProfile {
    PlaybackSource source;
    // Plays inside the app (the in-app player) rather than driving another
    // program or a browser tab.
    bool playsInApp = false;
    // Why Up Next shows nothing while the source has no queue of its own.
    QueueLimitation emptyQueue = QueueLimitation::noQueue;
    // The enum case's name ("localFiles"), as some log lines write the source.
    QLatin1String caseName;
    FavoriteHearts hearts = FavoriteHearts::bySong;
    // The prefix of the source's favourite references ("music:"); empty where
    // a reference is a bare video ID.
    QLatin1String favoritePrefix;
    // The name the source's favourites were once stored under, still read
    // (also as a reference prefix with a colon).
    QLatin1String formerFavoriteName;
    // Favourites and recent plays that no other source claims are this
    // source's: old lists kept bare video IDs.
    bool ownsUnclaimedFavorites = false;
    // Its playlists open in the panel; without, the panel's list button opens
    // the favourites.
    bool playlistsInPanel = true;
    // Plays the app's own playlists in a playlist mode, with its own shuffle
    // and a button that leaves the mode.
    bool playlistMode = false;
    // Its playlist entries name the playing track by the Music app's
    // persistent ID, in any of its written forms.
    bool tracksByPersistentID = false;
    // Up Next can play over its playlist mode, and the mode's exit button
    // then clears Up Next.
    bool upNextOverPlaylist = false;
    // Plays in a web page, through the browser extension.
    bool playsInBrowserTab = false;
    // Names a song by its video ID, read from its watch address.
    bool songsByVideoID = false;
    // Its titles and artists are a video's title and channel, tidied into a
    // song's before they are shown.
    bool videoTitles = false;
    // The app knows which entry of its lists the source plays: a row shows
    // as active by its id, and a tap on the playing list pauses it. Without,
    // the source's program picks the entry of what it was handed.
    bool knowsPlayingEntry = true;
    // Drives another program on the desktop (the app is asked to play).
    bool drivesDesktopApp = false;
    // First run offers it as the first source to play.
    bool offeredAtFirstRun = false;
    // The symbol of the first run's play page.
    QLatin1String firstRunSymbol;
    // The symbol and title of its card on the player settings page.
    QLatin1String playerCardSymbol;
    QLatin1String playerCardTitle;
    // Plays the songs of a folder the user chooses: the player page shows
    // the folder, and picking the source without one opens the chooser.
    bool playsChosenFolder = false;
    // The player page lets the user choose where its covers come from.
    bool artworkSourceChoice = false;
    // The library page's id of the source's favourites list.
    const char* libraryFavouritesID = "";
    // The id of the list showing those favourites merged with the source's
    // program's own; both ids name one list. None where there is no such list.
    const char* libraryMergedFavouritesID = nullptr;
    // The library page reads the source's lists again from its program on
    // demand (a refresh button in its header).
    bool refreshesListsOnDemand = false;
    // The library page's drag reorders the source's playlists, not only its
    // favourites.
    bool reordersPlaylists = false;
    // The library page lists the source's whole library as one list of its own.
    bool wholeLibraryList = false;
    // Its lists play in its program as lists (the program says which one
    // runs): a list's play control pauses the running list, playing or not.
    bool listsRunInItsProgram = false;
    // Its playlists are the signed-in account's: the library page asks for
    // the sign-in before it lists them.
    bool playlistsNeedSignIn = false;
    // Its library needs the user's leave (the system's access to the media
    // library): the page asks for it before it shows or searches the library.
    bool libraryNeedsAuthorization = false;
    // Once the user connects its account, the library page's search asks its
    // catalogue, whose answers are a list of their own.
    bool connectedCatalogue = false;
    // Its library lives on a server: read page by page, browsed by artist
    // and album, searched there.
    bool serverLibrary = false;
    // The library page's search field's prompt; the second one while the
    // source's own catalogue is connected, where it has one.
    const char* librarySearchPrompt = "";
    const char* libraryConnectedSearchPrompt = nullptr;
    // The library page's line when a search of the source finds nothing.
    const char* librarySearchEmptyLine = "No matches";
    // The source as Up Next's lines name it ("Nothing queued on ...").
    const char* upNextName = "";
    // The panel offers a playback speed control for it.
    bool speedControl = false;
    // The in-app player's previous starts the song again instead of going
    // back one entry once it has played longer than this; none: previous
    // always goes back (but restarts the first entry).
    std::optional<double> previousRestartsAfterSeconds{};
    // The in-app player keeps showing the song a stop ended (idle, still
    // named) until another is chosen, and a play request opens it again.
    bool stopKeepsSong = false;
    // A play request that opens the queue's song again (it failed, or
    // nothing was open) still tells its own reason once the opening has told
    // its; without it the opening's reasons are all that is told.
    bool openingPlayTellsItsReason = false;
    // The in-app player's reading says its text is loading while a chosen
    // song starts without a cover yet.
    bool coverLoadsWithSong = false;
    // Keeps a repeat mode of its own (the page's or the app's), which the
    // repeat shortcuts turn.
    bool ownRepeatMode = false;
    // A displayed play is the source's own (the recent history records it)
    // only when its address starts with this; empty: every displayed play is.
    QLatin1String ownPlayScheme{};
    // The name quick search shows for the source (a server may name itself).
    QLatin1String quickSearchName;
    // The key quick search, its rows' marks and its QML know the source by.
    QLatin1String quickSearchKey;
    // Searching it searches the user's own library only, never a catalogue.
    bool searchesOwnLibraryOnly = false;
    // Quick search asks its catalogue only when the user asks for it (Return
    // or the hint row): every catalogue search spends the daily allowance.
    bool searchesCatalogueOnRequest = false;
    // Asked to play, its program comes to the front: quick search hides
    // first, so that it does not close over the program.
    bool playRaisesItsProgram = false;
    // A song's id on the library page is its whole reference, prefix and all.
    bool referenceKeepsPrefix = false;
    // The source's name in the panel's source menu and the chip's help.
    QLatin1String displayName;
    // The symbol the panel's source switcher and menu draw for it.
    QLatin1String switcherSymbol;
    // Where a plain tap on the source button goes from this source when no
    // recently used source can be used: the first of these that can be.
    std::array<std::optional<PlaybackSource>, 2> tapPartners{};

    // The player panel's rules.
    // Where the panel's source menu lists it, from the top.
    int sourceMenuRank = 0;
    // Its songs are videos: without a cover of its own the panel shows the
    // video's thumbnail, taken from the song's address, and a square cover
    // that is not the Apple catalogue's is fitted, not filled.
    bool videoCovers = false;
    // The panel offers a link to the song's match in the Apple catalogue
    // (the display state's address of it), for a source that is not that
    // catalogue.
    bool linksCatalogueMatch = false;
    // Where the album video is looked for; none: the source shows none.
    MotionArtworkLookup motionArtwork = MotionArtworkLookup::none;
    // Its titles and artists are a video channel's: the channel suffixes and
    // the "Artist - Title" form go before a love is sent.
    bool channelTitles = false;
};

const SourceProfile& profileOf(PlaybackSource source);

} // namespace larkspin
