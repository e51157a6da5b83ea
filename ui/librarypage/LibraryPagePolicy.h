#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "library/RecentTrack.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The library page's rules: which content it shows, its header, which source
// a row belongs to, which row and list are the playing ones, the playlist
// tiles, the open playlist's filter and reordering, and the recents.
// Pure functions over plain readings of the stores.
namespace larkspin::LibraryPagePolicy {

// ---- ids the page recognises
inline constexpr auto youtubeFavoritesID = "favorites-local";
inline constexpr auto musicFavoritesID = "favorites-music";
inline constexpr auto musicAppFavoritesID = "music-favorites";
inline constexpr auto musicLibraryID = "music-library";
inline constexpr auto spotifyFavoritesID = "favorites-spotify";
inline constexpr auto localFilesFavoritesID = "localfiles-favorites";
inline constexpr auto subsonicFavoritesID = "subsonic-favorites";
inline constexpr auto spotifyLikedID = "spotify-liked-songs";
inline constexpr auto spotifyWebPlaylistPrefix = "spotify-web-playlist-";
inline constexpr auto searchPlaylistID = "mix-search";
inline constexpr auto recentsPlaylistID = "mix-recents";
// The most songs one server search lists.
inline constexpr int serverSearchLimit = 100;

// ---- the content (first match wins)
enum class Content { globalSearch, upNext, openPlaylist, subsonicBrowse, library };

struct ContentInputs {
    QString globalSearchText;
    bool upNextOpen = false;
    bool hasOpenPlaylist = false;
    bool browsingSubsonic = false;
};
bool globalSearchActive(const ContentInputs& in);
Content content(const ContentInputs& in);
// The global search field stands between header and content.
bool showsGlobalSearchField(const ContentInputs& in);
// The library list, the open playlist and Up Next keep row drags from moving the window.
bool blocksWindowDrag(Content content);
// The library list's rows are kept as they were, hidden, under the search
// that covers it (elsewhere a hidden list is emptied): starting a search
// destroys none of them, and emptying it finds them again by key.
bool keepsHiddenLibraryRows(Content content);

// ---- the header
struct HeaderInputs {
    PlaybackSource source = PlaybackSource::youtube;
    bool upNextOpen = false;
    std::optional<QString> openPlaylistTitle;
    bool browsingSubsonic = false;
    std::optional<QString> browseTitle;
    bool queueCanClear = false;
    int queueItemCount = 0;
    bool youtubeSignedIn = false;
    bool pinned = false;
    bool recentsEnabled = false;
    bool updateAvailable = false;
};
struct Header {
    bool back = false;
    QString title;
    bool clearUpNext = false;
    bool musicRefresh = false;
    bool youtubeRefresh = false; // with "Disconnect YouTube" after it
    QString pinSymbol;
    QString pinHelp;
    QString recentSymbol;
    QString recentHelp;
    QString settingsHelp;
    bool operator==(const Header&) const = default;
};
Header header(const HeaderInputs& in);

// What Back does, in this order.
enum class BackAction { none, closeUpNext, closePlaylist, browseBack };
BackAction backAction(bool upNextOpen, bool hasOpenPlaylist, bool browsingSubsonic);

// ---- which source a row belongs to
struct StorePlaylistIDs {
    QSet<QString> music;
    QSet<QString> subsonic;
    QSet<QString> localFiles;
    QSet<QString> youtube;
};
PlaybackSource rowOrigin(const QString& playlistID, const std::optional<Track>& track, const StorePlaylistIDs& stores,
                         PlaybackSource active);

// ---- the playing row and list
struct NowPlayingReading {
    PlaybackSource source = PlaybackSource::youtube;
    QString url;   // the display state's now-playing identity
    QString state; // "playing" while playing
    // The active source's own run: its track and list.
    std::optional<QString> activeTrackId;
    std::optional<QString> activePlaylistId;
    // YouTube: the list the Up Next overlay was started from.
    std::optional<QString> queueSourcePlaylistId;
};
std::optional<QString> nowPlayingID(const NowPlayingReading& in);
QString normalizedTrackID(PlaybackSource source, const Track& track);
std::optional<QString> normalizedActiveTrackID(const NowPlayingReading& in);
bool isTrackActive(const NowPlayingReading& in, const Track& track);
bool isTrackPlaying(const NowPlayingReading& in, const Track& track);
bool playlistContainsNowPlaying(const NowPlayingReading& in, const Playlist& playlist);
bool playlistExplicitlyActive(const NowPlayingReading& in, const QString& playlistID);
bool shouldToggleTransport(const NowPlayingReading& in, bool explicitlyActive);

// The recent entries of one source, newest first.
bool recentBelongsTo(const RecentTrack& recent, PlaybackSource source);
QList<RecentTrack> recentItems(const QList<RecentTrack>& all, PlaybackSource source);

// ---- playlist rows
struct Tile {
    QString symbol;        // empty: artwork or the empty tile
    double symbolOpacity = 0;
    QString artworkURL;    // empty: the empty tile
    bool operator==(const Tile&) const = default;
};
Tile playlistTile(const Playlist& playlist, bool isMusic);
QString playlistTitle(const Playlist& playlist);

// ---- the open playlist's entries
struct TrackEntry {
    Track track;
    int index = 0;
    // "<index>-<track id>-<video ID>": the same song at two positions is two rows.
    QString id() const;
    bool operator==(const TrackEntry&) const = default;
};
bool hidesRemovedFavourites(const QString& playlistID);
bool isFavouritesList(const QString& playlistID);
QList<TrackEntry> filteredTrackEntries(const Playlist& playlist, const QString& searchText,
                                       const QList<Track>& serverMatches, const QSet<QString>& sessionRemovedIDs);
bool canReorder(const QString& playlistID, const QString& searchText, PlaybackSource source);
QString emptyText(const QString& playlistID, const QString& searchText);
// The playlist's item ids with `draggedID` moved directly before `beforeID`; none when either is missing.
std::optional<QStringList> reorderedTrackIDs(const Playlist& playlist, const QString& draggedID,
                                             const QString& beforeID);
// The server search runs for Subsonic and a query of at least 2 characters.
bool runsServerSearch(PlaybackSource source, const QString& text);
// Paging footers of the open playlist.
bool showsSubsonicPaging(PlaybackSource source, bool libraryHasMore, const QString& searchText);
bool showsSubsonicTruncationNote(PlaybackSource source, bool libraryTruncated, bool libraryHasMore,
                                 const QString& searchText);
QString truncationNote(int shownEntries);

// ---- favourites and recents
QString favouritesPlaylistID(PlaybackSource source);
Playlist mergedMusicFavorites(const Playlist& systemFavorites, const Playlist& localFavorites);
PlaybackSource recentOrigin(const RecentTrack& recent);
Track recentAsTrack(const RecentTrack& recent, PlaybackSource origin);

// ---- log lines of the play actions
QString indexText(std::optional<int> index);

} // namespace larkspin::LibraryPagePolicy
