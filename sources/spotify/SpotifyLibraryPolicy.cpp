/*
 * Turns Spotify's answers and errors into what the library shows: failure sentences, playlist
 * rows, paging and wait limits, track ids and edits to the liked list. The functions keep no
 * state; applyLikedListEdit changes the list it is handed, and the others return new values.
 * Artwork addresses from outside pass through safeArtworkURL before they enter a row, and a
 * refused one becomes an empty string.
 */
#include "sources/spotify/SpotifyLibraryPolicy.h"

#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/spotify/SpotifyAuthPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SpotifyLibraryPolicy {

// Matching ignores case, and the Premium test comes first, so it wins when a reason contains both
// phrases. An unmatched reason is quoted in its original case.
QString forbiddenExplanation(const QString& reason)
{
    const QString lower = reason.toLower();
    if (lower.contains(QLatin1String("premium"))) {
        return QStringLiteral("Spotify needs Premium on the account that made the app. Playback still works.");
    }
    if (lower.contains(QLatin1String("not registered")) || lower.contains(QLatin1String("user management"))) {
        return QStringLiteral("This account is not on the app's user list. Add it under User Management in the "
                              "dashboard, or sign in with the account that made the app.");
    }
    return QStringLiteral("Spotify refused the request: ") + reason;
}

namespace {

const QString kConnectionFailed = QStringLiteral("Connection failed. Check the Client ID and try again.");

} // namespace

CallbackFailure callbackFailure(const Error& signInError)
{
    if (signInError.code == QLatin1String(SpotifyAuthPolicy::authDenied)) {
        // A callback with no sign-in pending gets the flag and no sentence, which sets it apart
        // from real failures.
        if (signInError.message == QLatin1String("unexpected_callback")) {
            return {true, {}, std::nullopt};
        }
        if (signInError.message == QLatin1String("access_denied")) {
            return {false, QStringLiteral("Access was declined in the browser. Connect again when you are ready."),
                    std::nullopt};
        }
        return {false, QStringLiteral("Spotify did not complete the sign-in. Please try again."), std::nullopt};
    }
    if (signInError.code == QLatin1String(SpotifyAuthPolicy::stateMismatch)) {
        return {false, QStringLiteral("Sign-in could not be verified. Please try connecting again."), std::nullopt};
    }
    // The sentence stays general while the detail goes into the last field: token_failed with
    // "http_400" gives "spotify auth failed: token_failed(http_400)". Without a message the
    // brackets are left out.
    return {false, kConnectionFailed,
            QStringLiteral("spotify auth failed: ") + signInError.code
                + (signInError.message.isEmpty() ? QString() : QStringLiteral("(") + signInError.message + QLatin1Char(')'))};
}

CallbackFailure callbackFailure(const SpotifyAPIError& apiError)
{
    if (apiError.kind == SpotifyAPIError::Kind::forbidden) {
        return {false, forbiddenExplanation(apiError.text), QStringLiteral("spotify auth refused by Spotify: ") + apiError.text};
    }
    return {false, kConnectionFailed, QStringLiteral("spotify auth failed: ") + apiError.description()};
}

QString displayName(const SpotifyUserProfile& profile)
{
    // The account id stands in when the name is absent or empty.
    return profile.display_name && !profile.display_name->isEmpty() ? *profile.display_name : profile.id;
}

SpotifyLibraryPlaylist playlistRow(const SpotifyPlaylistObject& object, const QString& userID)
{
    SpotifyLibraryPlaylist row;
    row.id = object.id;
    row.name = object.name;
    if (object.images && !object.images->isEmpty()) {
        row.imageURL = SpotifyAppPolicy::safeArtworkURL(object.images->first().url).value_or(QString());
    }
    // An unknown user owns nothing: the empty check keeps an empty userID from matching an empty
    // owner id.
    row.ownedByUser = !userID.isEmpty() && object.owner && object.owner->id && *object.owner->id == userID;
    row.collaborative = object.collaborative.value_or(false);
    row.trackCount = object.tracks && object.tracks->total ? *object.tracks->total : 0;
    return row;
}

bool wantsNextPage(bool hasNext, qsizetype entryCount, qsizetype newOffset, qsizetype cap)
{
    // An empty page ends the loop even if it names a next one, since the offset would not advance
    // and the same page would be asked for again. With a cap of 500, offset 450 goes on and 500
    // stops.
    return hasNext && entryCount > 0 && newOffset < cap;
}

double boundedRetryAfter(double seconds)
{
    // NaN and infinity are caught first because clamp would return NaN unchanged. A negative wait
    // becomes 0.
    if (!std::isfinite(seconds)) {
        return rateLimitFallbackSeconds;
    }
    return std::clamp(seconds, 0.0, longestRateLimitSeconds);
}

std::optional<QString> trackID(const QString& uri)
{
    if (!SpotifyAppPolicy::isValidTrackURI(uri)) {
        return std::nullopt;
    }
    // The id is the part after the last colon, so "spotify:track:X" gives "X".
    return uri.mid(uri.lastIndexOf(QLatin1Char(':')) + 1);
}

std::optional<QString> requestTrackID(const QString& uri)
{
    std::optional<QString> id = trackID(uri);
    if (id) {
        *id = id->trimmed();
    }
    return id;
}

void applyLikedListEdit(LikedList& list, const QString& uri, bool saved, const QString& title, const QString& artist,
                        const QString& artworkURL)
{
    if (saved) {
        // Saving a track that is already listed changes neither rows nor total, so repeating the
        // edit is harmless. Without a title there is nothing to show, and the list is left as it
        // is.
        const bool listed = std::any_of(list.tracks.cbegin(), list.tracks.cend(),
                                        [&uri](const Track& track) { return track.videoID == uri; });
        if (listed || title.isEmpty()) {
            return;
        }
        const QString artwork = SpotifyAppPolicy::safeArtworkURL(artworkURL).value_or(QString());
        list.tracks.prepend(Track{uri, title, artist, artwork, artwork, uri, uri});
        ++list.total;
        return;
    }
    const qsizetype removed =
        list.tracks.removeIf([&uri](const Track& track) { return track.videoID == uri; });
    // The total drops by the rows actually removed, so a uri that is not listed changes nothing.
    // The floor matters when duplicates outnumber the total: two rows removed from a total of 1
    // give 0, not -1.
    list.total = std::max<qint64>(0, list.total - removed);
}

} // namespace larkspin::SpotifyLibraryPolicy
