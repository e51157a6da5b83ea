#include "tests/ui/librarypage/LibraryPageFixture.h"
#include "tests/support/TrackCopies.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "ui/librarypage/LibrarySource.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The id doubles as the video ID, so recorded calls and queue keys can be compared with the id
// given here. A test that needs the two to differ sets videoID afterwards.
Track song(const QString& id, const QString& title = QStringLiteral("Song"))
{
    Track t;
    t.id = id;
    t.title = title;
    t.artist = QStringLiteral("Band");
    t.videoID = id;
    return t;
}

// The title repeats the id, so a list made here is named the same in rows and in expected strings.
Playlist list(const QString& id, QList<Track> items)
{
    Playlist p;
    p.id = id;
    p.title = id;
    p.items = std::move(items);
    return p;
}

class LibraryPageModelTest : public LibraryPageFixture {
protected:
    // A signed-in YouTube library of `count` lists on the page; their ids as listed.
    QStringList showManyLists(int count)
    {
        build(PlaybackSource::youtube);
        youtube.signedIn = true;
        for (int i = 0; i < count; ++i) {
            youtube.lists << list(QStringLiteral("list-%1").arg(i), {song(QStringLiteral("song%1").arg(i))});
        }
        showPage();
        // filter() keeps the ids that contain "list-". That drops the rows that are not YouTube
        // lists, such as headers with no id and the favourites row "favorites-local", so the
        // result has one entry for each list added above.
        return column(page->libraryRows(), "playlistID").filter(QStringLiteral("list-"));
    }
};

TEST_F(LibraryPageModelTest, ContentFollowsSearchUpNextPlaylistAndItsRequests)
{
    // The file has to exist before build(), which constructs the favourites store over that
    // folder.
    writeFavourites({favourite(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("One"))});
    build(PlaybackSource::youtube);
    showPage();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));
    // A query of nothing but spaces and line breaks counts as no query, so the library stays.
    page->setGlobalSearchText(QStringLiteral(" \n "));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));
    page->setGlobalSearchText(QStringLiteral("one"));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("globalSearch"));
    EXPECT_TRUE(page->showsSearchField());

    // An open list takes precedence over the search, but the query "one" is kept. That is why
    // back() further down returns to the search results and not to the library.
    page->openPlaylist(QStringLiteral("favorites-local"));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("openPlaylist"));
    EXPECT_FALSE(page->showsSearchField());
    EXPECT_EQ(page->title(), QStringLiteral("Favourites"));
    EXPECT_TRUE(page->backShown());

    // An Up Next request while the page shows closes the list and opens the pane.
    panelState.openUpNext();
    settle();
    // The page consumes the request. Were the flag to stay set, the same request could be taken up
    // again later.
    EXPECT_FALSE(panelState.upNextRequested());
    EXPECT_EQ(page->contentName(), QStringLiteral("upNext"));
    EXPECT_EQ(page->title(), QStringLiteral("Up Next"));
    EXPECT_FALSE(youtube.selected.has_value());
    EXPECT_EQ(page->upNextEmptyText(), QStringLiteral("Nothing is queued. Play a list, or choose Play Next on a song."));

    page->back();
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("globalSearch"));

    // A source switch closes Up Next; switching to YouTube closes its open list.
    page->openPlaylist(QStringLiteral("favorites-local"));
    // Opened through the page itself, Up Next leaves the list beneath it selected, unlike the
    // panel's request above, which cleared it. So `selected` still has a value after the switch to
    // local files, and it is the switch back to YouTube that empties it.
    page->openUpNext();
    settle();
    switchTo(PlaybackSource::localFiles);
    EXPECT_FALSE(page->upNextOpen());
    ASSERT_TRUE(youtube.selected.has_value());
    switchTo(PlaybackSource::youtube);
    EXPECT_FALSE(youtube.selected.has_value());
}

