/*
 * Turns the library list's state into rows the page can show. A refresh reads the stores behind
 * the page into one plain input record, asks the policy which rows that record calls for, then
 * fills in each row's values and replaces the whole row list. Playlist rows need their contents
 * looked up and recents need the stored entries, while the other kinds are copied almost field by
 * field. The recents read at the start of a refresh are kept, because the row indexes passed back
 * by a click or a queue action point into that same snapshot.
 */
#include "ui/librarypage/LibraryListPane.h"

#include "titles/TitleCleaner.h"
#include "library/RecentHistoryStore.h"
#include "sources/profile/SourceProfile.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"
#include "ui/librarypage/TrackRowPolicy.h"

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace L = LibraryListPolicy;
namespace R = LibraryPageRows;

LibraryListPane::LibraryListPane(LibraryPageModel& page)
    : page_(page)
    , rows_(R::roles())
{
}

const LibraryPageServices& LibraryListPane::s() const
{
    return page_.services();
}

// Fills the cells of one playlist row. The policy row supplies the key, the reserved trailing
// width and the kind of play control, while the playlist and the current now-playing reading
// decide the title, tile and button.
KeyedListModel::Row LibraryListPane::playlistRow(const L::Row& r, const Playlist& playlist) const
{
    KeyedListModel::Row row = R::emptyRow(r.key, QStringLiteral("playlist"));
    const P::Tile tile = P::playlistTile(playlist, profileOf(page_.source()).wholeLibraryList);
    row[R::rPlaylistID] = playlist.id;
    row[R::rTitle] = P::playlistTitle(playlist);
    row[R::rTileSymbol] = tile.symbol;
    row[R::rTileOpacity] = tile.symbolOpacity;
    row[R::rArtURL] = tile.artworkURL;
    row[R::rTrailing] = r.trailing;
    row[R::rHasControls] = r.controls != L::PlayControls::none;

    const P::NowPlayingReading np = page_.nowPlayingReading();
    bool playing = false;
    bool showStop = false;
    // A Spotify list counts as playing when it holds the current song and the player state is
    // playing. It leaves showStop false, so such a row is not marked active here.
    if (r.controls == L::PlayControls::spotifyList) {
        playing = P::playlistContainsNowPlaying(np, playlist) && np.state == QLatin1String("playing");
        const bool usable = !playlist.items.isEmpty() &&
                            !page_.library().isTransportUnavailable();
        row[R::rControlsEnabled] = usable;
        // Dimming follows emptiness alone: a filled list stays at full opacity while an
        // unavailable transport disables its controls.
        row[R::rControlsOpacity] = playlist.items.isEmpty() ? 0.35 : 1.0;
    } else if (r.controls != L::PlayControls::none) {
        // Both remaining control kinds take this path. Stop is offered whenever the list is
        // explicitly active, even if the button then shows play.
        const bool explicitly = P::playlistExplicitlyActive(np, playlist.id);
        playing = P::shouldToggleTransport(np, explicitly);
        showStop = explicitly;
    }
    row[R::rActive] = showStop;
    row[R::rShowStop] = showStop;
    row[R::rButtonSymbol] = playing ? QStringLiteral("pause") : QStringLiteral("play");
    row[R::rButtonHelp] = playing ? QStringLiteral("Pause playlist") : QStringLiteral("Play playlist");
    return row;
}

