/*
 * Answers the library page's questions with free functions that keep nothing between calls:
 * results come from the arguments, the fixed ids in the header and the profile of a playback
 * source. Most differences between sources are read from profileOf(), so changing a profile's flag
 * or prefix changes the rules here. The helpers at the top compare ids and take prefixes off song
 * references. The playing checks use them to bring a track and the player's reading to comparable
 * ids, and the recents use them to find an entry's source. Several functions return at the first
 * match, so the order of their tests is part of the rule.
 */
#include "ui/librarypage/LibraryPagePolicy.h"

#include "core/Normalizer.h"
#include "sources/profile/SourceProfile.h"

#include <QStringView>

namespace larkspin::LibraryPagePolicy {
namespace {

// Turns the header's plain character ids into strings for comparing. A null pointer gives a null
// string, which equals any other empty one, so a pointer that may be null has to be tested before
// its text is compared.
QString lit(const char* text)
{
    return QString::fromLatin1(text);
}

bool startsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix));
}

// Takes off one leading prefix at most, matching case exactly; text without it comes back
// unchanged.
QString dropPrefix(const QString& text, QLatin1String prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// The reference carries the source's own prefix ("spotify:").
bool carriesReferenceOf(const QString& reference, PlaybackSource source)
{
    // Any text starts with an empty prefix, so without the emptiness test a source that has none
    // would claim every reference.
    const QLatin1String prefix = profileOf(source).favoritePrefix;
    return !prefix.isEmpty() && reference.startsWith(prefix);
}

// The Music persistent ID as 16 lower-case hex digits, or empty when the text is none.
QString musicPersistentID(const QString& text)
{
    const QString id = Normalizer::normalizeMusicPersistentID(text);
    if (id.size() != 16) {
        return {};
    }
    for (const QChar c : id) {
        // Length alone is not enough: one character outside 0-9 and a-f, a capital left after
        // normalizing included, makes the whole text count as no ID.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return {};
        }
    }
    return id;
}

bool isMusicFavouritesName(const QString& id)
{
    return id == lit(musicAppFavoritesID) || id == lit(musicFavoritesID);
}

// The source's favourites list goes by two ids (its own and the one merged
// with its program's favourites) and the id is either.
bool namesMergedFavourites(const SourceProfile& profile, const QString& id)
{
    // The merged id is null for a source without such a list. The function is then false even for
    // that source's own favourites id, and the caller goes on to a plain comparison.
    return profile.libraryMergedFavouritesID &&
           (id == lit(profile.libraryMergedFavouritesID) || id == lit(profile.libraryFavouritesID));
}

// The prefixes of the source's song references ("localfile:a.mp3"): its
// favourites' prefix and the one of the name it was once stored under.
QStringList referencePrefixes(const SourceProfile& profile)
{
    // Empty names are left out because callers test with startsWith, which an empty prefix would
    // always pass. The current prefix stands before the former one.
    QStringList out;
    if (!profile.favoritePrefix.isEmpty()) {
        out.append(profile.favoritePrefix);
    }
    if (!profile.formerFavoriteName.isEmpty()) {
        out.append(QString(profile.formerFavoriteName) + QLatin1Char(':'));
    }
    return out;
}

