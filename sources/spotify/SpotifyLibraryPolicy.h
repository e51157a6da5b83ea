#pragma once

#include "core/Track.h"
#include "core/async/Result.h"
#include "sources/spotify/SpotifyAPIError.h"
#include "sources/spotify/SpotifyWebAPIModels.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// One of the user's playlists as the library page lists it.
struct SpotifyLibraryPlaylist {
    QString id;
    QString name;
    QString imageURL; // empty when there is none or it is not on Spotify's image hosts
    bool ownedByUser = false;
    bool collaborative = false;
    qint64 trackCount = 0;

    bool operator==(const SpotifyLibraryPlaylist&) const = default;
};

} // namespace larkspin

// The library store's rules: the texts users see, the playlist rows, paging
// and the liked list's local edit.
namespace larkspin::SpotifyLibraryPolicy {

inline constexpr int playlistRowCap = 200;
inline constexpr int playlistTrackCap = 500;
// A rate limit is waited out for at most a day; a wait that is not a finite
// number counts as none given.
inline constexpr double longestRateLimitSeconds = 24 * 3600;
inline constexpr double rateLimitFallbackSeconds = 5;

inline constexpr char likedPlaylistID[] = "spotify-liked-songs";
inline constexpr char likedPlaylistTitle[] = "Your Spotify Liked Songs";
inline constexpr char webPlaylistPrefix[] = "spotify-web-playlist-";

inline constexpr char libraryErrorText[] = "Spotify did not respond. Playback still works; library rows will retry.";
inline constexpr char missingClientIDText[] = "Enter your Spotify Client ID first.";

// The user-facing text for a refusal reason: Premium, the app's user list,
// or "Spotify refused the request: " and the reason as received.
QString forbiddenExplanation(const QString& reason);

// A failed sign-in callback: whether it changes anything (a callback with no
// sign-in pending does not), the text shown and the log line (none for the
// browser's own refusals). `signInError` is the sign-in service's failure;
// `apiError` a failure of the profile request after it.
struct CallbackFailure {
    bool ignored = false;
    QString message;
    std::optional<QString> logLine;
};
CallbackFailure callbackFailure(const Error& signInError);
CallbackFailure callbackFailure(const SpotifyAPIError& apiError);

// The name shown for an account: the display name when not empty, else the ID.
QString displayName(const SpotifyUserProfile& profile);

// A row of the playlist list; owned only when the owner's ID equals a
// non-empty user ID.
SpotifyLibraryPlaylist playlistRow(const SpotifyPlaylistObject& object, const QString& userID);

// Whether to ask for the page after one of `entryCount` entries that ended at
// `newOffset`: only when it named a next page, had entries and the cap is not
// reached.
bool wantsNextPage(bool hasNext, qsizetype entryCount, qsizetype newOffset, qsizetype cap);

// The seconds a rate limit is waited out: not finite gives the fallback, a
// finite value is capped at a day.
double boundedRetryAfter(double seconds);

// The Web API ID of a valid track or episode URI: the text after its last
// ":", not trimmed. None for any other text.
std::optional<QString> trackID(const QString& uri);
// The ID sent in a request: a line break after a valid URI does not reach
// the server.
std::optional<QString> requestTrackID(const QString& uri);

// The liked list's local edit for a like (insert at the front, once, only
// with a title) or an unlike (every copy removed, the total never below 0).
struct LikedList {
    QList<Track> tracks;
    qint64 total = 0;
};
void applyLikedListEdit(LikedList& list, const QString& uri, bool saved, const QString& title, const QString& artist,
                        const QString& artworkURL);

} // namespace larkspin::SpotifyLibraryPolicy
