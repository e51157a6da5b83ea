/*
 * Checks the everyday behaviour of the Subsonic library: full loads, refreshes on selection,
 * paging, playing a playlist that is not loaded yet, and the list rules beneath them. The fixture
 * tests script a loopback server, run a SubsonicStore against it and read back playlists,
 * selection, connection state and player queue. Held answers and replaced handlers let them fix
 * the order in which replies arrive. The policy tests at the end need no server; they check which
 * songs a page adds, compare a carried id index with a rebuilt one, and compare sortByTitle with a
 * plain collator sort.
 */
#include "tests/sources/subsonic/SubsonicScriptedServer.h"

#include "sources/subsonic/SubsonicLibraryPolicy.h"

#include <QCollator>
#include <QLocale>

#include <random>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;
using test::okReply;
using test::songJson;
using test::songsJson;
using State = SubsonicConnection::ConnectionState;

// Takes ids and names in turn, so {"p1", "One", "p2", "Two"} gives two playlists. The loop needs a
// full pair, so an id left without a name at the end is ignored.
QJsonObject playlistsPayload(const QStringList& idsAndNames)
{
    QJsonArray list;
    for (int i = 0; i + 1 < idsAndNames.size(); i += 2) {
        list.append(QJsonObject{{"id", idsAndNames[i]}, {"name", idsAndNames[i + 1]}});
    }
    return {{"playlists", QJsonObject{{"playlist", list}}}};
}

// Puts the songs under entry, where the answer for a single playlist carries them. The payload
// above has no songs, which is why a playlist stays empty until it is opened.
QJsonObject playlistDetail(const QString& id, const QString& name, const QStringList& songIDs)
{
    return {{"playlist", QJsonObject{{"id", id}, {"name", name}, {"entry", songsJson(songIDs)}}}};
}

class SubsonicLibraryTest : public test::SubsonicScriptedServer {};

