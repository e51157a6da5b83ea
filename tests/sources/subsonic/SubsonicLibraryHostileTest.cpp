/*
 * Checks how the Subsonic store, client and lyrics provider cope with answers that are endless,
 * repeated, malformed or oversized. Each test scripts a loopback server through the fixture,
 * builds a store or client against it, runs a load, search or lyrics fetch to its end and compares
 * what was kept with what was sent. Library pages come from the fixture's library list or, where a
 * test sets it, from its libraryPage function. The cases of a table share one server, so request
 * counts are taken as differences, and the store is dropped between cases that load again.
 */
#include "tests/sources/subsonic/SubsonicScriptedServer.h"

#include "lyrics/LyricsProviding.h"
#include "sources/subsonic/SubsonicLyricsProvider.h"

#include <QJsonArray>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;
using test::okReply;
using test::songsJson;
using State = SubsonicConnection::ConnectionState;

LoopbackHttpServer::Reply pageOf(const QJsonArray& songs)
{
    return okReply({{"searchResult3", QJsonObject{{"song", songs}}}});
}

// Sizes an answer by its titles: the letter x takes one byte in UTF-8, so 9 songs of 1,000,000
// letters make an answer of more than 9 MB.
QJsonArray hugeTitledSongs(int count, qsizetype titleBytes)
{
    QJsonArray songs;
    for (int i = 0; i < count; ++i) {
        songs.append(QJsonObject{{"id", QStringLiteral("big%1").arg(i)}, {"title", QString(titleBytes, u'x')}});
    }
    return songs;
}

// Library answers a real server would never give: the store must stay whole,
// bounded and honest about failures.
class SubsonicLibraryHostileTest : public test::SubsonicScriptedServer {
protected:
    // Counts the search3 requests with an empty query, which is how the library walk asks; a text
    // search carries its words in query and adds nothing here.
    qsizetype walkRequests() const
    {
        qsizetype count = 0;
        for (const auto& request : server.requestsTo("/rest/search3.view")) {
            count += QUrlQuery(request.url).queryItemValue("query").isEmpty() ? 1 : 0;
        }
        return count;
    }
};

TEST_F(SubsonicLibraryHostileTest, EndlessOrRepeatingPagesStopAtTheWalksBounds)
{
    // Every server answers a full page to every offset, forever.
    struct Case {
        const char* name;
        std::function<QStringList(int offset, int count)> page;
        int fullLoadSongs, fullLoadRequests;       // loadPlaylists: at most 800
        int refreshSongs, refreshRequests;         // library refresh: at most 1,200
    };
    // With pages of 250, new songs take four requests to reach 800 (3.2 pages) and five to reach
    // 1,200 (4.8). A page that adds nothing new ends the walk, hence two requests for the
    // repeating servers. In the overlapping case the first page adds 250 songs and each later one
    // a single song, as the page's first id is offset / count: 1 + 550 = 551 requests for 800
    // songs, 1 + 950 = 951 for 1,200.
    const QList<Case> cases{
        {"always new songs", [](int offset, int count) { return test::numberedIDs("s", offset, count); }, 800, 4,
         1200, 5},
        {"the same page, offset ignored", [](int, int count) { return test::numberedIDs("s", 0, count); }, 250, 2,
         250, 2},
        {"one song repeated to fill the page", [](int, int count) { return QStringList(count, QStringLiteral("one")); },
         1, 2, 1, 2},
        {"pages overlapping all but one song",
         [](int offset, int count) { return test::numberedIDs("s", offset / count, count); }, 800, 551, 1200, 951},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c refers to an element of cases, so the capture stays valid as long as that list does,
        // not just for this pass.
        libraryPage = [&c](int offset, int count) { return pageOf(songsJson(c.page(offset, count))); };
        SubsonicStore& s = makeStore();
        qsizetype before = walkRequests();
        QCoro::waitFor(s.library().loadPlaylists());
        ASSERT_EQ(s.library().playlists().size(), 1);
        EXPECT_EQ(s.library().playlists().first().items.size(), c.fullLoadSongs);
        EXPECT_EQ(walkRequests() - before, c.fullLoadRequests);

        before = walkRequests();
        // Selecting the library starts its refresh without waiting for it. The wait below depends
        // on isLoading being raised before select() returns; otherwise the songs of the full load
        // would be checked instead.
        s.library().select(s.library().playlists().first());
        // Bounded by the walk's own limits; the time limit only guards against a
        // hang, with room for sanitiser builds.
        ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading(); }, 120'000));
        EXPECT_EQ(s.library().selectedPlaylist()->items.size(), c.refreshSongs);
        EXPECT_EQ(walkRequests() - before, c.refreshRequests);
        // Truncated means that the cap was reached, so it must be false for the repeating servers,
        // whose walks end at 250 songs or at one.
        EXPECT_EQ(s.library().libraryTruncated(), c.refreshSongs >= 1200);
        EXPECT_EQ(s.connection().connectionState(), State::connected());
        store.reset();
    }

    // The client's own walk never goes past 2,000 songs, whatever it is asked.
    libraryPage = [](int offset, int count) { return pageOf(songsJson(test::numberedIDs("s", offset, count))); };
    SubsonicClient client(session, clock);
    const qsizetype before = walkRequests();
    const auto songs = QCoro::waitFor(client.fetchLibrarySongs(1'000'000));
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->size(), 2000);
    // 2,000 songs in pages of 250 are 8 requests.
    EXPECT_EQ(walkRequests() - before, 8);
}