// The recent history records the entry under the source's word or a former
// name of it, or the entry's reference is one of the source's.
bool claimsRecent(const SourceProfile& profile, const RecentTrack& recent)
{
    // An entry without a recorded source is compared as an empty word. The test for an empty
    // former name below keeps such an entry from matching each profile that has no former name.
    const QString word = recent.source.value_or(QString());
    if (word == toString(profile.source) ||
        (!profile.formerFavoriteName.isEmpty() && word == profile.formerFavoriteName)) {
        return true;
    }
    // The reference is tested even when the recorded word names something else, so either sign is
    // enough for a claim.
    for (const QString& prefix : referencePrefixes(profile)) {
        if (recent.videoID.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// A song reference of the source without its prefix, where its ids drop it.
QString strippedReference(const SourceProfile& profile, const QString& reference)
{
    // With the flag off and "localfile:" among the prefixes, "localfile:a.mp3" becomes "a.mp3";
    // with it on, the text stays whole. nowPlayingID() and recentAsTrack() both come through here,
    // so they agree on the form.
    if (profile.referenceKeepsPrefix) {
        return reference;
    }
    for (const QString& prefix : referencePrefixes(profile)) {
        if (reference.startsWith(prefix)) {
            return reference.mid(prefix.size());
        }
    }
    return reference;
}

} // namespace

// ---- content

bool globalSearchActive(const ContentInputs& in)
{
    // Text made only of spaces is no search. Typed text may remain while a list, Up Next or the
    // browser is open; it just does not count until they close.
    return !in.hasOpenPlaylist && !in.browsingSubsonic && !in.upNextOpen && !in.globalSearchText.trimmed().isEmpty();
}

Content content(const ContentInputs& in)
{
    // This test already requires the three other states to be off, so it never hides them. Among
    // those the order is Up Next, open playlist, browsing, the same as in backAction(), so Back
    // closes what is on display.
    if (globalSearchActive(in)) {
        return Content::globalSearch;
    }
    if (in.upNextOpen) {
        return Content::upNext;
    }
    if (in.hasOpenPlaylist) {
        return Content::openPlaylist;
    }
    if (in.browsingSubsonic) {
        return Content::subsonicBrowse;
    }
    return Content::library;
}

bool showsGlobalSearchField(const ContentInputs& in)
{
    // The conditions of globalSearchActive() without the text, since the field must be there
    // before anything is typed. A state added to one belongs in the other.
    return !in.hasOpenPlaylist && !in.browsingSubsonic && !in.upNextOpen;
}

bool blocksWindowDrag(Content c)
{
    return c == Content::library || c == Content::openPlaylist || c == Content::upNext;
}

bool keepsHiddenLibraryRows(Content c)
{
    return c == Content::globalSearch;
}

// ---- header

Header header(const HeaderInputs& in)
{
    Header h;
    // These are the states in which backAction() has something to do, provided openPlaylistTitle
    // is set whenever a playlist is open.
    h.back = in.openPlaylistTitle.has_value() || in.browsingSubsonic || in.upNextOpen;
    // Only the presence of a title is tested: an open playlist with an empty title gives an empty
    // header, while browsing without a title falls through to "Playlist".
    if (in.upNextOpen) {
        h.title = QStringLiteral("Up Next");
    } else if (in.openPlaylistTitle) {
        h.title = *in.openPlaylistTitle;
    } else if (in.browseTitle) {
        h.title = *in.browseTitle;
    } else {
        h.title = QStringLiteral("Playlist");
    }
    h.clearUpNext = in.upNextOpen && in.queueCanClear && in.queueItemCount > 0;
    const bool rereadsLists = profileOf(in.source).refreshesListsOnDemand;
    h.musicRefresh = rereadsLists;
    // The two refresh buttons exclude each other. This one depends on the YouTube sign-in and not
    // on YouTube being the source, so it also shows for other sources that do not reread their
    // lists on demand.
    h.youtubeRefresh = !rereadsLists && in.youtubeSignedIn;
    h.pinSymbol = in.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    h.pinHelp = in.pinned ? QStringLiteral("Unpin panel") : QStringLiteral("Pin panel");
    h.recentSymbol = in.recentsEnabled ? QStringLiteral("clock.arrow.circlepath") : QStringLiteral("clock.badge.xmark");
    h.recentHelp = in.recentsEnabled ? QStringLiteral("Disable recent history") : QStringLiteral("Enable recent history");
    h.settingsHelp = in.updateAvailable ? QStringLiteral("Open settings. An update is available")
                                        : QStringLiteral("Open settings");
    return h;
}

BackAction backAction(bool upNextOpen, bool hasOpenPlaylist, bool browsingSubsonic)
{
    if (upNextOpen) {
        return BackAction::closeUpNext;
    }
    if (hasOpenPlaylist) {
        return BackAction::closePlaylist;
    }
    return browsingSubsonic ? BackAction::browseBack : BackAction::none;
}

// ---- origin

PlaybackSource rowOrigin(const QString& playlistID, const std::optional<Track>& track, const StorePlaylistIDs& stores,
                         PlaybackSource active)
{
    // The answer is sought from the most specific sign to the least: the song's own reference, the
    // fixed list ids, a local file reference, the stores' lists, then the active source.
    if (track) {
        // A song another program plays is that source's in any list (a mix holds them all).
        for (const PlaybackSource source : allPlaybackSources()) {
            // Either field may carry the prefixed reference, so both are tested. Sources that
            // drive no desktop app are passed over here and are settled by the list tests below.
            if (profileOf(source).drivesDesktopApp &&
                (carriesReferenceOf(track->videoID, source) || carriesReferenceOf(track->id, source))) {
                return source;
            }
        }
    }
    if (playlistID == lit(youtubeFavoritesID)) {
        return PlaybackSource::youtube;
    }
    if (isMusicFavouritesName(playlistID) || playlistID == lit(musicLibraryID)) {
        return PlaybackSource::music;
    }
    if (playlistID == lit(spotifyFavoritesID)) {
        return PlaybackSource::spotify;
    }
    if (playlistID == lit(localFilesFavoritesID)) {
        return PlaybackSource::localFiles;
    }
    // Standing after the fixed ids, this does not override a favourites list, but it does win over
    // the store that holds an ordinary list.
    if (track && carriesReferenceOf(track->videoID, PlaybackSource::localFiles)) {
        return PlaybackSource::localFiles;
    }
    // An id found in more than one store goes to the first tested: Music, Subsonic, local files,
    // YouTube.
    if (stores.music.contains(playlistID)) {
        return PlaybackSource::music;
    }
    if (stores.subsonic.contains(playlistID)) {
        return PlaybackSource::subsonic;
    }
    if (stores.localFiles.contains(playlistID)) {
        return PlaybackSource::localFiles;
    }
    if (stores.youtube.contains(playlistID)) {
        return PlaybackSource::youtube;
    }
    // Lists that no rule recognises, such as a mix, count as the active source's.
    return active;
}

// ---- playing rules

std::optional<QString> nowPlayingID(const NowPlayingReading& in)
{
    const QString& url = in.url;
    // The Music app and YouTube name a song by their own addresses; the
    // others by a reference with their prefix.
    const SourceProfile& profile = profileOf(in.source);
    // Tested first, so a profile with both flags set is read by persistent ID.
    if (profile.tracksByPersistentID) {
        return Normalizer::extractMusicID(url);
    }
    if (profile.songsByVideoID) {
        return Normalizer::extractVideoID(url);
    }
    // An address without one of the source's prefixes gives no ID, so a reading that belongs to
    // another source marks no row as playing.
    for (const QString& prefix : referencePrefixes(profile)) {
        if (url.startsWith(prefix)) {
            return strippedReference(profile, url);
        }
    }
    return std::nullopt;
}

QString normalizedTrackID(PlaybackSource source, const Track& track)
{
    if (const SourceProfile& profile = profileOf(source); profile.tracksByPersistentID) {
        // The address is preferred because nowPlayingID() reads its ID from an address in the same
        // way. Without a usable one, the video ID minus its prefix serves.
        if (auto id = Normalizer::extractMusicID(track.sourceURL); id && !id->isEmpty()) {
            return *id;
        }
        return dropPrefix(track.videoID.trimmed(), profile.favoritePrefix);
    }
    // This path serves each source not tracked by persistent ID. It looks for a video ID in the
    // address, then in the stored video ID, and otherwise returns the stored text trimmed, with
    // any prefix still on it.
    if (!track.sourceURL.isEmpty()) {
        if (auto id = Normalizer::extractVideoID(track.sourceURL)) {
            return *id;
        }
    }
    if (!track.videoID.isEmpty()) {
        if (auto id = Normalizer::extractVideoID(track.videoID)) {
            return *id;
        }
    }
    return track.videoID.trimmed();
}

std::optional<QString> normalizedActiveTrackID(const NowPlayingReading& in)
{
    const SourceProfile& profile = profileOf(in.source);
    // For a source that does not know its playing entry the reported track is ignored, which
    // leaves isTrackActive() with the address alone.
    if (!profile.knowsPlayingEntry || !in.activeTrackId) {
        return std::nullopt;
    }
    QString id = in.activeTrackId->trimmed();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    // Dropping the prefix may leave nothing, so the result can be an empty string as well as no
    // value; callers have to test for both.
    if (profile.tracksByPersistentID) {
        id = dropPrefix(id, profile.favoritePrefix);
    }
    return id;
}

bool isTrackActive(const NowPlayingReading& in, const Track& track)
{
    const QString t = normalizedTrackID(in.source, track);
    // The source's own track ID is compared with the normalized, plain and video IDs, as it may be
    // in any of these forms. A mismatch does not settle the matter: the address is still tried
    // below.
    if (const auto a = normalizedActiveTrackID(in); a && !a->isEmpty()) {
        if (*a == t || *a == track.id || *a == track.videoID) {
            return true;
        }
    }
    const auto n = nowPlayingID(in);
    // Without the emptiness test, an empty now-playing ID would match a track that has no IDs.
    return n && !n->isEmpty() && *n == t;
}

bool isTrackPlaying(const NowPlayingReading& in, const Track& track)
{
    // A paused song stays active without counting as playing.
    return in.state == QLatin1String("playing") && isTrackActive(in, track);
}

bool playlistContainsNowPlaying(const NowPlayingReading& in, const Playlist& playlist)
{
    // Uses the address only and not the source's reported track, so this can be false for a list
    // in which isTrackActive() still finds a row.
    const auto n = nowPlayingID(in);
    if (!n || n->isEmpty()) {
        return false;
    }
    for (const Track& item : playlist.items) {
        if (normalizedTrackID(in.source, item) == *n) {
            return true;
        }
    }
    return false;
}

bool playlistExplicitlyActive(const NowPlayingReading& in, const QString& playlistID)
{
    // With no active list nothing counts as running, not even the list Up Next was started from.
    if (!in.activePlaylistId) {
        return false;
    }
    const SourceProfile& profile = profileOf(in.source);
    // Both ids of a merged favourites list stand for one list, so a row under one id is active
    // while the run was started under the other.
    if (namesMergedFavourites(profile, playlistID)) {
        return namesMergedFavourites(profile, *in.activePlaylistId);
    }
    // Up Next started from a list plays over it: the list still counts as running.
    if (profile.upNextOverPlaylist && in.queueSourcePlaylistId && *in.queueSourcePlaylistId == playlistID) {
        return true;
    }
    return *in.activePlaylistId == playlistID;
}

bool shouldToggleTransport(const NowPlayingReading& in, bool explicitlyActive)
{
    // The state must be "playing": a paused list gives false even when it is the active one.
    return profileOf(in.source).knowsPlayingEntry && explicitlyActive && in.state == QLatin1String("playing");
}

bool recentBelongsTo(const RecentTrack& recent, PlaybackSource source)
{
    const SourceProfile& profile = profileOf(source);
    if (claimsRecent(profile, recent)) {
        return true;
    }
    const QString url = recent.url.trimmed();
    // For a source tracked by persistent ID the address is the last word: the prefix alone is not
    // enough, and what follows it must be a valid ID.
    if (profile.tracksByPersistentID) {
        // A Music address with a persistent ID is the Music app's song.
        return url.startsWith(profile.favoritePrefix) &&
               !musicPersistentID(url.mid(profile.favoritePrefix.size())).isEmpty();
    }
    // A source that does not take in unclaimed entries ends here, having claimed nothing by word
    // or reference.
    if (!profile.ownsUnclaimedFavorites) {
        return false;
    }
    // YouTube holds what no other source claims (by its word, its reference
    // or a Music address): an entry is never also YouTube's.
    for (const PlaybackSource other : allPlaybackSources()) {
        const SourceProfile& theirs = profileOf(other);
        if (other != source && (claimsRecent(theirs, recent) ||
                                (theirs.tracksByPersistentID && url.startsWith(theirs.favoritePrefix)))) {
            return false;
        }
    }
    return true;
}

QList<RecentTrack> recentItems(const QList<RecentTrack>& all, PlaybackSource source)
{
    QList<RecentTrack> out;
    // Keeps the order of the given list, so the result is newest first only when the input is.
    for (const RecentTrack& r : all) {
        if (recentBelongsTo(r, source)) {
            out.append(r);
        }
    }
    return out;
}

// ---- playlist rows

Tile playlistTile(const Playlist& playlist, bool isMusic)
{
    Tile tile;
    const QString& id = playlist.id;
    // Only the Music view gives this list its own symbol; elsewhere it goes on to the artwork
    // below.
    if (id == lit(musicLibraryID) && isMusic) {
        tile.symbol = QStringLiteral("music.note.list");
        tile.symbolOpacity = 0.75;
        return tile;
    }
    if (id == lit(youtubeFavoritesID) || isMusicFavouritesName(id) || id == lit(spotifyFavoritesID)) {
        tile.symbol = QStringLiteral("heart.fill");
    } else if (id == QLatin1String("yt-liked")) {
        tile.symbol = QStringLiteral("hand.thumbsup.fill");
    } else if (startsWith(id, "yt-chart-")) {
        tile.symbol = QStringLiteral("chart.bar.fill");
    }
    // A symbol wins over any artwork. Lists without one, the local files and Subsonic favourites
    // among them, go on to the playlist's own picture and then to its first song's, which may be
    // empty too.
    if (!tile.symbol.isEmpty()) {
        tile.symbolOpacity = 0.8;
        return tile;
    }
    if (!playlist.thumbnailURL.isEmpty()) {
        tile.artworkURL = playlist.thumbnailURL;
    } else if (!playlist.items.isEmpty()) {
        tile.artworkURL = playlist.items.first().artworkURL;
    }
    return tile;
}

QString playlistTitle(const Playlist& playlist)
{
    return playlist.title.isEmpty() ? QStringLiteral("Untitled") : playlist.title;
}

// ---- entries

QString TrackEntry::id() const
{
    // A track with id "a" and video ID "b" at position 2 gives "2-a-b". The position is part of
    // the id, so moving a song changes the ids of the rows that shift.
    return QString::number(index) + QLatin1Char('-') + track.id + QLatin1Char('-') + track.videoID;
}

bool hidesRemovedFavourites(const QString& playlistID)
{
    // Leaves out Spotify's favourites, which isFavouritesList() adds: that list is a favourites
    // list, but the session's removals are not filtered from it.
    return playlistID == lit(youtubeFavoritesID) || isMusicFavouritesName(playlistID);
}

bool isFavouritesList(const QString& playlistID)
{
    return hidesRemovedFavourites(playlistID) || playlistID == lit(spotifyFavoritesID);
}

QList<TrackEntry> filteredTrackEntries(const Playlist& playlist, const QString& searchText,
                                       const QList<Track>& serverMatches, const QSet<QString>& sessionRemovedIDs)
{
    const QString query = searchText.trimmed();
    // Removals apply to these favourites lists only; in any other list a removed favourite stays
    // visible.
    const bool hideRemoved = hidesRemovedFavourites(playlist.id) && !sessionRemovedIDs.isEmpty();
    QList<TrackEntry> out;
    out.reserve(playlist.items.size());
    // The entry keeps its position in the full playlist and not in the filtered result: if only
    // the item at position 3 matches, its index is 3.
    for (int i = 0; i < playlist.items.size(); ++i) {
        const Track& t = playlist.items[i];
        // The lookups are in lower case, so the set has to hold lower-case ids or nothing is
        // hidden.
        if (hideRemoved &&
            (sessionRemovedIDs.contains(t.id.toLower()) || sessionRemovedIDs.contains(t.videoID.toLower()))) {
            continue;
        }
        if (query.isEmpty() || t.title.contains(query, Qt::CaseInsensitive) ||
            t.artist.contains(query, Qt::CaseInsensitive)) {
            out.append(TrackEntry{t, i});
        }
    }
    // Server matches belong to a query; once the field is cleared, leftovers from the last search
    // must not be added to the list.
    if (query.isEmpty() || serverMatches.isEmpty()) {
        return out;
    }
    // Filled from the rows that passed the filter, so an item whose title and artist did not match
    // can still come in as a server match.
    QSet<QString> seen;
    for (const TrackEntry& e : out) {
        seen.insert(e.track.id);
    }
    // Past every position of the list, so a match never shares an index with
    // an item (removed favourites included) and a click can tell them apart.
    int next = int(playlist.items.size());
    for (const Track& t : serverMatches) {
        // A match without an id could not be checked for duplicates or told apart, so it is
        // dropped. Repeats within the server's own answer are dropped as well.
        if (t.id.isEmpty() || seen.contains(t.id)) {
            continue;
        }
        seen.insert(t.id);
        // The number rises only for matches that are kept: for a list of 50 items the first gets
        // 50 and the next 51.
        out.append(TrackEntry{t, next++});
    }
    return out;
}

bool canReorder(const QString& playlistID, const QString& searchText, PlaybackSource source)
{
    // Favourites lists can be reordered whatever the search text or source; the conditions below
    // are for the other lists.
    if (isFavouritesList(playlistID)) {
        return true;
    }
    // The text is not trimmed here, so a single space already stops reordering, although
    // filteredTrackEntries() treats it as no query.
    return searchText.isEmpty() && playlistID != lit(musicLibraryID) && profileOf(source).reordersPlaylists;
}

QString emptyText(const QString& playlistID, const QString& searchText)
{
    // The Subsonic list is not among those isFavouritesList() knows, so it needs its own test.
    // With any search text, every list says "No tracks".
    if (searchText.isEmpty() && playlistID == lit(subsonicFavoritesID)) {
        return QStringLiteral("No starred songs on your server yet");
    }
    if (searchText.isEmpty() && isFavouritesList(playlistID)) {
        return QStringLiteral("No favourites yet");
    }
    return QStringLiteral("No tracks");
}

std::optional<QStringList> reorderedTrackIDs(const Playlist& playlist, const QString& draggedID,
                                             const QString& beforeID)
{
    QStringList ids;
    ids.reserve(playlist.items.size());
    for (const Track& t : playlist.items) {
        ids.append(t.id);
    }
    // Finds the first occurrence, so when an id is in the list twice the earlier one moves.
    const qsizetype from = ids.indexOf(draggedID);
    if (from < 0) {
        return std::nullopt;
    }
    // Removal comes before the target is looked up, so the target's position fits the shortened
    // list. Moving a before d in a, b, c, d leaves b, c, d with d at 2, and inserting there gives
    // b, c, a, d; the old position 3 would put a after d. An id dropped on itself is no longer
    // found, which gives no result unless it occurs twice.
    ids.removeAt(from);
    const qsizetype to = ids.indexOf(beforeID);
    if (to < 0) {
        return std::nullopt;
    }
    ids.insert(to, draggedID);
    return ids;
}

bool runsServerSearch(PlaybackSource source, const QString& text)
{
    return profileOf(source).serverLibrary && text.trimmed().size() >= 2;
}

bool showsSubsonicPaging(PlaybackSource source, bool libraryHasMore, const QString& searchText)
{
    return profileOf(source).serverLibrary && libraryHasMore && searchText.trimmed().isEmpty();
}

bool showsSubsonicTruncationNote(PlaybackSource source, bool libraryTruncated, bool libraryHasMore,
                                 const QString& searchText)
{
    // Needs libraryHasMore to be false where showsSubsonicPaging() needs it true, so the two
    // footers never show together.
    return profileOf(source).serverLibrary && libraryTruncated && !libraryHasMore && searchText.trimmed().isEmpty();
}

QString truncationNote(int shownEntries)
{
    return QString::number(shownEntries) + QStringLiteral(" loaded. Search reaches everything on your server.");
}

// ---- favourites and recents

QString favouritesPlaylistID(PlaybackSource source)
{
    return lit(profileOf(source).libraryFavouritesID);
}

Playlist mergedMusicFavorites(const Playlist& systemFavorites, const Playlist& localFavorites)
{
    Playlist out;
    out.id = lit(musicAppFavoritesID);
    out.title = QStringLiteral("Favourites");
    // The later of the two times is taken even when only one list supplies the items.
    out.fetchedAt = std::max(systemFavorites.fetchedAt, localFavorites.fetchedAt);
    // The system list replaces the local one instead of being joined with it; local favourites
    // appear only while the system list is empty.
    if (!systemFavorites.items.isEmpty()) {
        out.items = systemFavorites.items;
    } else {
        QSet<QString> seen;
        const QLatin1String musicPrefix = profileOf(PlaybackSource::music).favoritePrefix;
        for (const Track& t : localFavorites.items) {
            const QString persistent = musicPersistentID(dropPrefix(t.videoID.trimmed(), musicPrefix));
            // Songs without a persistent ID are compared by title and artist, ignoring case:
            // "Song" by "Band" gives "meta:song|band". The leading "id:" and "meta:" keep the two
            // kinds of key from colliding. The first of several equal songs is kept, in list
            // order.
            const QString key = !persistent.isEmpty() ? QStringLiteral("id:") + persistent
                                     : QStringLiteral("meta:") + t.title.toLower() + QLatin1Char('|') +
                                           t.artist.toLower();
            if (!seen.contains(key)) {
                seen.insert(key);
                out.items.append(t);
            }
        }
    }
    if (!out.items.isEmpty()) {
        const Track& first = out.items.first();
        out.thumbnailURL = !first.artworkURL.isEmpty() ? first.artworkURL : first.thumbnailURL;
    }
    return out;
}

PlaybackSource recentOrigin(const RecentTrack& recent)
{
    // The source that claims the entry (by its word, its reference or a
    // Music address); what none claims is the one holding the unclaimed.
    std::optional<PlaybackSource> unclaimedOwner;
    for (const PlaybackSource source : allPlaybackSources()) {
        const SourceProfile& profile = profileOf(source);
        // The source holding the unclaimed is only remembered, not returned, because one later in
        // the order may still claim the entry. When two sources claim it, the earlier wins.
        if (profile.ownsUnclaimedFavorites) {
            unclaimedOwner = source;
        } else if (claimsRecent(profile, recent) ||
                   (profile.tracksByPersistentID && recent.url.startsWith(profile.favoritePrefix))) {
            return source;
        }
    }
    // YouTube stands in when no profile is marked as holding unclaimed entries.
    return unclaimedOwner.value_or(PlaybackSource::youtube);
}

Track recentAsTrack(const RecentTrack& recent, PlaybackSource origin)
{
    const SourceProfile& profile = profileOf(origin);
    // The reference is stripped by the origin's rules, so a wrong origin would leave its prefix on
    // and the ids would not match that source's tracks.
    const QString stripped = strippedReference(profile, recent.videoID);
    Track t;
    if (profile.referenceKeepsPrefix) {
        t.id = recent.videoID;
    } else {
        // When nothing is left of the reference, the history entry's own id is used so that the
        // track still has one; videoID below stays empty in that case.
        t.id = !stripped.isEmpty() ? stripped : recent.id;
    }
    t.title = recent.title;
    t.artist = recent.artist;
    t.thumbnailURL = recent.thumbnailURL;
    t.artworkURL = recent.artworkURL;
    t.videoID = stripped;
    t.sourceURL = recent.url;
    return t;
}

QString indexText(std::optional<int> index)
{
    // A missing index is written as -1, which no list position can be.
    return QString::number(index.value_or(-1));
}

} // namespace larkspin::LibraryPagePolicy
