#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"

#include <QList>
#include <QString>

#include <optional>

// The rows of the library list per source (the Up Next entry, recents,
// favourites, the Music library, the playlists, the Subsonic artists entry,
// the sign-in and authorisation prompts, the Spotify sections) and of the
// Subsonic browse levels. Pure functions: the page model turns the rows into
// its list model and the QML draws each kind.
namespace larkspin::LibraryListPolicy {

enum class AppleMusicStatus { authorized, notDetermined, denied, restricted };
enum class SpotifyConnection { connected, disconnected, connecting, reconnectRequired };

// What the play button of a playlist row decides by.
enum class PlayControls {
    none,
    explicitDecides, // favourites, Music library and Music playlists: a running list toggles
    playingDecides,  // "Your Playlists" of YouTube, Subsonic and local files
    spotifyList,     // Spotify favourites and Liked Songs: toggles when the list holds the playing song
};

enum class RowKind {
    upNext,         // the Up Next entry row
    divider,
    header,         // a section heading, maybe with a spinner and the recents' clear button
    text,           // a line of text in one of the styles below
    recent,         // a recent song; `index` into the source's recent items
    playlist,       // a playlist row; `playlistID`
    artists,        // the Subsonic artists entry
    authorize,      // the Apple Music gate's button; `text` is its title
    signIn,         // the Google sign-in buttons
    spotifyBanner,  // the lapsed-sign-in banner
    spotifyWaiting, // "Waiting for Spotify in your browser"
    spotifyConnect, // the connect prompt; `text` is its sentence
    spotifyLocked,  // a Spotify playlist the user does not own; `playlistID` is the Web API id
};

// Text styles, as the QML draws them.
enum class TextStyle { heading, muted, keychain, status };

struct Row {
    RowKind kind = RowKind::divider;
    QString key; // stable identity in the list
    QString text;
    TextStyle style = TextStyle::heading;
    bool spinner = false;
    bool clearButton = false;
    int index = -1;
    int count = 0;
    QString playlistID;
    PlayControls controls = PlayControls::none;
    int trailing = 0;
    bool operator==(const Row&) const = default;
};

struct SpotifyPlaylistEntry {
    QString id;
    QString name;
    bool open = false; // owned by the user or collaborative
};

struct Inputs {
    PlaybackSource source = PlaybackSource::youtube;
    AppleMusicStatus musicStatus = AppleMusicStatus::notDetermined;
    // The system's privacy settings can be opened ("Open" is shown only then).
    bool canOpenMusicPrivacy = false;
    int upcomingCount = 0;
    bool recentsEnabled = false;
    int recentCount = 0; // of the active source
    bool youtubeSignedIn = false;
    // The build carries a Google client ID; without one the sign-in is not offered.
    bool youtubeSignInAvailable = true;
    std::optional<QString> authError;
    bool youtubeLoading = false;
    bool musicLibraryLoading = false;
    // The active source's favourites list (the merged Music favourites for Music).
    int favouritesCount = 0;
    QString favouritesID;
    // The active source's playlists, in the store's order.
    QList<QString> playlistIDs;
    // Spotify.
    SpotifyConnection spotify = SpotifyConnection::disconnected;
    bool spotifyRateLimited = false;
    std::optional<QString> spotifyLibraryError;
    std::optional<QString> spotifyAuthMessage;
    bool spotifyLikedLoading = false;
    bool spotifyPlaylistsLoading = false;
    QList<SpotifyPlaylistEntry> spotifyPlaylists;
};

inline constexpr int maxRecentRows = 8;

QList<Row> rows(const Inputs& in);
QList<Row> spotifySections(const Inputs& in);

// ---- Subsonic browse levels
QString artistTitle(const std::optional<QString>& name);
QString albumTitle(const std::optional<QString>& name, const std::optional<QString>& title);
// The title an album opens with when it names itself nothing.
QString albumOpenTitle(const std::optional<QString>& name, const std::optional<QString>& title);
QString browseEmptyText(bool albumsLevel);
// "Artists", the artist's name, or none.
std::optional<QString> browseTitle(PlaybackSource source, bool artistsLevel, bool albumsLevel, const QString& artistName);

} // namespace larkspin::LibraryListPolicy