TEST_F(SubsonicLibraryHostileTest, SongsWithBlankIDsNeverBecomeLibraryTracks)
{
    // In the walk of a full load and of a refresh, and in a later page.
    QStringList withBlanks = test::numberedIDs("s", 0, 1200);
    // The three blanks all fall into the first page. A walk that counted entries received instead
    // of songs kept would end the full load at 797 songs, not 800.
    withBlanks.insert(1, " ");
    withBlanks.insert(3, "\t \n");
    withBlanks.insert(5, "");
    library = withBlanks;
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    ASSERT_EQ(s.library().playlists().size(), 1);
    EXPECT_EQ(ids(s.library().playlists().first().items), test::numberedIDs("s", 0, 800));

    s.library().select(s.library().playlists().first());
    ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().libraryHasMore(); }));
    EXPECT_EQ(ids(s.library().selectedPlaylist()->items), test::numberedIDs("s", 0, 1200));

    libraryPage = [](int, int) { return pageOf(songsJson({" ", "n1", "", "\t", "n2"})); };
    QCoro::waitFor(s.library().loadMoreLibrary());
    const QStringList items = ids(s.library().playlists().first().items);
    EXPECT_EQ(items.size(), 1202);
    EXPECT_EQ(items.mid(1200), QStringList({"n1", "n2"}));
    // The offset moves by the five entries received, not by the two kept: 1200 + 5 = 1205.
    // Counting only the kept songs would make the next request overlap this page.
    EXPECT_EQ(s.library().libraryOffset(), 1205); // the page as received
    // Metadata is kept apart from the tracks, so a blank key could slip in here even when the item
    // list is right.
    for (auto it = s.library().songMetadataByID().cbegin(); it != s.library().songMetadataByID().cend(); ++it) {
        EXPECT_FALSE(it.key().trimmed().isEmpty());
    }
}