TEST_F(SubsonicLibraryTest, FullLoadAsksThreeThingsAtOnceAndOrdersTheResult)
{
    struct Case {
        const char* name;
        bool starredFails;
        QStringList starredIDs;
        QStringList libraryIDs;
        QStringList expected;
    };
    // Favourites come first, then the library, then the server's playlists by title without regard
    // to case. An empty favourites or library list is left out altogether, and a failed starred
    // request does not fail the load.
    const QList<Case> cases{
        {"everything", false, {"f1"}, {"l1", "l2"},
         {"subsonic-favorites", "subsonic-library", "p-A", "p-a", "p-b"}},
        {"starred fails", true, {}, {"l1"}, {"subsonic-library", "p-A", "p-a", "p-b"}},
        {"nothing starred, empty library", false, {}, {}, {"p-A", "p-a", "p-b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Server order beta, Alpha, alpha: the two that differ only in case
        // keep their server order.
        LoopbackHttpServer::Reply held = okReply(playlistsPayload({"p-b", "beta", "p-A", "Alpha", "p-a", "alpha"}));
        held.hold = true;
        server.on("/rest/getPlaylists.view", held);
        if (c.starredFails) {
            server.on("/rest/getStarred2.view", LoopbackHttpServer::Reply{500, "Oops", {}, {}});
            server.on("/rest/getStarred.view", LoopbackHttpServer::Reply{500, "Oops", {}, {}});
        } else {
            starred(c.starredIDs);
        }
        library = c.libraryIDs;
        SubsonicStore& s = makeStore();
        const qsizetype starredBefore = server.requestsTo("/rest/getStarred2.view").size();
        const qsizetype searchesBefore = server.requestsTo("/rest/search3.view").size();
        auto load = s.library().loadPlaylists();
        EXPECT_TRUE(s.connection().isLoading());
        // The playlists answer is held back: the other two have been asked anyway.
        EXPECT_TRUE(waitUntil([&] {
            return server.requestsTo("/rest/getStarred2.view").size() > starredBefore
                   && server.requestsTo("/rest/search3.view").size() > searchesBefore;
        }));
        // With the playlists held back the load cannot be complete, so the requests seen above
        // were sent while it was still waiting.
        EXPECT_FALSE(load.isReady());
        server.releaseHeld();
        QCoro::waitFor(std::move(load));

        EXPECT_EQ(ids(s.library().playlists()), c.expected);
        EXPECT_EQ(s.connection().connectionState(), State::connected());
        EXPECT_FALSE(s.connection().isLoading());
        if (!c.starredIDs.isEmpty()) {
            EXPECT_EQ(s.library().playlists().first().title, "Favorites");
        }
        store.reset();
    }
}

TEST_F(SubsonicLibraryTest, ReloadKeepsOpenedPlaylistSongsAndAFailedLoadKeepsTheOldList)
{
    server.on("/rest/getPlaylists.view", okReply(playlistsPayload({"p1", "One"})));
    server.on("/rest/getPlaylist.view", okReply(playlistDetail("p1", "One (renamed)", {"a", "b"})));
    library = {"l1"};
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    s.library().select(s.library().playlists().last());
    ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().selectedPlaylist()->items.size() == 2; }));
    EXPECT_EQ(s.library().selectedPlaylist()->title, "One (renamed)");

    // This answer carries no songs, so the reload must match p1 by id and carry over a and b; p2
    // has nothing to carry over.
    server.on("/rest/getPlaylists.view", okReply(playlistsPayload({"p1", "One", "p2", "Two"})));
    QCoro::waitFor(s.library().loadPlaylists());
    ASSERT_EQ(ids(s.library().playlists()), QStringList({"subsonic-library", "p1", "p2"}));
    EXPECT_EQ(ids(s.library().playlists()[1].items), QStringList({"a", "b"})); // kept from the earlier open
    EXPECT_TRUE(s.library().playlists()[2].items.isEmpty());                   // new: not yet opened

    // The refusal comes as an API error with a message: that message becomes the connection error,
    // and the old list is left as it was.
    server.on("/rest/getPlaylists.view", test::apiFailure(40, "Wrong username or password"));
    QCoro::waitFor(s.library().loadPlaylists());
    EXPECT_EQ(s.connection().connectionState(), State::error("Wrong username or password"));
    EXPECT_EQ(ids(s.library().playlists()), QStringList({"subsonic-library", "p1", "p2"}));
    EXPECT_FALSE(s.connection().isLoading());
}