TEST_F(LibraryPageModelTest, LibraryListOfLocalFilesAndItsHeader)
{
    writeRecents({});
    build(PlaybackSource::localFiles);
    showPage();
    // Recently Played and Favourites each take a header, a placeholder text and a divider; Your
    // Playlists ends the list with its header alone, which makes seven rows. Dividers carry no
    // text, hence the empty strings in the next check.
    EXPECT_EQ(column(page->libraryRows(), "kind"),
              (QStringList{QStringLiteral("header"), QStringLiteral("text"), QStringLiteral("divider"),
                           QStringLiteral("header"), QStringLiteral("text"), QStringLiteral("divider"),
                           QStringLiteral("header")}));
    EXPECT_EQ(column(page->libraryRows(), "text"),
              (QStringList{QStringLiteral("Recently Played"), QStringLiteral("No recent items"), QString(),
                           QStringLiteral("Favourites"), QStringLiteral("No favourites yet"), QString(),
                           QStringLiteral("Your Playlists")}));
    // Turning recents off takes out the whole section, its header, text and divider together, so
    // seven rows become four and no divider is left at the top.
    recents->setEnabled(false);
    settle();
    EXPECT_EQ(column(page->libraryRows(), "text"),
              (QStringList{QStringLiteral("Favourites"), QStringLiteral("No favourites yet"), QString(),
                           QStringLiteral("Your Playlists")}));
    EXPECT_EQ(page->title(), QStringLiteral("Playlist"));
    EXPECT_FALSE(page->youtubeRefreshShown());
    // The refresh button follows the YouTube sign-in and not the selected source, which is still
    // local files. The flag is a plain field, so changed() has to be emitted for the page to
    // notice it.
    youtube.signedIn = true;
    emit youtube.changed();
    settle();
    EXPECT_TRUE(page->youtubeRefreshShown());
    page->refreshPlaylists();
    page->disconnectYouTube();
    EXPECT_EQ(youtube.calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("confirmAndSignOut")}));

    page->togglePin();
    settle();
    EXPECT_TRUE(panelState.isPinned());
    EXPECT_EQ(page->pinSymbol(), QStringLiteral("pin.fill"));
    // The setting is compared with its value just before the toggle, so the check does not depend
    // on whether turning the store off above also changed the setting.
    const bool recentsWere = settings->recentsEnabled();
    page->toggleRecents();
    EXPECT_NE(settings->recentsEnabled(), recentsWere);
}

// Emptying the search refreshes the library list: its rows' lists are looked
// up with one read of the source's lists, not one read for each row.
TEST_F(LibraryPageModelTest, EmptyingTheSearchReadsTheSourcesListsOnce)
{
    constexpr int listCount = 40;
    ASSERT_EQ(showManyLists(listCount).size(), listCount);
    page->setGlobalSearchText(QStringLiteral("song1"));
    settle();
    ASSERT_EQ(page->contentName(), QStringLiteral("globalSearch"));
    // Zeroed once the search is showing, so the reads made by building the page and by starting
    // the search are not counted.
    youtube.listReads = 0;
    page->setGlobalSearchText(QString());
    settle();
    ASSERT_EQ(page->contentName(), QStringLiteral("library"));
    EXPECT_EQ(column(page->libraryRows(), "playlistID").filter(QStringLiteral("list-")).size(), listCount);
    // The limit is a small constant and not exactly one. What matters is that it does not grow
    // with the rows: a read for each row would give at least 40 here.
    EXPECT_LE(youtube.listReads, 3);
}

// Starting a search hides the library list without destroying its rows, and
// emptying the search shows the same rows again without making any.
TEST_F(LibraryPageModelTest, ASearchHidesTheLibraryRowsWithoutDestroyingThem)
{
    showManyLists(40);
    const QStringList keys = column(page->libraryRows(), "key");
    const QStringList titles = column(page->libraryRows(), "title");
    int removed = 0;
    int inserted = 0;
    int resets = 0;
    KeyedListModel* rows = page->libraryRows();
    // Connected after the first fill, so the counters start from zero with the rows already made.
    // Both ends of the signal's range are inclusive: removing rows 0 to 39 counts 39 - 0 + 1 = 40.
    // Resets are counted apart because a model reset does not emit the row signals.
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });

    page->setGlobalSearchText(QStringLiteral("song1"));
    settle();
    ASSERT_EQ(page->contentName(), QStringLiteral("globalSearch"));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(resets, 0);

    page->setGlobalSearchText(QString());
    settle();
    ASSERT_EQ(page->contentName(), QStringLiteral("library"));
    // Equal keys and titles alone would also hold if the rows had been thrown away and made again;
    // the three counters below rule that out.
    EXPECT_EQ(column(page->libraryRows(), "key"), keys);
    EXPECT_EQ(column(page->libraryRows(), "title"), titles);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(resets, 0);

    // Elsewhere the hidden list is emptied as before.
    page->openUpNext();
    settle();
    EXPECT_EQ(page->libraryRows()->count(), 0);
}