TEST_F(SubsonicLibraryHostileTest, MissingFieldsAndHugeTitlesAreMappedOrRefusedClearly)
{
    const QString huge(1'000'000, u'x');
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply answer;
        // Search answer: none when the search failed (an empty list and a log line).
        std::optional<QStringList> titles;
    };
    // A missing id and a blank one differ: a song without an id fails the whole page, even the
    // good song before it, while the blank ids of the test above are only left out. Wrong types
    // are refused and not converted, so the number 7 does not become a title.
    const QList<Case> cases{
        {"only ids: untitled, no artist, no cover", pageOf({QJsonObject{{"id", "a"}}, QJsonObject{{"id", " b "}}}),
         QStringList{"Untitled", "Untitled"}},
        {"empty title and blank cover", pageOf({QJsonObject{{"id", "a"}, {"title", ""}, {"coverArt", "  "}}}),
         QStringList{"Untitled"}},
        {"nulls read as absent", pageOf({QJsonObject{{"id", "a"}, {"title", QJsonValue()}, {"artist", QJsonValue()}}}),
         QStringList{"Untitled"}},
        {"no result container", okReply(), QStringList{}},
        {"no song list", okReply({{"searchResult3", QJsonObject{}}}), QStringList{}},
        {"a 1 MB title", pageOf({QJsonObject{{"id", "a"}, {"title", huge}}}), QStringList{huge}},
        {"a song without an id fails the page", pageOf({QJsonObject{{"id", "a"}}, QJsonObject{{"title", "t"}}}),
         std::nullopt},
        {"a title that is a number", pageOf({QJsonObject{{"id", "a"}, {"title", 7}}}), std::nullopt},
        {"nine 1 MB titles: over the answer cap", pageOf(hugeTitledSongs(9, 1'000'000)), std::nullopt},
    };
    SubsonicStore& s = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        searchReply = [&c](const LoopbackHttpServer::Request&) { return c.answer; };
        const QList<Track> found = QCoro::waitFor(s.library().searchLibrary("query", 100));
        // A failed search and one without hits look the same to the caller, so both must give an
        // empty list.
        EXPECT_EQ(found.isEmpty(), !c.titles || c.titles->isEmpty());
        if (c.titles) {
            QStringList titles;
            for (const Track& t : found) {
                titles.append(t.title);
                EXPECT_FALSE(t.id.isEmpty());
                EXPECT_EQ(t.id, t.id.trimmed());
                EXPECT_EQ(t.artist, "");
                EXPECT_EQ(t.artworkURL, "");
                EXPECT_EQ(t.sourceURL, "subsonic:" + t.id);
            }
            EXPECT_EQ(titles, *c.titles);
        }
        EXPECT_EQ(s.connection().connectionState().kind, State::Kind::error); // the failed start-up ping, untouched by search
    }
}

TEST_F(SubsonicLibraryHostileTest, BrokenPagesAndPlaylistsFailClearlyAndKeepWhatWasLoaded)
{
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply answer;
        QString playlistError; // what a broken playlist answer shows ("" for none)
    };
    // Each answer is used twice, as a library page and as a playlist. The two playlist-shaped ones
    // have no searchResult3, so as a library page they hold no songs, while the oversized one is
    // refused outright; either way paging must end.
    const QList<Case> cases{
        {"an entry without an id", okReply({{"playlist", QJsonObject{{"id", "p1"}, {"name", "P"},
                                                                     {"entry", QJsonArray{QJsonObject{{"title", "t"}}}}}}}),
         "Unexpected server response."},
        {"over the answer cap", pageOf(hugeTitledSongs(9, 1'000'000)), "The server sent an unexpectedly large response and it was rejected."},
        {"a list where the record belongs", okReply({{"playlist", QJsonArray{}}}),
         "Unexpected server response."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library = test::numberedIDs("s", 0, 1200);
        server.on("/rest/getPlaylists.view",
                  okReply({{"playlists", QJsonObject{{"playlist", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "P"}}}}}}}));
        // Removes the broken page left by the pass before, so that the library list is served
        // again.
        libraryPage = nullptr;
        SubsonicStore& s = makeStore();
        QCoro::waitFor(s.library().loadPlaylists());
        ASSERT_EQ(ids(s.library().playlists()), QStringList({"subsonic-library", "p1"}));
        s.library().select(s.library().playlists().first());
        // 1,200 songs reach the refresh cap exactly, which is what makes libraryHasMore true and
        // lets loadMoreLibrary ask for a page.
        ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.library().libraryHasMore(); }));

        // The next library page is broken: paging ends, the songs stay.
        libraryPage = [&c](int, int) { return c.answer; };
        QCoro::waitFor(s.library().loadMoreLibrary());
        EXPECT_FALSE(s.library().libraryHasMore());
        EXPECT_FALSE(s.library().libraryLoadingMore());
        EXPECT_EQ(s.library().playlists().first().items.size(), 1200);
        EXPECT_EQ(s.library().libraryOffset(), 1200);

        // The server playlist is broken: a clear message, nothing lost.
        server.on("/rest/getPlaylist.view", c.answer);
        s.library().select(s.library().playlists()[1]);
        ASSERT_TRUE(waitUntil([&] { return !s.connection().isLoading() && s.connection().connectionState().kind == State::Kind::error; }));
        EXPECT_EQ(s.connection().connectionState().message, c.playlistError);
        EXPECT_EQ(ids(s.library().playlists()), QStringList({"subsonic-library", "p1"}));
        EXPECT_TRUE(s.library().playlists()[1].items.isEmpty());
        store.reset();
    }
}

