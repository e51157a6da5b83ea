/*
 * Pins down the rules behind the library page by passing plain values to the LibraryPagePolicy
 * functions and comparing what comes back. Three small builders make tracks, playlists and recent
 * entries, and most tests run a table of such values through one or two functions. Where several
 * rules could apply to the same input, the rows or steps are arranged so that the order of
 * precedence shows in the result. Some tests keep one input object and change it field by field,
 * so their later expectations depend on everything set before them. The tests share no state with
 * each other.
 */
#include "ui/librarypage/LibraryPagePolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace P = larkspin::LibraryPagePolicy;

namespace {

// Arguments are positional, so a test that needs a title but no video ID passes {} in the second
// place. Fields left out stay empty, which matters because several rules fall back from one field
// to the next.
Track track(const QString& id, const QString& videoID = {}, const QString& title = {}, const QString& artist = {})
{
    Track t;
    t.id = id;
    t.videoID = videoID;
    t.title = title;
    t.artist = artist;
    return t;
}

// The id doubles as the title, so a list built here is titled whenever its id is not empty; a test
// of the untitled case has to clear the title itself.
Playlist list(const QString& id, QList<Track> items = {})
{
    Playlist p;
    p.id = id;
    p.title = id;
    p.items = std::move(items);
    return p;
}

// An absent source is std::nullopt, not an empty string, so a row can tell "no source recorded"
// from a recorded one. The url comes before the id because few rows need their own id; the others
// share "r".
RecentTrack recent(const char* videoID, std::optional<QString> source = std::nullopt, const char* url = "",
                   const char* id = "r")
{
    RecentTrack r;
    r.id = QString::fromLatin1(id);
    r.videoID = QString::fromLatin1(videoID);
    r.url = QString::fromLatin1(url);
    r.source = std::move(source);
    return r;
}

// The rows fix the precedence as Up Next, then an open playlist, then server browsing, then search
// text, and the plain library last. Search text therefore decides only when nothing else is open:
// "x" with browse set still gives subsonicBrowse.
TEST(LibraryPagePolicy, ContentFollowsSearchThenUpNextThenPlaylistThenBrowse)
{
    // A search of only spaces, tabs or newlines counts as no search and leaves the library
    // showing. The search field is expected for library and globalSearch alone, so it disappears
    // as soon as one of the three flags takes over.
    const struct {
        const char* search;
        bool upNext;
        bool open;
        bool browse;
        P::Content content;
        bool field;
    } cases[] = {
        {"", false, false, false, P::Content::library, true},
        {" \n\t ", false, false, false, P::Content::library, true},
        {"x", false, false, false, P::Content::globalSearch, true},
        {"x", true, false, false, P::Content::upNext, false},
        {"x", false, true, false, P::Content::openPlaylist, false},
        {"", true, true, true, P::Content::upNext, false},
        {"", false, true, true, P::Content::openPlaylist, false},
        {"x", false, false, true, P::Content::subsonicBrowse, false},
    };
    for (const auto& c : cases) {
        // Filled by position: search, Up Next, open playlist, browse. The last three are all
        // bools, so reordering the members of ContentInputs would still compile and mix up the
        // cases.
        const P::ContentInputs in{QString::fromLatin1(c.search), c.upNext, c.open, c.browse};
        EXPECT_EQ(P::content(in), c.content) << c.search << c.upNext << c.open << c.browse;
        EXPECT_EQ(P::showsGlobalSearchField(in), c.field);
    }
    EXPECT_TRUE(P::blocksWindowDrag(P::Content::openPlaylist));
    EXPECT_FALSE(P::blocksWindowDrag(P::Content::globalSearch));
    EXPECT_FALSE(P::blocksWindowDrag(P::Content::subsonicBrowse));
    // Global search is expected to keep the library rows while they are hidden; the views in the
    // loop below are expected not to.
    EXPECT_TRUE(P::keepsHiddenLibraryRows(P::Content::globalSearch));
    for (const P::Content c : {P::Content::upNext, P::Content::openPlaylist, P::Content::subsonicBrowse}) {
        EXPECT_FALSE(P::keepsHiddenLibraryRows(c)) << int(c);
    }
}

TEST(LibraryPagePolicy, HeaderButtonsAndTitle)
{
    // Default inputs give the baseline: no back button, the generic title and no hint about an
    // update. The same object is then changed step by step, and the header has to be computed
    // again after each change.
    P::HeaderInputs in;
    P::Header h = P::header(in);
    EXPECT_FALSE(h.back);
    EXPECT_EQ(h.title, QStringLiteral("Playlist"));
    EXPECT_FALSE(h.youtubeRefresh);
    EXPECT_EQ(h.settingsHelp, QStringLiteral("Open settings"));

    // The active source is Subsonic here, yet the YouTube refresh button is expected because
    // youtubeSignedIn is set. The Music refresh button stays off until the source itself becomes
    // music further down.
    in.source = PlaybackSource::subsonic;
    in.youtubeSignedIn = true;
    in.browsingSubsonic = true;
    in.browseTitle = QStringLiteral("Artists");
    in.pinned = true;
    in.recentsEnabled = true;
    in.updateAvailable = true;
    h = P::header(in);
    EXPECT_TRUE(h.back);
    EXPECT_EQ(h.title, QStringLiteral("Artists"));
    EXPECT_TRUE(h.youtubeRefresh);
    EXPECT_FALSE(h.musicRefresh);
    EXPECT_EQ(h.pinSymbol, QStringLiteral("pin.fill"));
    EXPECT_EQ(h.pinHelp, QStringLiteral("Unpin panel"));
    EXPECT_EQ(h.recentSymbol, QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(h.recentHelp, QStringLiteral("Disable recent history"));
    EXPECT_EQ(h.settingsHelp, QStringLiteral("Open settings. An update is available"));

    // browseTitle still holds "Artists", so this shows that an open playlist's title outranks the
    // browse title.
    in.openPlaylistTitle = QStringLiteral("Album");
    EXPECT_EQ(P::header(in).title, QStringLiteral("Album"));
    // Up Next wins the title; Clear needs a clearable, non-empty queue.
    in.upNextOpen = true;
    EXPECT_EQ(P::header(in).title, QStringLiteral("Up Next"));
    EXPECT_FALSE(P::header(in).clearUpNext);
    in.queueCanClear = true;
    EXPECT_FALSE(P::header(in).clearUpNext);
    in.queueItemCount = 1;
    EXPECT_TRUE(P::header(in).clearUpNext);
    // youtubeSignedIn is still true at this point, so being signed in is not enough to show the
    // YouTube refresh button once the source is music.
    in.source = PlaybackSource::music;
    EXPECT_TRUE(P::header(in).musicRefresh);
    EXPECT_FALSE(P::header(in).youtubeRefresh);

    // The arguments are Up Next open, playlist open and browsing, in that order. One call names
    // one layer to leave, the topmost, so with all three open Up Next goes first and the playlist
    // and the browse level stay for later calls.
    EXPECT_EQ(P::backAction(true, true, true), P::BackAction::closeUpNext);
    EXPECT_EQ(P::backAction(false, true, true), P::BackAction::closePlaylist);
    EXPECT_EQ(P::backAction(false, false, true), P::BackAction::browseBack);
    EXPECT_EQ(P::backAction(false, false, false), P::BackAction::none);
}

// A prefix on the track decides first, then playlist ids with a fixed meaning, then the store that
// lists the playlist, and finally the active source.
TEST(LibraryPagePolicy, RowOriginTrackPrefixesThenFixedIdsThenStores)
{
    P::StorePlaylistIDs stores;
    // "both" is in two stores on purpose: the row that uses it expects music, which makes the
    // lookup order between the Music and Subsonic stores visible.
    stores.music = {QStringLiteral("both"), QStringLiteral("m1")};
    stores.subsonic = {QStringLiteral("both"), QStringLiteral("s1")};
    stores.localFiles = {QStringLiteral("l1")};
    stores.youtube = {QStringLiteral("y1")};
    const auto active = PlaybackSource::subsonic;
    // The prefix may sit in the track id ("music:1") or in the video ID ("spotify:track:1",
    // "localfile:a"). A track without a prefix in favorites-local resolves to youtube, not to the
    // active source; "nowhere", which no rule knows, does take the active source.
    const struct {
        const char* playlist;
        std::optional<Track> track;
        PlaybackSource origin;
    } cases[] = {
        {"favorites-local", track(QStringLiteral("music:1")), PlaybackSource::music},
        {"favorites-local", track(QStringLiteral("x"), QStringLiteral("spotify:track:1")), PlaybackSource::spotify},
        {"favorites-local", track(QStringLiteral("x")), PlaybackSource::youtube},
        {"music-library", std::nullopt, PlaybackSource::music},
        {"music-favorites", std::nullopt, PlaybackSource::music},
        {"favorites-spotify", std::nullopt, PlaybackSource::spotify},
        {"localfiles-favorites", std::nullopt, PlaybackSource::localFiles},
        {"mix-search", track(QStringLiteral("x"), QStringLiteral("localfile:a")), PlaybackSource::localFiles},
        {"both", std::nullopt, PlaybackSource::music},
        {"s1", std::nullopt, PlaybackSource::subsonic},
        {"l1", std::nullopt, PlaybackSource::localFiles},
        {"y1", std::nullopt, PlaybackSource::youtube},
        {"nowhere", std::nullopt, active},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::rowOrigin(QString::fromLatin1(c.playlist), c.track, stores, active), c.origin) << c.playlist;
    }
}

TEST(LibraryPagePolicy, ActiveAndPlayingRowsPerSource)
{
    // A row can match through the active track id or through the now-playing url. For Subsonic the
    // scheme is stripped before comparing: "subsonic:42" and "navidrome:42" both match video ID
    // 42, while "subsonic:43" does not. Music ids match whatever the case of their hex digits, and
    // "music:abc" matches a bare "abc".
    const struct {
        PlaybackSource source;
        const char* url;
        std::optional<QString> activeTrack;
        Track row;
        bool active;
    } cases[] = {
        // the active id matches the raw id though the normalised identity differs
        {PlaybackSource::youtube, "", QStringLiteral("raw-id"), track(QStringLiteral("raw-id"), QStringLiteral("dQw4w9WgXcQ")), true},
        {PlaybackSource::youtube, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", std::nullopt,
         track(QStringLiteral("x"), QStringLiteral("dQw4w9WgXcQ")), true},
        {PlaybackSource::subsonic, "subsonic:42", std::nullopt, track(QStringLiteral("42"), QStringLiteral("42")), true},
        {PlaybackSource::subsonic, "navidrome:42", std::nullopt, track(QStringLiteral("42"), QStringLiteral("42")), true},
        {PlaybackSource::subsonic, "subsonic:43", std::nullopt, track(QStringLiteral("42"), QStringLiteral("42")), false},
        {PlaybackSource::localFiles, "localfile:a.mp3", std::nullopt, track(QStringLiteral("a"), QStringLiteral("a.mp3")), true},
        {PlaybackSource::music, "music:00000000000000FF", std::nullopt,
         track(QStringLiteral("x"), QStringLiteral("music:00000000000000ff")), true},
        {PlaybackSource::music, "", QStringLiteral("music:abc"), track(QStringLiteral("x"), QStringLiteral("abc")), true},
        // Spotify: the now-playing URI alone decides
        {PlaybackSource::spotify, "spotify:track:1", QStringLiteral("spotify:track:1"),
         track(QStringLiteral("spotify:track:1"), QStringLiteral("spotify:track:1")), true},
        {PlaybackSource::spotify, "https://open.spotify.com/track/1", QStringLiteral("spotify:track:1"),
         track(QStringLiteral("spotify:track:1"), QStringLiteral("spotify:track:1")), false},
    };
    for (const auto& c : cases) {
        P::NowPlayingReading in;
        in.source = c.source;
        in.url = QString::fromLatin1(c.url);
        in.activeTrackId = c.activeTrack;
        // Checked before any state is set, so being the active row does not depend on whether
        // playback runs. Playing means active plus the state "playing", which is why the paused
        // check below expects false for every row.
        EXPECT_EQ(P::isTrackActive(in, c.row), c.active) << toString(c.source).toStdString() << " " << c.url;
        in.state = QStringLiteral("paused");
        EXPECT_FALSE(P::isTrackPlaying(in, c.row));
        in.state = QStringLiteral("playing");
        EXPECT_EQ(P::isTrackPlaying(in, c.row), c.active);
    }
}

// The first half asks which playlist counts as the active one, the second when a click should
// toggle playback instead of starting something. One reading is reused, so each step inherits the
// earlier fields.
TEST(LibraryPagePolicy, ExplicitlyActiveListsAndTheToggleRule)
{
    P::NowPlayingReading in;
    // For Music, "favorites-music" and "music-favorites" name the same list, and the alias has to
    // work in both directions.
    in.source = PlaybackSource::music;
    in.activePlaylistId = QStringLiteral("favorites-music");
    EXPECT_TRUE(P::playlistExplicitlyActive(in, QStringLiteral("music-favorites")));
    EXPECT_FALSE(P::playlistExplicitlyActive(in, QStringLiteral("other")));
    in.activePlaylistId = QStringLiteral("music-favorites");
    EXPECT_TRUE(P::playlistExplicitlyActive(in, QStringLiteral("favorites-music")));

    in.source = PlaybackSource::youtube;
    // While the mix queue is the active list, the playlist it was filled from counts as active
    // instead, here "L". Once the active id is reset below, the remembered source playlist alone
    // no longer counts.
    in.activePlaylistId = QStringLiteral("mix-queue");
    in.queueSourcePlaylistId = QStringLiteral("L");
    EXPECT_TRUE(P::playlistExplicitlyActive(in, QStringLiteral("L")));
    EXPECT_FALSE(P::playlistExplicitlyActive(in, QStringLiteral("M")));
    in.activePlaylistId.reset();
    EXPECT_FALSE(P::playlistExplicitlyActive(in, QStringLiteral("L")));

    // Toggling needs both the state "playing" and a true second argument. Spotify is the
    // exception: it is expected to return false even when both hold.
    in.state = QStringLiteral("playing");
    EXPECT_TRUE(P::shouldToggleTransport(in, true));
    EXPECT_FALSE(P::shouldToggleTransport(in, false));
    in.state = QStringLiteral("paused");
    EXPECT_FALSE(P::shouldToggleTransport(in, true));
    in.source = PlaybackSource::spotify;
    in.state = QStringLiteral("playing");
    EXPECT_FALSE(P::shouldToggleTransport(in, true));

    // activePlaylistId is still empty, so this match comes from the contents: the url "subsonic:7"
    // is looked up among the list's items.
    in.source = PlaybackSource::subsonic;
    in.url = QStringLiteral("subsonic:7");
    EXPECT_TRUE(P::playlistContainsNowPlaying(in, list(QStringLiteral("p"), {track(QStringLiteral("7"), QStringLiteral("7"))})));
    EXPECT_FALSE(P::playlistContainsNowPlaying(in, list(QStringLiteral("p"), {track(QStringLiteral("8"), QStringLiteral("8"))})));
}

TEST(LibraryPagePolicy, RecentItemsBelongToOneSource)
{
    // The owner can come from a prefix on the video ID, from the recorded source, or from a
    // "music:" url, whose leading space is ignored. Entries with no usable hint, or with an
    // unknown source such as "other", belong to youtube.
    const struct {
        RecentTrack recent;
        PlaybackSource belongs;
    } cases[] = {
        {recent("music:00000000000000ff"), PlaybackSource::music},
        {recent("abc", QStringLiteral("music")), PlaybackSource::music},
        {recent("abc", std::nullopt, " music:255"), PlaybackSource::music},
        {recent("42", QStringLiteral("navidrome")), PlaybackSource::subsonic},
        {recent("subsonic:42"), PlaybackSource::subsonic},
        {recent("spotify:track:1"), PlaybackSource::spotify},
        {recent("localfile:a"), PlaybackSource::localFiles},
        {recent("dQw4w9WgXcQ"), PlaybackSource::youtube},
        {recent("dQw4w9WgXcQ", QStringLiteral("youtube")), PlaybackSource::youtube},
        {recent("dQw4w9WgXcQ", QStringLiteral("other")), PlaybackSource::youtube},
    };
    // Each entry is tested against every source, so a row fails when a second source claims it as
    // well as when the right one does not.
    for (const auto& c : cases) {
        for (PlaybackSource s : allPlaybackSources()) {
            EXPECT_EQ(P::recentBelongsTo(c.recent, s), s == c.belongs)
                << c.recent.videoID.toStdString() << " in " << toString(s).toStdString();
        }
    }
    // a "music:" url that is no persistent ID does not make a Music entry
    EXPECT_FALSE(P::recentBelongsTo(recent("x", std::nullopt, "music:not-an-id"), PlaybackSource::music));
}

TEST(LibraryPagePolicy, PlaylistTilesAndTitles)
{
    Playlist p = list(QStringLiteral("music-library"));
    p.thumbnailURL = QStringLiteral("https://t");
    // With the second argument true, the library list shows a symbol although it has a thumbnail;
    // with false, the thumbnail is used.
    EXPECT_EQ(P::playlistTile(p, true).symbol, QStringLiteral("music.note.list"));
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(P::playlistTile(p, false), (P::Tile{{}, 0, QStringLiteral("https://t")}));
    // thumbnailURL is still set here, so for these special lists the fixed symbol wins over the
    // artwork.
    p.id = QStringLiteral("favorites-spotify");
    EXPECT_EQ(P::playlistTile(p, false).symbol, QStringLiteral("heart.fill"));
    p.id = QStringLiteral("yt-liked");
    EXPECT_EQ(P::playlistTile(p, false).symbol, QStringLiteral("hand.thumbsup.fill"));
    p.id = QStringLiteral("yt-chart-top");
    EXPECT_EQ(P::playlistTile(p, false).symbol, QStringLiteral("chart.bar.fill"));
    // "yt-chart" without a suffix is not treated as a chart. It has no symbol and shows the
    // thumbnail like an ordinary list.
    p.id = QStringLiteral("yt-chart");
    EXPECT_EQ(P::playlistTile(p, false).symbol, QString());
    // Without its own thumbnail the list borrows the artwork of its first track; with no tracks
    // either, the tile is empty.
    p.thumbnailURL.clear();
    Track first = track(QStringLiteral("1"));
    first.artworkURL = QStringLiteral("https://first");
    p.items = {first};
    EXPECT_EQ(P::playlistTile(p, false).artworkURL, QStringLiteral("https://first"));
    p.items.clear();
    EXPECT_EQ(P::playlistTile(p, false), P::Tile{});
    p.title.clear();
    EXPECT_EQ(P::playlistTitle(p), QStringLiteral("Untitled"));
}

TEST(LibraryPagePolicy, FilterHidesRemovedFavouritesAndAppendsServerMatches)
{
    // No default title or artist contains "beat". Only entries 3 and 7 are changed to match, one
    // by title and one by artist, both in a different case from the filter text.
    QList<Track> items;
    for (int i = 0; i < 40; ++i) {
        items.append(track(QStringLiteral("t%1").arg(i), {}, QStringLiteral("Song %1").arg(i), QStringLiteral("Band")));
    }
    items[3].title = QStringLiteral("The BEAT goes on");
    items[7].artist = QStringLiteral("Beatmakers");
    Playlist p = list(QStringLiteral("s-list"), items);

    EXPECT_EQ(P::filteredTrackEntries(p, QStringLiteral("   "), {}, {}).size(), 40);
    auto entries = P::filteredTrackEntries(p, QStringLiteral(" beat "), {}, {});
    ASSERT_EQ(entries.size(), 2);
    // The index is the track's position in the whole playlist, not in the filtered result, so the
    // two hits report 3 and 7 instead of 0 and 1.
    EXPECT_EQ(entries[0].index, 3);
    EXPECT_EQ(entries[1].index, 7);

    // Of these six, "t3" is dropped because the playlist already has it, the empty id is dropped,
    // and the second "n1" is a repeat. n1, n2 and n3 remain and are numbered on from the
    // playlist's size of 40: 40, 41 and 42.
    const QList<Track> server{track(QStringLiteral("t3")), track(QStringLiteral("n1")), track({}),
                              track(QStringLiteral("n2")), track(QStringLiteral("n1")), track(QStringLiteral("n3"))};
    entries = P::filteredTrackEntries(p, QStringLiteral("beat"), server, {});
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[2].index, 40);
    EXPECT_EQ(entries[3].index, 41);
    EXPECT_EQ(entries[4].index, 42);
    EXPECT_EQ(entries[4].track.id, QStringLiteral("n3"));
    // an empty filter never lists server matches
    EXPECT_EQ(P::filteredTrackEntries(p, {}, server, {}).size(), 40);