TEST_F(LibraryPageModelTest, FavouritesFilterRemovalAndReorder)
{
    writeFavourites({favourite(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("Alpha")),
                     favourite(QStringLiteral("bbbbbbbbbbb"), QStringLiteral("Beta Beat")),
                     favourite(QStringLiteral("ccccccccccc"), QStringLiteral("Gamma"))});
    build(PlaybackSource::youtube);
    showPage();
    page->openPlaylist(QStringLiteral("favorites-local"));
    settle();
    ASSERT_EQ(page->trackRows()->count(), 3);
    EXPECT_EQ(column(page->trackRows(), "title"),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta Beat"), QStringLiteral("Gamma")}));
    EXPECT_EQ(page->trackRows()->value(0, QStringLiteral("canRemove")).toBool(), true);

    // Favourites reorder whatever the filter; the drop lands before the target.
    const QString first = page->trackRows()->value(0, QStringLiteral("key")).toString();
    const QString third = page->trackRows()->value(2, QStringLiteral("key")).toString();
    // The first argument is the key of the row dropped on, the second the id of the dragged song.
    // Alpha dropped on itself is refused. Alpha dropped on Gamma's row lands just before it,
    // giving Beta Beat, Alpha, Gamma.
    EXPECT_FALSE(page->dropOnTrack(first, QStringLiteral("aaaaaaaaaaa")));
    EXPECT_TRUE(page->dropOnTrack(third, QStringLiteral("aaaaaaaaaaa")));
    settle();
    EXPECT_EQ(column(page->trackRows(), "title"),
              (QStringList{QStringLiteral("Beta Beat"), QStringLiteral("Alpha"), QStringLiteral("Gamma")}));

    // The filter ignores case and surrounding spaces, so " BEAT " still finds "Beta Beat".
    page->setSearchText(QStringLiteral(" BEAT "));
    settle();
    EXPECT_EQ(column(page->trackRows(), "title"), QStringList{QStringLiteral("Beta Beat")});
    page->setSearchText(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(page->openState(), QStringLiteral("empty"));
    // A filter that matches nothing says "No tracks", since the list itself still has songs. The
    // text "No favourites yet" is kept for a list that is really empty, as at the end of this
    // test.
    EXPECT_EQ(page->emptyText(), QStringLiteral("No tracks"));

    page->setSearchText({});
    settle();
    page->trackRemove(page->trackRows()->value(0, QStringLiteral("key")).toString());
    settle();
    EXPECT_EQ(column(page->trackRows(), "title"), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    // There is no settle() between the two removals, so the rows still stand as they were and
    // Gamma is read at index 1. With a settle() in between it would have moved up to index 0, and
    // index 1 would name no row.
    page->trackRemove(page->trackRows()->value(0, QStringLiteral("key")).toString());
    page->trackRemove(page->trackRows()->value(1, QStringLiteral("key")).toString());
    settle();
    EXPECT_EQ(page->openState(), QStringLiteral("empty"));
    EXPECT_EQ(page->emptyText(), QStringLiteral("No favourites yet"));
}

TEST_F(LibraryPageModelTest, PlayActionsPinTheRowsSourceAndLogOneLine)
{
    writeFavourites({favourite(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("One"))});
    build(PlaybackSource::localFiles);
    showPage();
    const Playlist favourites = favorites->playlist(PlaybackSource::youtube);
    // The favourites belong to YouTube while local files is selected, so the tap first switches
    // the source and then sets the queue. That order shows in the two log lines. No index is
    // given, which is written as -1 both in the log and in the call to YouTube.
    page->plays().playTrack(favourites.items[0], favourites, std::nullopt);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_EQ(pageLog, (QStringList{
                           QStringLiteral("playlist tap pinned source local_files -> youtube"),
                           QStringLiteral("queue track-set source=youtube playlist=favorites-local track=aaaaaaaaaaa "
                                          "index=-1 reason=playlist-track-tap"),
                       }));
    EXPECT_EQ(youtube.calls, QStringList{QStringLiteral("activate favorites-local aaaaaaaaaaa -1")});

    // The running overlay of the same list keeps its run, found by video ID.
    youtube.calls.clear();
    pageLog.clear();
    youtube.overlay = true;
    youtube.queueSource = QStringLiteral("L");
    // The tapped song has the id "x1" but shares its video ID with the second song of the running
    // list. The tap is at index 0 of list L, the list the running queue came from, yet playback
    // goes to index 1 of "mix-queue", where that video sits. Matching by id would find nothing
    // there. The source is already YouTube, so no pin line is logged.
    Track other = song(QStringLiteral("x1"));
    other.videoID = QStringLiteral("aaaaaaaaaaa");
    youtube.running = list(QStringLiteral("mix-queue"), {song(QStringLiteral("q0")), song(QStringLiteral("aaaaaaaaaaa"))});
    page->plays().playTrack(other, list(QStringLiteral("L"), {other}), 0);
    EXPECT_EQ(pageLog, QStringList{QStringLiteral(
                           "queue track-set source=youtube playlist=mix-queue index=1 reason=same-list-tap-keeps-run")});
    EXPECT_EQ(youtube.calls, QStringList{QStringLiteral("activate mix-queue aaaaaaaaaaa 1")});

    // Out-of-range search picks do nothing and log nothing.
    pageLog.clear();
    // With one song the only valid index is 0, so these two picks test just below and just past
    // the range.
    page->plays().playSearchResult(-1, {song(QStringLiteral("a"))});
    page->plays().playSearchResult(1, {song(QStringLiteral("a"))});
    EXPECT_TRUE(pageLog.isEmpty());
}

TEST_F(LibraryPageModelTest, EachSourceAnswersForItsOwnLibraryAndItsFavouritesOpen)
{
    // Subsonic is not built here: its stand-in still lists an empty favourites list.
    build(PlaybackSource::youtube);
    for (const PlaybackSource source : allPlaybackSources()) {
        SCOPED_TRACE(toString(source).toStdString());
        LibrarySource& library = page->library(source);
        EXPECT_EQ(library.source(), source);
        // The favourites row the library list makes opens as the same list.
        const Playlist favourites = library.favourites();
        EXPECT_EQ(favourites.id, LibraryPagePolicy::favouritesPlaylistID(source));
        // An absent list becomes an empty Playlist here, so a source that cannot find its own
        // favourites fails the comparison of ids instead of having a missing value read.
        EXPECT_EQ(library.playlist(favourites.id).value_or(Playlist{}).id, favourites.id);
    }
}

TEST_F(LibraryPageModelTest, SpotifyFavouritesStartTheQueueOrOneTrack)
{
    build(PlaybackSource::spotify);
    Track a = song(QStringLiteral("spotify:track:a"));
    Track b = song(QStringLiteral("spotify:track:b"));
    // The three calls cover three cases. With a and b in the list, the whole list starts: two
    // songs, from index 0. With a alone there is no queue to make, so the old one is cleared and
    // the song played. In the third, b is not in the list it is given, so it also plays by itself.
    page->plays().playSpotifyFavorite(a, list(QStringLiteral("favorites-spotify"), {a, b}));
    page->plays().playSpotifyFavorite(a, list(QStringLiteral("favorites-spotify"), {a}));
    page->plays().playSpotifyFavorite(b, list(QStringLiteral("x"), {a, song(QStringLiteral("c"))}));
    EXPECT_EQ(spotifyLibrary.calls,
              (QStringList{QStringLiteral("start 2 0 favorites-spotify"), QStringLiteral("clear single-track-tap"),
                           QStringLiteral("play spotify:track:a"), QStringLiteral("clear single-track-tap"),
                           QStringLiteral("play spotify:track:b")}));
    spotifyLibrary.calls.clear();
    // When Spotify is unavailable nothing is sent, not even the clear, so the current queue is not
    // dropped for a song that cannot play.
    spotifyLibrary.unavailable = true;
    page->plays().playSpotifyFavorite(a, std::nullopt);
    EXPECT_TRUE(spotifyLibrary.calls.isEmpty());
}

TEST_F(LibraryPageModelTest, SpotifyWebPlaylistsOpenWithTheirSongsAndLikedSongsLoadMore)
{
    spotifyLibrary.state = SpotifyLibraryAccess::Connection::connected;
    spotifyLibrary.webPlaylists = {{.id = QStringLiteral("P0"), .name = QStringLiteral("Road Songs")}};
    spotifyLibrary.webSongs.insert(QStringLiteral("P0"), {song(QStringLiteral("spotify:track:a"), QStringLiteral("A")),
                                                          song(QStringLiteral("spotify:track:b"), QStringLiteral("B"))});
    spotifyLibrary.likedSongs = {song(QStringLiteral("spotify:track:c"), QStringLiteral("C"))};
    spotifyLibrary.likedCount = 3;
    build(PlaybackSource::spotify);
    showPage();

    // A list the Web API no longer has opens nothing.
    page->openPlaylist(QStringLiteral("spotify-web-playlist-P9"));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));

    page->openPlaylist(QStringLiteral("spotify-web-playlist-P0"));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("openPlaylist"));
    EXPECT_EQ(page->title(), QStringLiteral("Road Songs"));
    EXPECT_EQ(column(page->trackRows(), "title"), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(page->showsLoadMore());

    page->back();
    settle();
    page->openPlaylist(QStringLiteral("spotify-liked-songs"));
    settle();
    EXPECT_EQ(column(page->trackRows(), "title"), QStringList{QStringLiteral("C")});
    EXPECT_TRUE(page->showsLoadMore()) << "one of three liked songs read";

    page->back();
    settle();
    // The list is opened again after the total changes. The one song read now equals the total of
    // one, so there is nothing more to load; before, it was one of three.
    spotifyLibrary.likedCount = 1;
    page->openPlaylist(QStringLiteral("spotify-liked-songs"));
    settle();
    EXPECT_FALSE(page->showsLoadMore()) << "every liked song read";
}

TEST_F(LibraryPageModelTest, TheLastPickWinsOverAPendingPlaylistResolve)
{
    build(PlaybackSource::youtube);
    showPage();
    youtube.clock = &manual;
    // Holds back the answer for the "slow" list until the manual clock has moved 500 ms, so the
    // second pick is made while the first is still being resolved.
    youtube.resolveDelay = 500ms;
    page->plays().playPlaylist(list(QStringLiteral("slow"), {song(QStringLiteral("s1"))}));
    const Playlist quick = list(QStringLiteral("quick"), {song(QStringLiteral("q1"))});
    page->plays().playTrack(quick.items[0], quick, 0);
    // Goes past the 500 ms delay, so the slow list's answer has arrived by now. Had it not been
    // discarded, a second activate call would follow the quick one.
    advance(600ms);
    EXPECT_EQ(youtube.calls, QStringList{QStringLiteral("activate quick q1 0")});
}

TEST_F(LibraryPageModelTest, LateYouTubeAnswersLandOnlyUnderTheirQuery)
{
    build(PlaybackSource::youtube);
    showPage();
    // The query is taken by value so that the coroutine keeps its own copy over the wait; a
    // reference could dangle by the time the answer is built. Each hit carries its query in its
    // id, which shows which search it came from.
    youtube.online = [this](QString q) -> QCoro::Task<YouTubeLibraryAccess::OnlineSearch> {
        co_await manual.sleep(1000ms);
        co_return YouTubeLibraryAccess::OnlineSearch{{song(QStringLiteral("hit-") + q)}, std::nullopt};
    };
    page->setGlobalSearchText(QStringLiteral("first"));
    page->searchYouTubeOnline();
    settle();
    EXPECT_TRUE(page->searchBusy());
    // The text changes while the search for "first" is still waiting. Its answer comes 1000 ms
    // later, ends the busy state and is thrown away, since the field now says "second". Nothing is
    // searched online for the new text until asked.
    page->setGlobalSearchText(QStringLiteral("second"));
    advance(1000ms);
    EXPECT_FALSE(page->searchBusy());
    EXPECT_TRUE(page->globalOnlineResults().isEmpty());

    page->searchYouTubeOnline();
    advance(1000ms);
    ASSERT_EQ(page->globalOnlineResults().size(), 1);
    EXPECT_EQ(page->globalOnlineResults()[0].id, QStringLiteral("hit-second"));
    EXPECT_EQ(column(page->searchRows(), "text").first(), QStringLiteral("Search YouTube for \u201csecond\u201d"));

    youtube.online = [](QString) -> QCoro::Task<YouTubeLibraryAccess::OnlineSearch> {
        // The first value is the hits, the second a message for the user, which the page shows as
        // it is.
        co_return YouTubeLibraryAccess::OnlineSearch{{}, QStringLiteral("You have used today's searches.")};
    };
    page->searchYouTubeOnline();
    settle();
    EXPECT_EQ(page->globalSearchMessage(), QStringLiteral("You have used today's searches."));
}

TEST_F(LibraryPageModelTest, LocalSearchRowsAreMadeWhenReadAndAreTheSearchsSongsInOrder)
{
    QList<ScannedFile> files;
    // Each entry is a title and an artist split at the bar. The artists matter because the search
    // looks at them too.
    const QStringList songs{QStringLiteral("Evening Road|Blue Band"), QStringLiteral("Morning Light|Blue Band"),
                            QStringLiteral("River Song|Other Band"), QStringLiteral("Evening Light|Other Band")};
    for (qsizetype i = 0; i < songs.size(); ++i) {
        ScannedFile f;
        f.title = songs[i].section(QLatin1Char('|'), 0, 0);
        f.artist = songs[i].section(QLatin1Char('|'), 1, 1);
        f.album = QStringLiteral("Album");
        f.trackNumber = int(i) + 1;
        f.path = QStringLiteral("/music/Album/%1.mp3").arg(f.title);
        files << f;
    }
    // The answer has to be set before build(), which copies it into the local-files store. The
    // scan then returns these songs whatever is on disk, so the paths need not exist.
    localScan = scanAnswering(LocalFilesPolicy::buildLibrary(files, 0));
    build(PlaybackSource::localFiles);
    QDir().mkpath(supportDir());
    ASSERT_TRUE(localStore->chooseFolder(supportDir()));
    localStore->waitForBackgroundWork();
    settle();
    showPage();
    ASSERT_EQ(localStore->tracks().size(), 4);
    // The count of track copies before a search is made. The later checks compare with it, so a
    // search that copied songs up front would show as a higher number.
    const int stored = liveCopies(localStore->tracks());

    // Each typed word has to be found, in the title or the artist, in whatever order and case.
    // "LIGHT blue" takes "light" from the title Morning Light and "blue" from its artist Blue
    // Band, while Evening Light by Other Band drops out. "band" matches all four by artist alone.
    const struct {
        const char* typed;
        QStringList titles; // in the library's order
    } cases[] = {
        {"evening", {QStringLiteral("Evening Road"), QStringLiteral("Evening Light")}},
        {"band", {QStringLiteral("Evening Road"), QStringLiteral("Morning Light"), QStringLiteral("River Song"),
                  QStringLiteral("Evening Light")}},
        {"LIGHT blue", {QStringLiteral("Morning Light")}},
        {"light", {QStringLiteral("Morning Light"), QStringLiteral("Evening Light")}},
        {"other light", {QStringLiteral("Evening Light")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // From an empty field: the rows read for the last query go with it.
        page->setGlobalSearchText(QString());
        settle();
        page->setGlobalSearchText(QString::fromUtf8(c.typed));
        settle();
        KeyedListModel& rows = *page->searchRows();
        // Counted and keyed without a row made: no track copied yet.
        ASSERT_EQ(rows.count(), c.titles.size());
        EXPECT_EQ(liveCopies(localStore->tracks()), stored);
        for (int i = 0; i < rows.count(); ++i) {
            EXPECT_TRUE(rows.value(i, QStringLiteral("key")).toString().startsWith(QStringLiteral("library-%1-").arg(i)));
        }
        EXPECT_EQ(liveCopies(localStore->tracks()), stored);
        // Titles are read after the last check of the copies, because reading one is what makes a
        // row.
        EXPECT_EQ(column(&rows, "title"), c.titles);
        EXPECT_EQ(column(&rows, "kind"), QStringList(c.titles.size(), QStringLiteral("result")));
        // Past the end there is no row to make.
        EXPECT_FALSE(rows.value(rows.count(), QStringLiteral("title")).isValid());
        EXPECT_FALSE(rows.data(rows.index(rows.count()), Qt::UserRole + 1).isValid());
    }

    // A click plays the search's songs as the queue, from the clicked one.
    page->setGlobalSearchText(QStringLiteral("band"));
    settle();
    pageLog.clear();
    // The third row is clicked, so the queue starts at index 2, but it holds all four matching
    // songs and not just those from the click on.
    page->search().resultClicked(page->searchRows()->value(2, QStringLiteral("key")).toString());
    EXPECT_EQ(pageLog, QStringList{QStringLiteral("queue track-set source=local_files reason=search-result index=2 count=4")});

    page->setGlobalSearchText(QStringLiteral("zzz"));
    settle();
    // A search with no match is not an empty model: it has a single row of kind "label".
    EXPECT_EQ(column(page->searchRows(), "kind"), QStringList{QStringLiteral("label")});
}

TEST_F(LibraryPageModelTest, QueueActionsOnlyForTheActiveSourceAndUpNextEdits)
{
    writeFavourites({favourite(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("One"))});
    build(PlaybackSource::youtube);
    showPage();
    page->openPlaylist(QStringLiteral("favorites-local"));
    settle();
    const QString key = page->trackRows()->value(0, QStringLiteral("key")).toString();
    EXPECT_FALSE(page->trackRows()->value(0, QStringLiteral("canQueue")).toBool());
    // The action checks for itself whether the source can queue, so calling it while canQueue is
    // false does nothing.
    page->trackQueue(key, true);
    EXPECT_TRUE(queue.calls.isEmpty());
    queue.enqueueable.insert(PlaybackSource::youtube);
    emit queue.changed();
    settle();
    EXPECT_TRUE(page->trackRows()->value(0, QStringLiteral("canQueue")).toBool());
    // The flag chooses the place: true queues the song to play next, false puts it last.
    page->trackQueue(key, true);
    page->trackQueue(key, false);
    EXPECT_EQ(queue.calls, (QStringList{QStringLiteral("next aaaaaaaaaaa youtube"),
                                        QStringLiteral("last aaaaaaaaaaa youtube")}));
    settle();
    EXPECT_TRUE(page->trackRows()->value(0, QStringLiteral("flashing")).toBool());
    // The row's flash is timed on the manual clock and is over within 900 ms.
    advance(900ms);
    EXPECT_FALSE(page->trackRows()->value(0, QStringLiteral("flashing")).toBool());

    // Up Next: current item 1 of 5 with a run of two, reordered by a drop.
    QList<QueueItem> items;
    for (int i = 0; i < 5; ++i) {
        items.append(QueueItem(song(QStringLiteral("t%1").arg(i)), PlaybackSource::youtube, i));
    }
    QueueCapabilities caps;
    caps.canReorder = caps.canRemove = caps.canClear = caps.canJump = true;
    queue.run = {QStringLiteral("t2"), QStringLiteral("t3")};
    queue.runSource = PlaybackSource::youtube;
    // Item 1 is current, so the pane shows t1 to t4 and leaves out t0, which is already behind.
    // The run of t2 and t3 is labelled "Playing next" at its first row, and t4 starts the rest
    // with "From Mix". Pane rows 0 to 3 are therefore queue positions 1 to 4.
    queue.set(QueueSnapshot(PlaybackSource::youtube, QueueTier::owned, items, 1, QueueLimitation::none, caps,
                            QStringLiteral("Mix")));
    page->openUpNext();
    settle();
    EXPECT_EQ(column(page->upNextRows(), "label"),
              (QStringList{QString(), QStringLiteral("Playing next"), QString(), QStringLiteral("From Mix")}));
    EXPECT_EQ(column(page->upNextRows(), "buttonHelp"),
              (QStringList{QStringLiteral("Play"), QStringLiteral("Play now"), QStringLiteral("Play now"),
                           QStringLiteral("Play now")}));
    EXPECT_TRUE(page->clearUpNextShown());
    queue.calls.clear();
    const QString current = page->upNextRows()->value(0, QStringLiteral("key")).toString();
    const QString second = page->upNextRows()->value(1, QStringLiteral("key")).toString();
    const QString last = page->upNextRows()->value(3, QStringLiteral("key")).toString();
    // The row dropped on comes first, then the dragged one. Nothing can be dropped on the current
    // item, nor on itself. Dragging t2 onto t4 is allowed and is sent as "move 2 4": queue
    // positions, not the pane rows 1 and 3.
    EXPECT_FALSE(page->dropOnUpNext(current, second));
    EXPECT_FALSE(page->dropOnUpNext(last, last));
    EXPECT_TRUE(page->dropOnUpNext(last, second));
    page->upNextClicked(second);
    // The current item cannot be removed, so this leaves no trace in the calls checked below;
    // removing the last one does.
    page->upNextRemove(current);
    page->upNextRemove(last);
    page->clearUpNext();
    EXPECT_EQ(queue.calls, (QStringList{QStringLiteral("move 2 4"), QStringLiteral("jump ") + second,
                                        QStringLiteral("remove ") + last, QStringLiteral("clear")}));
    EXPECT_FALSE(page->upNextOpen());
}

TEST_F(LibraryPageModelTest, NothingWaitsOnTheClockOnceThePanelLeavesPlaylistMode)
{
    writeFavourites({favourite(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("One"))});
    build(PlaybackSource::youtube);
    queue.enqueueable.insert(PlaybackSource::youtube);
    showPage();
    page->openPlaylist(QStringLiteral("favorites-local"));
    page->setGlobalSearchText(QStringLiteral("q"));
    settle();
    // Taken as a baseline, since other timers may already be waiting. Queuing a song adds exactly
    // one, for the row's flash.
    const std::size_t before = manual.pendingTimers();
    page->trackQueue(page->trackRows()->value(0, QStringLiteral("key")).toString(), true);
    settle();
    EXPECT_EQ(manual.pendingTimers(), before + 1);
    panelState.showPlayer(true);
    settle();
    EXPECT_FALSE(page->isActive());
    // The clock has not been moved, so the flash timer is gone because leaving cancelled it and
    // not because it ran out.
    EXPECT_EQ(manual.pendingTimers(), before);
    EXPECT_EQ(page->globalSearchText(), QString());
    EXPECT_EQ(page->trackRows()->count(), 0);

    // Off screen in playlist mode counts as leaving too.
    showPage();
    EXPECT_TRUE(page->isActive());
    // The mode stays on playlist here; hiding the panel is enough by itself to make the page
    // inactive.
    panelState.setPanelVisible(false);
    settle();
    EXPECT_FALSE(page->isActive());
}

// Over a list the panel's background does not drag the window. The lists'
// hover is reported by their views, which the panel tears down after it
// leaves the page: a report that comes late must not keep the window fixed.
TEST_F(LibraryPageModelTest, OnlyAListOnScreenUnderThePointerHoldsTheWindowStill)
{
    build(PlaybackSource::localFiles);
    showPage();
    page->setPointerOverList(true);
    EXPECT_TRUE(page->windowDragBlocked());

    panelState.showPlayer(false);
    settle();
    EXPECT_FALSE(page->windowDragBlocked()) << "the page left";
    // The late report is dropped and not kept for later, so coming back to the page starts with
    // nothing hovered and needs a new report before the window is held still again.
    page->setPointerOverList(true);
    EXPECT_FALSE(page->windowDragBlocked()) << "a late report from the torn-down list";

    showPage();
    EXPECT_FALSE(page->windowDragBlocked()) << "back on the page, nothing is hovered yet";
    page->setPointerOverList(true);
    EXPECT_TRUE(page->windowDragBlocked());
}

} // namespace
} // namespace larkspin::test