TEST_F(SubsonicLibraryTest, LibraryRefreshCapsAtTwelveHundredThenPagesOfTwoHundredFifty)
{
    struct Case {
        int serverSize;
        bool truncated;
    };
    // A server with exactly 1,200 songs counts as truncated too: the refresh stops at its cap and
    // does not find out whether more would follow. 1,199 is the largest library that is shown as
    // complete.
    for (const Case& c : {Case{1199, false}, Case{1200, true}, Case{5000, true}}) {
        SCOPED_TRACE(c.serverSize);
        library = test::numberedIDs("s", 0, c.serverSize);
        SubsonicStore& s = makeStore();
        QCoro::waitFor(s.library().loadPlaylists());
        ASSERT_EQ(s.library().playlists().first().items.size(), 800); // a full load reads at most 800
        s.library().select(s.library().playlists().first());
        // The 800 songs of the full load are there before the refresh ends, so the wait also asks
        // for more than 800; isLoading alone would not prove that the refresh had replaced them.
        ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().selectedPlaylist()->items.size() > 800; }));
        EXPECT_EQ(s.library().selectedPlaylist()->items.size(), std::min(c.serverSize, 1200));
        EXPECT_EQ(s.library().libraryTruncated(), c.truncated);
        EXPECT_EQ(s.library().libraryHasMore(), c.truncated);
        EXPECT_EQ(s.library().libraryOffset(), std::min(c.serverSize, 1200));
        store.reset();
    }

    // The 5,000-song server is still loaded: page on from 1,200. Pages are
    // scripted: one of songs already held, one of new songs that repeats
    // itself, then nothing more.
    struct Page {
        QStringList ids;
        int expectedItems;
        int expectedOffset;
        bool expectedMore;
    };
    // 249 entries: n0 to n247 and then n0 again. That is one short of a full page, so paging ends.
    // 248 of them are new, giving 1200 + 248 = 1448 items, while the offset moves by the entries
    // received, 1450 + 249 = 1699.
    QStringList repeating = test::numberedIDs("n", 0, 248);
    repeating.append("n0");
    // The first page is full but holds only songs already there: the items stay at 1,200, the
    // offset moves to 1,450 and paging goes on. The library walk is different, as it stops at a
    // page with nothing new.
    const QList<Page> pages{
        {test::numberedIDs("s", 0, 250), 1200, 1450, true},
        {repeating, 1448, 1699, false},
    };
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    s.library().select(s.library().playlists().first());
    ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().libraryHasMore(); }));
    QList<int> askedOffsets;
    for (const Page& page : pages) {
        libraryPage = [&](int offset, int count) {
            askedOffsets.append(offset);
            EXPECT_EQ(count, 250);
            return okReply({{"searchResult3", QJsonObject{{"song", songsJson(page.ids)}}}});
        };
        QCoro::waitFor(s.library().loadMoreLibrary());
        EXPECT_EQ(s.library().playlists().first().items.size(), page.expectedItems);
        EXPECT_EQ(s.library().selectedPlaylist()->items.size(), page.expectedItems);
        EXPECT_EQ(s.library().libraryOffset(), page.expectedOffset);
        EXPECT_EQ(s.library().libraryHasMore(), page.expectedMore);
        EXPECT_FALSE(s.library().libraryLoadingMore());
    }
    EXPECT_EQ(askedOffsets, QList<int>({1200, 1450}));
    const QStringList items = ids(s.library().playlists().first().items);
    EXPECT_EQ(QSet<QString>(items.cbegin(), items.cend()).size(), items.size()); // no duplicate ids
    QCoro::waitFor(s.library().loadMoreLibrary());                                         // no more pages: no request
    EXPECT_EQ(askedOffsets.size(), 2);
    // Truncated stays true after paging has ended, unlike libraryHasMore.
    EXPECT_TRUE(s.library().libraryTruncated());
}

TEST_F(SubsonicLibraryTest, AFailedOrEmptyPageEndsPagingWithoutTouchingTheItems)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        libraryPage = nullptr;
        library = test::numberedIDs("s", 0, 1200);
        SubsonicStore& s = makeStore();
        QCoro::waitFor(s.library().loadPlaylists());
        s.library().select(s.library().playlists().first());
        ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().libraryHasMore(); }));
        libraryPage = [&](int, int) {
            return fails ? LoopbackHttpServer::Reply{500, "Oops", {}, {}}
                         : okReply({{"searchResult3", QJsonObject{{"song", QJsonArray{}}}}});
        };
        QCoro::waitFor(s.library().loadMoreLibrary());
        EXPECT_FALSE(s.library().libraryHasMore());
        EXPECT_EQ(s.library().libraryOffset(), 1200);
        EXPECT_EQ(s.library().playlists().first().items.size(), 1200);
        EXPECT_EQ(s.connection().connectionState(), State::connected()); // a page failure is not a connection failure
        store.reset();
    }
}