// Rebuilds all rows from the current state of the stores. Nothing is patched in place, so a call
// after any change gives a complete list.
void LibraryListPane::refresh()
{
    const PlaybackSource src = page_.source();
    // Taken before the rows are made, since recentCount comes from its size. That keeps every
    // recent row's index inside this list.
    shownRecents_ = page_.recentItems();
    L::Inputs in;
    in.source = src;
    in.musicStatus = s().music.status();
    in.canOpenMusicPrivacy = s().music.canOpenPrivacySettings();
    in.upcomingCount = s().queue.upcomingCount();
    in.recentsEnabled = s().recents.isEnabled();
    in.recentCount = int(shownRecents_.size());
    in.youtubeSignedIn = s().youtube.isSignedIn();
    in.youtubeSignInAvailable = s().youtube.canSignIn();
    in.authError = s().youtube.authError();
    in.youtubeLoading = s().youtube.isLoading();
    in.musicLibraryLoading = s().music.isLibraryLoading();
    const Playlist favourites = page_.library().listedFavourites();
    in.favouritesCount = int(favourites.items.size());
    in.favouritesID = favourites.id;
    const QList<Playlist> lists = page_.library().playlists();
    for (const Playlist& p : lists) {
        in.playlistIDs.append(p.id);
    }
    in.spotify = s().spotify.connection();
    in.spotifyRateLimited = s().spotify.isRateLimited();
    in.spotifyLibraryError = s().spotify.libraryErrorMessage();
    in.spotifyAuthMessage = s().spotify.lastAuthMessage();
    in.spotifyLikedLoading = s().spotify.likedLoading();
    in.spotifyPlaylistsLoading = s().spotify.playlistsLoading();
    for (const auto& p : s().spotify.playlists()) {
        // The third value marks a playlist as open when the user owns it or it is collaborative.
        // The policy gives the others a locked row instead.
        in.spotifyPlaylists.append({p.id, p.name, p.ownedByUser || p.collaborative});
    }

    const bool transportBlocked = page_.library().isTransportUnavailable();
    const QList<L::Row> listRows = L::rows(in);
    QStringList shownIDs;
    for (const L::Row& r : listRows) {
        if (r.kind == L::RowKind::playlist) {
            shownIDs.append(r.playlistID);
        }
    }
    // The wanted playlists are looked up in one call after the policy has chosen them, not one by
    // one while the rows are built.
    const QHash<QString, Playlist> shown = page_.library().listedPlaylists(shownIDs);
    QList<KeyedListModel::Row> out;
    for (const L::Row& r : listRows) {
        if (r.kind == L::RowKind::playlist) {
            // An ID the lookup does not return gets no row, so the list may end up shorter than
            // the policy's.
            if (const auto p = shown.constFind(r.playlistID); p != shown.constEnd()) {
                out.append(playlistRow(r, *p));
            }
            continue;
        }
        if (r.kind == L::RowKind::recent) {
            const RecentTrack& recent = shownRecents_[r.index];
            const PlaybackSource origin = P::recentOrigin(recent);
            Track t = P::recentAsTrack(recent, origin);
            // The row shows the entry as it was recorded.
            t.id = recent.id;
            t.videoID = recent.videoID;
            t.sourceURL.clear();
            KeyedListModel::Row row = R::trackRow(r.key, t, page_.isFlashing(r.key));
            row[R::rKind] = QStringLiteral("recent");
            row[R::rCount] = r.index;
            row[R::rCanQueue] = s().queue.canEnqueue(origin);
            // The first argument is false because a recent row offers no removal, so only the
            // queue button can claim trailing space.
            row[R::rTrailing] = TrackRowPolicy::trailingReservation(false, row[R::rCanQueue].toBool());
            row[R::rRowEnabled] = !transportBlocked;
            out.append(row);
            continue;
        }
        // The other kinds share one shape. The QML tells them apart by the kind name and reads the
        // cells it needs.
        KeyedListModel::Row row = R::emptyRow(r.key, R::kindName(r.kind));
        row[R::rText] = r.text;
        row[R::rStyle] = R::styleName(r.style);
        row[R::rSpinner] = r.spinner;
        row[R::rClearButton] = r.clearButton;
        row[R::rCount] = r.count;
        row[R::rPlaylistID] = r.playlistID;
        out.append(row);
    }
    rows_.setRows(std::move(out));

    // The queue is asked for its next song only when it has one. Otherwise the title and artwork
    // become empty strings, and a song without artwork falls back to its thumbnail.
    const std::optional<Track> next = in.upcomingCount > 0 ? s().queue.peekNextTrack() : std::nullopt;
    nextTitle_ = next ? TitleCleaner::clean(next->title) : QString();
    nextArtURL_ = next ? (next->artworkURL.isEmpty() ? next->thumbnailURL : next->artworkURL) : QString();
}

// Plays the recent at a row index from the last refresh. An index outside the snapshot is ignored.
void LibraryListPane::recentClicked(int index)
{
    if (index >= 0 && index < shownRecents_.size()) {
        page_.plays().playRecent(shownRecents_[index]);
    }
}

void LibraryListPane::recentQueue(int index, bool next)
{
    if (index < 0 || index >= shownRecents_.size()) {
        return;
    }
    // A recent may come from a different source than the one on screen, so its own origin decides
    // whether and where it can be queued.
    const PlaybackSource origin = P::recentOrigin(shownRecents_[index]);
    if (!s().queue.canEnqueue(origin)) {
        return;
    }
    const Track t = P::recentAsTrack(shownRecents_[index], origin);
    next ? s().queue.enqueueNext(t, origin) : s().queue.enqueueLast(t, origin);
    // The key must match the form the policy gives recent rows, such as recent-3 for index 3, or
    // the flash finds no row.
    page_.flashQueued(QStringLiteral("recent-%1").arg(index));
}

} // namespace larkspin