    // removed favourites vanish from the three favourites lists only, by id or video ID
    const QSet<QString> removed{QStringLiteral("t1"), QStringLiteral("vid2")};
    // The removed set holds lower-case ids while these tracks use upper case, so "T1" and "VID2"
    // disappear only if the track's side is lower-cased first. The survivor keeps its original
    // index 2.
    Playlist fav = list(QStringLiteral("favorites-local"),
                        {track(QStringLiteral("T1")), track(QStringLiteral("x"), QStringLiteral("VID2")),
                         track(QStringLiteral("t3"))});
    entries = P::filteredTrackEntries(fav, {}, {}, removed);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].index, 2);
    fav.id = QStringLiteral("favorites-spotify");
    EXPECT_EQ(P::filteredTrackEntries(fav, {}, {}, removed).size(), 3);
    // the same song twice gives two identities
    EXPECT_EQ((P::TrackEntry{track(QStringLiteral("a"), QStringLiteral("v")), 3}.id()), QStringLiteral("3-a-v"));
    EXPECT_EQ((P::TrackEntry{track(QStringLiteral("a"), QStringLiteral("v")), 7}.id()), QStringLiteral("7-a-v"));
}

// Reordering and the empty-list text are checked from the same rows because both depend on the
// playlist id and the search text.
TEST(LibraryPagePolicy, ReorderRulesAndEmptyTexts)
{
    // For "p" a single space already blocks reordering, so the search is not trimmed here as it is
    // in the filter, while favorites-local stays reorderable even with "x" typed. The special
    // empty texts appear only without a search; "zz" turns the starred-songs text into "No
    // tracks".
    const struct {
        const char* id;
        const char* search;
        PlaybackSource source;
        bool reorder;
        const char* empty;
    } cases[] = {
        {"favorites-local", "x", PlaybackSource::subsonic, true, "No tracks"},
        {"favorites-spotify", "", PlaybackSource::spotify, true, "No favourites yet"},
        {"music-favorites", "", PlaybackSource::music, true, "No favourites yet"},
        {"p", "", PlaybackSource::youtube, true, "No tracks"},
        {"p", " ", PlaybackSource::youtube, false, "No tracks"},
        {"music-library", "", PlaybackSource::music, false, "No tracks"},
        {"p", "", PlaybackSource::subsonic, false, "No tracks"},
        {"localfiles-favorites", "", PlaybackSource::localFiles, false, "No tracks"},
        {"subsonic-favorites", "", PlaybackSource::subsonic, false, "No starred songs on your server yet"},
        {"subsonic-favorites", "zz", PlaybackSource::subsonic, false, "No tracks"},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        const QString search = QString::fromLatin1(c.search);
        EXPECT_EQ(P::canReorder(id, search, c.source), c.reorder) << c.id << "/" << c.search;
        EXPECT_EQ(P::emptyText(id, search), QString::fromLatin1(c.empty)) << c.id;
    }

    const Playlist p = list(QStringLiteral("p"), {track(QStringLiteral("a")), track(QStringLiteral("b")),
                                                  track(QStringLiteral("c")), track(QStringLiteral("d"))});
    // The moved id is inserted directly before the target: a onto c gives b, a, c, d, and d onto a
    // gives d, a, b, c.
    EXPECT_EQ(P::reorderedTrackIDs(p, QStringLiteral("a"), QStringLiteral("c")),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(P::reorderedTrackIDs(p, QStringLiteral("d"), QStringLiteral("a")),
              (QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // An unknown id, or a track dropped on itself, gives no list at all, so a caller can tell
    // "nothing to change" from a new order.
    EXPECT_EQ(P::reorderedTrackIDs(p, QStringLiteral("z"), QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(P::reorderedTrackIDs(p, QStringLiteral("a"), QStringLiteral("a")), std::nullopt);
}

TEST(LibraryPagePolicy, ServerSearchAndPagingFooters)
{
    // The length is taken after trimming: " a " is one character and too short, "ab" is enough.
    // Local files get no server search even at that length.
    EXPECT_FALSE(P::runsServerSearch(PlaybackSource::subsonic, QStringLiteral(" a ")));
    EXPECT_TRUE(P::runsServerSearch(PlaybackSource::subsonic, QStringLiteral("ab")));
    EXPECT_FALSE(P::runsServerSearch(PlaybackSource::localFiles, QStringLiteral("ab")));
    // A blank search leaves paging visible, while a single typed letter hides it.
    EXPECT_TRUE(P::showsSubsonicPaging(PlaybackSource::subsonic, true, QStringLiteral("  ")));
    EXPECT_FALSE(P::showsSubsonicPaging(PlaybackSource::subsonic, true, QStringLiteral("a")));
    // The note needs a blank search and a false third argument; setting that argument, or typing
    // "q", removes it.
    EXPECT_TRUE(P::showsSubsonicTruncationNote(PlaybackSource::subsonic, true, false, QStringLiteral(" ")));
    EXPECT_FALSE(P::showsSubsonicTruncationNote(PlaybackSource::subsonic, true, true, {}));
    EXPECT_FALSE(P::showsSubsonicTruncationNote(PlaybackSource::subsonic, true, false, QStringLiteral("q")));
    EXPECT_EQ(P::truncationNote(1200), QStringLiteral("1200 loaded. Search reaches everything on your server."));
}

TEST(LibraryPagePolicy, RecentsTurnIntoTracksOfTheirSource)
{
    // The schemes navidrome:, subsonic:, music: and localfile: are stripped from the id, but a
    // Spotify URI stays whole. When the video ID is empty the entry's own id ("rid") becomes the
    // track id and the video ID stays empty. A "music:" url sets the origin only; the track id is
    // still "x".
    const struct {
        RecentTrack recent;
        PlaybackSource origin;
        const char* id;
        const char* videoID;
    } cases[] = {
        {recent("navidrome:s9", QStringLiteral("navidrome")), PlaybackSource::subsonic, "s9", "s9"},
        {recent("subsonic:s9"), PlaybackSource::subsonic, "s9", "s9"},
        {recent("spotify:track:1"), PlaybackSource::spotify, "spotify:track:1", "spotify:track:1"},
        {recent("dQw4w9WgXcQ"), PlaybackSource::youtube, "dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {recent("", std::nullopt, "", "rid"), PlaybackSource::youtube, "rid", ""},
        {recent("x", std::nullopt, "music:255"), PlaybackSource::music, "x", "x"},
        {recent("music:00000000000000ff"), PlaybackSource::music, "00000000000000ff", "00000000000000ff"},
        {recent("localfile:a.mp3"), PlaybackSource::localFiles, "a.mp3", "a.mp3"},
        {recent("x", QStringLiteral("spotify")), PlaybackSource::spotify, "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::recentOrigin(c.recent), c.origin) << c.recent.videoID.toStdString();
        const Track t = P::recentAsTrack(c.recent, c.origin);
        EXPECT_EQ(t.id, QString::fromLatin1(c.id));
        EXPECT_EQ(t.videoID, QString::fromLatin1(c.videoID));
        // The url is copied unchanged, prefix included, even when it is empty.
        EXPECT_EQ(t.sourceURL, c.recent.url);
    }
}

TEST(LibraryPagePolicy, MergedMusicFavourites)
{
    Playlist system = list(QStringLiteral("music-favorites"));
    system.fetchedAt = 5;
    // With an empty system list the local tracks are used and duplicates dropped, the first one
    // staying. Hex FF is 255, so a and b are the same song; c and d agree in title and artist
    // apart from case. That leaves a, c and e.
    Playlist local = list(QStringLiteral("favorites-music"),
                          {track(QStringLiteral("a"), QStringLiteral("music:00000000000000FF"), QStringLiteral("A")),
                           track(QStringLiteral("b"), QStringLiteral("255"), QStringLiteral("B")),
                           track(QStringLiteral("c"), {}, QStringLiteral("Song"), QStringLiteral("Band")),
                           track(QStringLiteral("d"), {}, QStringLiteral("SONG"), QStringLiteral("band")),
                           track(QStringLiteral("e"), {}, QStringLiteral("Other"), QStringLiteral("Band"))});
    local.fetchedAt = 9;
    local.items[0].thumbnailURL = QStringLiteral("https://thumb");
    Playlist merged = P::mergedMusicFavorites(system, local);
    // The result keeps the system list's id but not its title, and takes the local list's
    // fetchedAt of 9 over the system's 5.
    EXPECT_EQ(merged.id, QStringLiteral("music-favorites"));
    EXPECT_EQ(merged.title, QStringLiteral("Favourites"));
    EXPECT_EQ(merged.fetchedAt, 9);
    ASSERT_EQ(merged.items.size(), 3);
    EXPECT_EQ(merged.items[0].id, QStringLiteral("a"));
    EXPECT_EQ(merged.items[1].id, QStringLiteral("c"));
    // Neither list has a thumbnail of its own, so this one comes from the first merged track.
    EXPECT_EQ(merged.thumbnailURL, QStringLiteral("https://thumb"));

    // One system track is enough to leave out the local favourites altogether: the lists are not
    // joined, and only z remains.
    system.items = {track(QStringLiteral("z"))};
    merged = P::mergedMusicFavorites(system, local);
    ASSERT_EQ(merged.items.size(), 1);
    EXPECT_EQ(merged.items[0].id, QStringLiteral("z"));
    // With both lists empty there is no first track to take a thumbnail from, so it stays empty.
    EXPECT_EQ(P::mergedMusicFavorites(list({}), list({})).thumbnailURL, QString());
}

} // namespace