TEST_F(SubsonicLibraryTest, SelectionRefreshesAndALateAnswerDoesNotTakeTheSelectionBack)
{
    server.on("/rest/getPlaylists.view", okReply(playlistsPayload({"p1", "One", "p2", "Two"})));
    // Answers with the id that was asked for, so each playlist can be told by its title and song.
    // p1 is held, which makes its answer arrive after that of p2 although it was asked for first.
    server.on("/rest/getPlaylist.view", [](const LoopbackHttpServer::Request& request) {
        const QString id = QUrlQuery(request.url).queryItemValue("id");
        LoopbackHttpServer::Reply reply = okReply(playlistDetail(id, id + " name", {id + "-song"}));
        reply.hold = id == "p1"; // the first choice answers last
        return reply;
    });
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    s.library().select(s.library().playlists()[0]);
    s.library().select(s.library().playlists()[1]);
    ASSERT_TRUE(waitUntil([&] { return s.library().playlists()[1].items.size() == 1; }));
    server.releaseHeld();
    // The late answer is still used: its songs go into p1's own entry in the list, while the
    // selection stays on p2.
    ASSERT_TRUE(waitUntil([&] { return s.library().playlists()[0].items.size() == 1; }));
    // This wait is meant to run out: it watches for a quarter of a second that the selection does
    // not change, as a single look could come before a late change.
    EXPECT_FALSE(waitUntil([&] { return s.library().selectedPlaylist()->id != "p2"; }, 250))
        << "the late answer took the selection back";
    EXPECT_EQ(s.library().selectedPlaylist()->id, "p2");
    EXPECT_EQ(s.library().selectedPlaylist()->title, "p2 name");

    // The local favourites playlist is never asked of the server.
    const qsizetype before = server.requests().size();
    s.library().select(Playlist{"favorites-subsonic-local", "Mine", {}, 0, {}});
    QCoro::waitFor(s.library().refreshSelected());
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(s.library().selectedPlaylist()->id, "favorites-subsonic-local");

    // Favourites absent from the list: selected after the refresh, not added.
    starred({"f1"});
    s.library().select(s.library().favoritesPlaylist());
    ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && !s.library().selectedPlaylist()->items.isEmpty(); }));
    EXPECT_EQ(s.library().selectedPlaylist()->title, "Favorites");
    EXPECT_EQ(ids(s.library().playlists()), QStringList({"p1", "p2"}));

    server.on("/rest/getPlaylist.view", LoopbackHttpServer::Reply{500, "Oops", {}, {}});
    s.library().select(s.library().playlists()[0]);
    ASSERT_TRUE(waitUntil([&] { return s.connection().connectionState().kind == State::Kind::error; }));
    EXPECT_FALSE(s.connection().isLoading());
    EXPECT_EQ(s.library().selectedPlaylist()->items.size(), 1); // the old songs stay
}

TEST_F(SubsonicLibraryTest, PlayEnsuringLoadedLoadsAnEmptyPlaylistAndKeysMetadataByTheTrimmedID)
{
    server.on("/rest/getPlaylists.view", okReply(playlistsPayload({"p1", "One", "p2", "Two"})));
    // The first song's id is padded with spaces; the tracks, source URL, queue and metadata key
    // must all use s1.
    server.on("/rest/getPlaylist.view",
              okReply({{"playlist", QJsonObject{{"id", "p2"},
                                                {"name", "Two"},
                                                {"entry", QJsonArray{songJson(" s1 ", "c1", "Album One"),
                                                                     songJson("s2")}}}}}));
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    s.library().select(s.library().playlists()[0]);
    ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading(); }));
    const QString selectedBefore = s.library().selectedPlaylist()->id;

    QCoro::waitFor(s.library().playPlaylistEnsuringLoaded(s.library().playlists()[1]));
    EXPECT_EQ(ids(s.library().playlists()[1].items), QStringList({"s1", "s2"}));
    EXPECT_EQ(s.library().playlists()[1].items[0].sourceURL, "subsonic:s1");
    EXPECT_EQ(s.library().playlists()[1].items[0].artworkURL, "subsonic-cover:c1");
    // Playing this playlist loads it but leaves the selection alone, unlike the library playlist
    // at the end of this test.
    EXPECT_EQ(s.library().selectedPlaylist()->id, selectedBefore);
    EXPECT_EQ(s.player().activePlaylistId(), std::optional<QString>("p2"));
    EXPECT_EQ(s.player().activeTrackId(), std::optional<QString>("s1"));
    EXPECT_EQ(ids(s.player().queue()), QStringList({"s1", "s2"}));
    // The padded id is found under the id the tracks carry.
    ASSERT_TRUE(s.library().songMetadataByID().contains("s1"));
    EXPECT_EQ(s.library().songMetadataByID().value("s1").album, std::optional<QString>("Album One"));
    EXPECT_EQ(s.player().snapshotPlayerState().album, "Album One");

    server.on("/rest/getPlaylist.view", LoopbackHttpServer::Reply{500, "Oops", {}, {}});
    // p9 is empty and not in the list, so it has to be fetched before it can play; the failed
    // fetch must leave the player on p2.
    const Playlist empty{"p9", "Nine", {}, 0, {}};
    QCoro::waitFor(s.library().playPlaylistEnsuringLoaded(empty));
    EXPECT_EQ(s.connection().connectionState().kind, State::Kind::error);
    EXPECT_FALSE(s.connection().connectionState().message.isEmpty());
    EXPECT_EQ(s.player().activePlaylistId(), std::optional<QString>("p2")); // nothing else played
    EXPECT_FALSE(s.connection().isLoading());

    // The library playlist is refreshed first and plays from its new first song.
    library = {"x1", "x2", "x3"};
    // The playlist passed in is empty; its id marks it as the library, whose songs come from the
    // refresh.
    QCoro::waitFor(s.library().playPlaylistEnsuringLoaded(Playlist{"subsonic-library", "Library", {}, 0, {}}));
    EXPECT_EQ(s.player().activePlaylistId(), std::optional<QString>("subsonic-library"));
    EXPECT_EQ(ids(s.player().queue()), QStringList({"x1", "x2", "x3"}));
    EXPECT_EQ(s.library().selectedPlaylist()->id, "subsonic-library");
}


