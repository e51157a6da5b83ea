/*
 * Decides which rows the library list holds and in what order, from a plain record of inputs and
 * without touching any store. An Apple Music gate can replace the whole list; otherwise the Up
 * Next entry and the recents come first, followed by the sections of the active source. Small
 * section functions append to one shared builder, while the Spotify sections are built as a list
 * of their own and joined on. Row keys must stay unique within the finished list, which is why
 * dividers are numbered. A few helpers at the end pick the titles and empty-list texts of the
 * browse levels.
 */
#include "ui/librarypage/LibraryListPolicy.h"

#include "library/YouTubeAccountPolicy.h"
#include "sources/profile/SourceProfile.h"
#include "ui/librarypage/LibraryPagePolicy.h"

namespace larkspin::LibraryListPolicy {
namespace {

// Collects rows in display order. Each helper sets only the fields its kind uses and leaves the
// rest at the Row defaults.
class Builder {
public:
    QList<Row> out;

    void divider()
    {
        Row r;
        r.kind = RowKind::divider;
        // Numbered by position among the dividers, so the key of a later divider shifts when an
        // earlier section appears or goes away.
        r.key = QStringLiteral("divider-%1").arg(dividers_++);
        out.append(r);
    }
    // Returns the row just added so that the caller can set further fields. The reference points
    // into the list, so use it before anything else is appended.
    Row& header(const QString& key, const QString& text, bool spinner = false)
    {
        Row r;
        r.kind = RowKind::header;
        r.key = key;
        r.text = text;
        r.spinner = spinner;
        out.append(r);
        return out.last();
    }
    void text(const QString& key, const QString& text, TextStyle style)
    {
        Row r;
        r.kind = RowKind::text;
        r.key = key;
        r.text = text;
        r.style = style;
        out.append(r);
    }
    void playlist(const QString& id, PlayControls controls, int trailing)
    {
        Row r;
        r.kind = RowKind::playlist;
        // The prefix keeps a playlist's ID from meeting the fixed keys of headers and texts.
        r.key = QStringLiteral("playlist-") + id;
        r.playlistID = id;
        r.controls = controls;
        r.trailing = trailing;
        out.append(r);
    }
    void simple(RowKind kind, const QString& key, const QString& text = {})
    {
        Row r;
        r.kind = kind;
        r.key = key;
        r.text = text;
        out.append(r);
    }

private:
    int dividers_ = 0;
};

// The rows shown in place of the library while access is not granted: a line of text, and a button
// if there is something the user can do.
void appleMusicGate(Builder& b, const Inputs& in)
{
    b.text(QStringLiteral("authorize-text"), QStringLiteral("Authorize Apple Music to load playlists."),
           TextStyle::heading);
    // Access not yet decided can be asked for directly. Once it is denied or restricted, the
    // button can only open the system's privacy settings, so it is left out where those cannot be
    // opened.
    if (in.musicStatus == AppleMusicStatus::notDetermined) {
        b.simple(RowKind::authorize, QStringLiteral("authorize"), QStringLiteral("Authorize Apple Music"));
    } else if (in.canOpenMusicPrivacy &&
               (in.musicStatus == AppleMusicStatus::denied || in.musicStatus == AppleMusicStatus::restricted)) {
        b.simple(RowKind::authorize, QStringLiteral("authorize"), QStringLiteral("Open"));
    }
}

void recents(Builder& b, const Inputs& in)
{
    // Clearing is offered only when there is something to clear.
    b.header(QStringLiteral("recents-header"), QStringLiteral("Recently Played")).clearButton = in.recentCount > 0;
    if (in.recentCount == 0) {
        b.text(QStringLiteral("recents-empty"), QStringLiteral("No recent items"), TextStyle::muted);
    }
    // Twelve recents give eight rows, recent-0 to recent-7, and three give three. With none, the
    // loop adds nothing and the muted line above stands alone.
    for (int i = 0; i < std::min(in.recentCount, maxRecentRows); ++i) {
        Row r;
        r.kind = RowKind::recent;
        r.key = QStringLiteral("recent-%1").arg(i);
        r.index = i;
        b.out.append(r);
    }
    b.divider();
}

// The favourites header stays even when the list is empty, with a line of text in place of the
// playlist row.
void favourites(Builder& b, const Inputs& in)
{
    b.header(QStringLiteral("favourites-header"), QStringLiteral("Favourites"));
    if (in.favouritesCount > 0) {
        b.playlist(in.favouritesID, PlayControls::explicitDecides, 10);
    } else {
        b.text(QStringLiteral("favourites-empty"), QStringLiteral("No favourites yet"), TextStyle::muted);
    }
    b.divider();
}

void musicSections(Builder& b, const Inputs& in)
{
    favourites(b, in);
    b.header(QStringLiteral("library-header"), QStringLiteral("Library"), in.musicLibraryLoading);
    b.playlist(QString::fromLatin1(LibraryPagePolicy::musicLibraryID), PlayControls::explicitDecides, 10);
    b.divider();
    b.text(QStringLiteral("playlists-header"), QStringLiteral("Your Playlists"), TextStyle::heading);
    for (const QString& id : in.playlistIDs) {
        // The whole library has its own row above, and the app's favourites list is kept out too,
        // so neither appears again among the user's playlists.
        if (id != QLatin1String(LibraryPagePolicy::musicLibraryID) &&
            id != QLatin1String(LibraryPagePolicy::musicAppFavoritesID)) {
            b.playlist(id, PlayControls::explicitDecides, 10);
        }
    }
}

// The sections shared by YouTube, Subsonic and local files. The source's profile decides whether a
// sign-in stands before the playlists and whether an artists entry is added.
void playlistSections(Builder& b, const Inputs& in)
{
    favourites(b, in);
    // An error that is present but empty counts as none, so no blank line is shown.
    const bool hasAuthError = in.authError && !in.authError->isEmpty();
    // Subsonic and local files have playlists of their own: the Google sign-in
    // only stands before YouTube's.
    const SourceProfile& profile = profileOf(in.source);
    const bool account = profile.playlistsNeedSignIn;
    if (in.youtubeSignedIn || !account) {
        // The spinner and the error line concern the account only, so a source without one shows
        // neither, whatever the YouTube fields hold.
        b.header(QStringLiteral("playlists-header"), QStringLiteral("Your Playlists"), account && in.youtubeLoading);
        if (account && hasAuthError) {
            b.text(QStringLiteral("auth-error"), *in.authError, TextStyle::heading);
        }
        if (profile.serverLibrary) {
            b.simple(RowKind::artists, QStringLiteral("artists"), QStringLiteral("Artists"));
        }
        for (const QString& id : in.playlistIDs) {
            b.playlist(id, PlayControls::playingDecides, 8);
        }
        return;
    }
    b.text(QStringLiteral("sign-in-title"), QStringLiteral("Playlist Sign-in"), TextStyle::heading);
    // Without a way to sign in, the explanation replaces the error, the keyring note and the
    // buttons.
    if (!in.youtubeSignInAvailable) {
        b.text(QStringLiteral("no-sign-in-key"), YouTubeAccountPolicy::noSignInKeyLine(), TextStyle::status);
        return;
    }
    if (hasAuthError) {
        b.text(QStringLiteral("auth-error"), *in.authError, TextStyle::heading);
    }
    b.text(QStringLiteral("keychain-note"),
           QStringLiteral("Your system may ask for your password once, to save your sign-in securely in its keyring."),
           TextStyle::keychain);
    b.simple(RowKind::signIn, QStringLiteral("sign-in"));
}

} // namespace

// Builds the full list for the active source. The order of the steps here is the order on screen.
QList<Row> rows(const Inputs& in)
{
    Builder b;
    // For a source that needs authorization, any status but authorized ends the list here, so Up
    // Next and the recents are hidden as well.
    if (profileOf(in.source).libraryNeedsAuthorization && in.musicStatus != AppleMusicStatus::authorized) {
        appleMusicGate(b, in);
        return b.out;
    }
    if (in.upcomingCount >= 1) {
        Row r;
        r.kind = RowKind::upNext;
        r.key = QStringLiteral("up-next");
        r.count = in.upcomingCount;
        b.out.append(r);
        b.divider();
    }
    if (in.recentsEnabled) {
        recents(b, in);
    }
    switch (in.source) {
    case PlaybackSource::music:
        musicSections(b, in);
        break;
    case PlaybackSource::spotify:
        // These rows come from a separate builder whose divider count starts afresh, hence the
        // distinct divider keys.
        b.out.append(spotifySections(in));
        break;
    case PlaybackSource::youtube:
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        playlistSections(b, in);
        break;
    }
    return b.out;
}

// Favourites are shown in every connection state. Liked songs and playlists follow only when
// connected; otherwise a waiting line or a connect prompt closes the list.
QList<Row> spotifySections(const Inputs& in)
{
    Builder b;
    // Keys of their own, so they never meet the recents' in one list.
    const auto divider = [&b](int n) {
        Row r;
        r.kind = RowKind::divider;
        r.key = QStringLiteral("spotify-divider-%1").arg(n);
        b.out.append(r);
    };
    const bool connected = in.spotify == SpotifyConnection::connected;
    if (in.spotify == SpotifyConnection::reconnectRequired) {
        b.simple(RowKind::spotifyBanner, QStringLiteral("spotify-banner"),
                 QStringLiteral("Spotify sign-in has lapsed. Reconnect to keep your library in sync."));
    }
    // Once connected, the app's own favourites are named apart from the Liked Songs listed below
    // them.
    b.header(QStringLiteral("spotify-favourites-header"),
             connected ? QStringLiteral("Larkspin Favourites") : QStringLiteral("Favourites"));
    b.playlist(QString::fromLatin1(LibraryPagePolicy::spotifyFavoritesID), PlayControls::spotifyList, 10);
    if (connected) {
        // One status line at most: being rate limited hides a library error, and both would use
        // the same key.
        if (in.spotifyRateLimited) {
            b.text(QStringLiteral("spotify-status"),
                   QStringLiteral("Spotify is busy right now. Library rows will refresh shortly."), TextStyle::status);
        } else if (in.spotifyLibraryError) {
            b.text(QStringLiteral("spotify-status"), *in.spotifyLibraryError, TextStyle::status);
        }
        divider(0);
        b.header(QStringLiteral("spotify-liked-header"), QStringLiteral("Your Spotify Liked Songs"),
                 in.spotifyLikedLoading);
        b.playlist(QString::fromLatin1(LibraryPagePolicy::spotifyLikedID), PlayControls::spotifyList, 10);
        divider(1);
        b.header(QStringLiteral("spotify-playlists-header"), QStringLiteral("Your Spotify Playlists"),
                 in.spotifyPlaylistsLoading);
        // While the playlists still load, the header's spinner speaks for them, so an empty list
        // is not yet called empty.
        if (in.spotifyPlaylists.isEmpty() && !in.spotifyPlaylistsLoading) {
            b.text(QStringLiteral("spotify-no-playlists"), QStringLiteral("No playlists yet"), TextStyle::muted);
        }
        for (const SpotifyPlaylistEntry& p : in.spotifyPlaylists) {
            if (p.open) {
                // The ID carries the web playlist prefix, so it differs from the bare ID that a
                // locked row keeps. These rows have no play controls and reserve no trailing
                // space.
                b.playlist(QString::fromLatin1(LibraryPagePolicy::spotifyWebPlaylistPrefix) + p.id, PlayControls::none,
                           0);
            } else {
                Row r;
                r.kind = RowKind::spotifyLocked;
                r.key = QStringLiteral("spotify-locked-") + p.id;
                r.playlistID = p.id;
                r.text = p.name.isEmpty() ? QStringLiteral("Untitled") : p.name;
                b.out.append(r);
            }
        }
        return b.out;
    }
    // Number 0 can be used again because the connected branch has already returned.
    divider(0);
    if (in.spotify == SpotifyConnection::connecting) {
        b.simple(RowKind::spotifyWaiting, QStringLiteral("spotify-waiting"),
                 QStringLiteral("Waiting for Spotify in your browser"));
    } else {
        // Covers both a plain disconnect and a lapsed sign-in, so the latter shows the banner
        // above and this prompt. The last sign-in message, if there is one, replaces the standing
        // sentence.
        b.simple(RowKind::spotifyConnect, QStringLiteral("spotify-connect"),
                 in.spotifyAuthMessage.value_or(QStringLiteral(
                     "Favourites stay in Larkspin. Connect Spotify to see your playlists and Liked Songs here.")));
    }
    return b.out;
}

QString artistTitle(const std::optional<QString>& name)
{
    return name && !name->isEmpty() ? *name : QStringLiteral("Unknown artist");
}

// The name wins over the title, and an empty string counts as missing for both.
QString albumTitle(const std::optional<QString>& name, const std::optional<QString>& title)
{
    if (name && !name->isEmpty()) {
        return *name;
    }
    return title && !title->isEmpty() ? *title : QStringLiteral("Unknown album");
}

// Same choice as albumTitle, but the last resort is the plain word Album.
QString albumOpenTitle(const std::optional<QString>& name, const std::optional<QString>& title)
{
    if (name && !name->isEmpty()) {
        return *name;
    }
    return title && !title->isEmpty() ? *title : QStringLiteral("Album");
}

QString browseEmptyText(bool albumsLevel)
{
    return albumsLevel ? QStringLiteral("No albums for this artist.") : QStringLiteral("No artists found on this server.");
}

// The heading for a browse level of a server library. The artists level is tested first, and none
// is returned for other sources or outside both levels.
std::optional<QString> browseTitle(PlaybackSource source, bool artistsLevel, bool albumsLevel, const QString& artistName)
{
    if (!profileOf(source).serverLibrary) {
        return std::nullopt;
    }
    if (artistsLevel) {
        return QStringLiteral("Artists");
    }
    if (albumsLevel) {
        return artistName;
    }
    return std::nullopt;
}

} // namespace larkspin::LibraryListPolicy