TEST_F(SubsonicLibraryHostileTest, LyricsWithBrokenTimingFallBackToPlainLines)
{
    const auto structuredWith = [](const QJsonArray& lines, const QJsonValue& offset = QJsonValue()) {
        QJsonObject entry{{"synced", true}, {"line", lines}};
        if (!offset.isNull()) {
            entry.insert("offset", offset);
        }
        return okReply({{"lyricsList", QJsonObject{{"structuredLyrics", QJsonArray{entry}}}}});
    };
    const auto at = [](const QJsonValue& start, const QString& value) {
        return QJsonObject{{"start", start}, {"value", value}};
    };
    server.on("/rest/getLyrics.view",
              okReply({{"lyrics", QJsonObject{{"title", "T"}, {"value", "plain one\nplain two"}}}}));
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply structured;
        bool synced;
        QString firstText;
        double firstTime;
    };
    // Starts and offsets are in milliseconds and the offset is subtracted: in the last case line a
    // is at (1000 + 9,007,199,254,740,992) / 1000 seconds. A start of -5000 would be -5 seconds
    // and is raised to 0. One line without a start costs the whole song its timing, not just that
    // line.
    const QList<Case> cases{
        // Unreadable timing drops the structured answer: the plain call answers.
        {"start is text", structuredWith({at("1000", "a"), at(2000, "b")}), false, "plain one", 0},
        {"start has a fraction", structuredWith({at(1000.5, "a"), at(2000, "b")}), false, "plain one", 0},
        {"start past any integer", structuredWith({at(1e300, "a"), at(2000, "b")}), false, "plain one", 0},
        {"offset is text", structuredWith({at(1000, "a"), at(2000, "b")}, "500"), false, "plain one", 0},
        // Readable but unusable timing: the structured lines, untimed.
        {"times running backwards", structuredWith({at(9000, "a"), at(1000, "b")}), false, "a", 0},
        {"one line without a start", structuredWith({at(1000, "a"), QJsonObject{{"value", "b"}}}), false, "a", 0},
        // Extremes that still sort stay synced, never before zero.
        {"negative start", structuredWith({at(-5000, "a"), at(1000, "b")}), true, "a", 0},
        {"largest starts and offsets", structuredWith({at(1000, "a"), at(qint64(9'007'199'254'740'992), "b")},
                                                      qint64(-9'007'199'254'740'992)),
         true, "a", 9'007'199'254'740.992 + 1},
    };
    auto client = std::make_shared<SubsonicClient>(session, clock);
    SubsonicLyricsProvider provider(client);
    LyricsTrackContext context;
    context.source = LyricsSource::subsonic;
    context.title = QStringLiteral("Song");
    context.videoID = QStringLiteral("s1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/rest/getLyricsBySongId.view", c.structured);
        const LyricsFetchResult got = QCoro::waitFor(provider.fetchLyrics(context, {}));
        ASSERT_TRUE(got) << got.error().code.toStdString();
        // got holds either an error or an optional result, so both levels are checked before the
        // double dereference.
        ASSERT_TRUE(got->has_value());
        const LyricsResult& result = **got;
        EXPECT_EQ(result.isSynced, c.synced);
        // The plain text and the structured answers both have two lines, so this holds whichever
        // call answered.
        ASSERT_EQ(result.lines.size(), 2);
        EXPECT_EQ(result.lines[0].text, c.firstText);
        EXPECT_DOUBLE_EQ(result.lines[0].timeSeconds, c.firstTime);
        for (const LyricLine& line : result.lines) {
            EXPECT_GE(line.timeSeconds, 0);
            // An untimed line carries 0, so a start that was read but not used, such as 9000, must
            // not show up as 9 seconds.
            if (!c.synced) {
                EXPECT_EQ(line.timeSeconds, 0);
            }
        }
    }
}

} // namespace
} // namespace larkspin