namespace LP = SubsonicLibraryPolicy;

// Keeps the id as given, padding included, so that trimming is left to the code under test. The
// cover uses the trimmed id, so " a " and "a" both get c-a.
SubsonicSong songWithID(const QString& id)
{
    SubsonicSong song;
    song.id = id;
    song.title = QStringLiteral("Song ") + id;
    song.coverArt = QStringLiteral("c-") + id.trimmed();
    return song;
}

QStringList idsOf(const QList<Track>& tracks)
{
    QStringList out;
    for (const Track& t : tracks) {
        out.append(t.id);
    }
    return out;
}

QStringList idsOf(const QList<Playlist>& playlists)
{
    QStringList out;
    for (const Playlist& p : playlists) {
        out.append(p.id);
    }
    return out;
}

QList<SubsonicSong> songsWithIDs(const QStringList& ids)
{
    QList<SubsonicSong> songs;
    for (const QString& id : ids) {
        songs.append(songWithID(id));
    }
    return songs;
}

TEST(SubsonicLibraryPolicyTest, PagesKeepNewSongsOnceAndLeaveOutBlankIDs)
{
    struct Case {
        const char* name;
        QStringList held;
        QStringList page;
        QStringList expected;
    };
    const QList<Case> cases{
        {"repeats within the page and of held songs", {"a"}, {"b", "a", "b", "c"}, {"a", "b", "c"}},
        {"a padded id is the same song", {"a"}, {" a ", "b\t"}, {"a", "b"}},
        {"blank ids name no song", {}, {"", " ", "\t \n", "d"}, {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Track> held = LP::makeSyntheticPlaylist(LP::libraryID, "Library", songsWithIDs(c.held), 0).items;
        QList<Track> rebuilt = held;
        QList<Track> carried = held;
        // The index starts empty although the list may already have songs, so the first call has
        // to take those into account, or a would be added a second time.
        LP::TrackIDIndex index;
        const int kept = LP::appendNewTracks(rebuilt, songsWithIDs(c.page));
        EXPECT_EQ(kept, c.expected.size() - c.held.size());
        EXPECT_EQ(LP::appendNewTracks(carried, songsWithIDs(c.page), index), kept);
        EXPECT_EQ(idsOf(rebuilt), c.expected);
        EXPECT_EQ(carried, rebuilt);
    }
}

// The id set carried across pages must keep exactly what a set rebuilt from
// the list would, whatever happened to the list between two pages.
TEST(SubsonicLibraryPolicyTest, CarriedIDSetKeepsWhatARebuiltSetKeeps)
{
    std::mt19937 random(20'000);
    const auto randomPage = [&](int size) {
        QList<SubsonicSong> page;
        for (int i = 0; i < size; ++i) {
            // With only 500 ids and pages of up to 119 songs, repeats are frequent. On average one
            // draw in twelve is padded, one null and one blank; the other nine stay as they are.
            QString id = QStringLiteral("s%1").arg(random() % 500);
            switch (random() % 12) {
            case 0: id = u' ' + id + u' '; break;
            case 1: id = QString(); break;
            case 2: id = QStringLiteral(" \t"); break;
            default: break;
            }
            page.append(songWithID(id));
        }
        return page;
    };
    QList<Track> carried;
    QList<Track> rebuilt;
    LP::TrackIDIndex index;
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        // Remainders 3, 5 and 7 change the list behind the index, which then no longer describes
        // it. appendNewTracks has to notice this, or it could add a held song twice or refuse one
        // that was cut off.
        switch (step % 9) {
        case 3: // replaced by a load or a refresh
            rebuilt = LP::makeSyntheticPlaylist(LP::libraryID, "Library",
                                                songsWithIDs(test::numberedIDs("s", int(random() % 400), 40)), 0)
                          .items;
            carried = rebuilt;
            break;
        case 5: { // a copy of it grown elsewhere put back in its place
            QList<Track> other = carried;
            // Pages draw ids beginning with s, so x with the step number cannot clash with them;
            // the copy is one song longer than the list the index last saw.
            other.append(LP::mapSongToTrack(songWithID(QStringLiteral("x%1").arg(step))));
            carried = other;
            rebuilt = other;
            break;
        }
        case 7: // shortened, so that the songs cut off may come again
            if (!carried.isEmpty()) {
                carried.removeLast();
                rebuilt = carried;
            }
            break;
        default: // as the store leaves it after a page
            break;
        }
        const QList<SubsonicSong> page = randomPage(int(random() % 120));
        EXPECT_EQ(LP::appendNewTracks(carried, page, index), LP::appendNewTracks(rebuilt, page));
        ASSERT_EQ(carried, rebuilt);
    }
    const QStringList all = idsOf(carried);
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
    // QString() compares equal to an empty string in Qt, so this covers blank ids trimmed to
    // nothing as well as null ones.
    EXPECT_FALSE(all.contains(QString()));
}

TEST(SubsonicLibraryPolicyTest, TitleOrderMatchesTheCollatorsOwnComparison)
{
    // Mixes case pairs, accented letters, digits, an empty title and leading spaces. Alpha, alpha
    // and Alpha at indexes 1, 2 and 19 are equal when case is ignored, which tests that ties keep
    // their order.
    const QStringList titles{"beta", "Alpha", "alpha", "Zebra", "zebra", "", "10 Songs", "9 Songs", "\u00c4rger",
                             "apple", "\u00c9clair", "eclair", "\u00df", "ss", "\u00c5ngstr\u00f6m", "\u00d6l",
                             "\u00f6l", "b", "B", "Alpha", "  spaced", "Beta"};
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end. The loop uses EXPECT because a failed ASSERT would return before that.
    const QLocale before;
    for (const char* name : {"C", "en_US", "de_DE", "sv_SE"}) {
        SCOPED_TRACE(name);
        // Has to come before the sorting: a default-constructed QCollator takes its locale from
        // the default set here.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QList<Playlist> playlists;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            // The id is the position before sorting, so comparing ids also shows the order of
            // equal titles, which the titles alone would hide.
            playlists.append(Playlist{QString::number(i), titles[i], {}, 0, {}});
        }
        QList<Playlist> expected = playlists;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(expected.begin(), expected.end(), [&](const Playlist& a, const Playlist& b) {
            return collator.compare(a.title, b.title) < 0;
        });
        LP::sortByTitle(playlists);
        EXPECT_EQ(idsOf(playlists), idsOf(expected));
    }
    QLocale::setDefault(before);
}

} // namespace
} // namespace larkspin
