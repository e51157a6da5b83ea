/*
 * Drives the Subsonic library through a store whose requests go to a scripted loopback server, and
 * checks browsing, search and starring. Replies are set per endpoint first, then makeStore builds
 * the store, and the library's calls are awaited or left to finish in the background. The star
 * test relies on the list of published reasons from the fixture: it is cleared before a step and
 * then watched to learn when the background work is over. Several replies read local variables by
 * reference, so a test can change the server's state midway.
 */
#include "tests/sources/subsonic/SubsonicScriptedServer.h"

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;
using test::okReply;
using test::songsJson;
using Level = SubsonicLibrary::BrowseLevel;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SubsonicBrowserTest : public test::SubsonicScriptedServer {};

TEST_F(SubsonicBrowserTest, LevelsCacheTheArtistsDropEmptyIdsAndKeepOnlyTheLatestAnswer)
{
    // Three artists come in: a normal one, one with an empty id, and one without a name. Only the
    // empty id is dropped, so two remain and ar2 is kept nameless.
    server.on("/rest/getArtists.view",
              okReply({{"artists", QJsonObject{{"index", QJsonArray{QJsonObject{
                                                            {"name", "A"},
                                                            {"artist", QJsonArray{QJsonObject{{"id", "ar1"}, {"name", "Abba"}},
                                                                                  QJsonObject{{"id", ""}, {"name", "Ghost"}},
                                                                                  QJsonObject{{"id", "ar2"}}}}}}}}}}));
    server.on("/rest/getArtist.view", [](const LoopbackHttpServer::Request& request) {
        // The reply is built from the requested id, so the album id ar2-al later proves whose
        // answer was kept.
        const QString id = QUrlQuery(request.url).queryItemValue("id");
        LoopbackHttpServer::Reply reply = okReply(
            {{"artist", QJsonObject{{"id", id},
                                    {"album", QJsonArray{QJsonObject{{"id", id + "-al"}, {"name", "N"}},
                                                         QJsonObject{{"id", ""}, {"name", "skip"}}}}}}});
        // The delay makes the answers arrive in the opposite order to the requests: ar1 is asked
        // first and answers about 400 ms after it is asked, ar2 answers straight away.
        reply.delayMs = id == "ar1" ? 400 : 0;
        return reply;
    });
    server.on("/rest/getAlbum.view", [](const LoopbackHttpServer::Request& request) {
        const QString id = QUrlQuery(request.url).queryItemValue("id");
        QJsonObject album{{"id", id}, {"song", songsJson({id + "-1", id + "-2"})}};
        // Three album shapes come out of one handler: with name and title, with title only, and
        // with neither.
        if (id == "named") {
            album.insert("name", "By name");
            album.insert("title", "By title");
        } else if (id == "titled") {
            album.insert("title", "By title");
        }
        return okReply({{"album", album}});
    });
    SubsonicStore& s = makeStore();

    QCoro::waitFor(s.library().openArtists());
    ASSERT_EQ(s.library().browseArtists().size(), 2);
    EXPECT_EQ(s.library().browseArtists()[0].id, "ar1");
    EXPECT_EQ(s.library().browseArtists()[1].id, "ar2");
    QCoro::waitFor(s.library().openArtists());
    EXPECT_EQ(server.requestsTo("/rest/getArtists.view").size(), 1); // cached for the run

    // The slower answer of the earlier artist is dropped.
    auto first = s.library().openArtist("ar1", "Abba");
    // The first call is already under way and unawaited here. Waiting for ar2 and only then for
    // ar1 lets the late answer arrive before the checks, so an overwrite would be seen.
    QCoro::waitFor(s.library().openArtist("ar2", "Other"));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(s.library().browseLevel(), (Level{Level::Kind::albums, "ar2", "Other"}));
    ASSERT_EQ(s.library().browseAlbums().size(), 1);
    EXPECT_EQ(s.library().browseAlbums()[0].id, "ar2-al");
    // The dropped answer must not leave the loading mark behind either.
    EXPECT_FALSE(s.library().browseLoading());

    struct AlbumCase {
        QString id;
        QString passedTitle;
        QString expectedTitle;
    };
    for (const AlbumCase& c : {AlbumCase{"named", "Passed", "By name"}, AlbumCase{"titled", "Passed", "By title"},
                               AlbumCase{"bare", "Passed", "Passed"}}) {
        // The title is taken from the album's name, then from its title, and last from the one
        // passed in, so "bare" ends up as "Passed".
        QCoro::waitFor(s.library().openAlbum(c.id, c.passedTitle));
        ASSERT_TRUE(s.library().selectedPlaylist());
        // The prefix keeps the opened album's id apart from the server's own album id.
        EXPECT_EQ(s.library().selectedPlaylist()->id, "subsonic-album-" + c.id);
        EXPECT_EQ(s.library().selectedPlaylist()->title, c.expectedTitle);
        EXPECT_EQ(s.library().selectedPlaylist()->items.size(), 2);
    }
    EXPECT_TRUE(s.library().playlists().isEmpty()); // albums are shown, not listed
    // Songs of an opened album do enter the metadata, unlike the search results in the next test.
    EXPECT_TRUE(s.library().songMetadataByID().contains("bare-1"));

    // Opening three albums has added no levels: one step back from the albums of ar2 lands on the
    // artists and empties the album list.
    s.library().browseBack();
    EXPECT_EQ(s.library().browseLevel(), (Level{Level::Kind::artists, {}, {}}));
    EXPECT_TRUE(s.library().browseAlbums().isEmpty());
    s.library().browseBack();
    EXPECT_EQ(s.library().browseLevel(), Level{});
    // At the top a further step back changes nothing, and the artists loaded earlier are still
    // held.
    s.library().browseBack();
    EXPECT_EQ(s.library().browseLevel(), Level{});
    EXPECT_EQ(s.library().browseArtists().size(), 2);
}

TEST_F(SubsonicBrowserTest, SearchTrimsNeedsTwoCharactersAndClampsTheLimit)
{
    QList<QUrlQuery> asked;
    searchReply = [&](const LoopbackHttpServer::Request& request) {
        // Recording each query lets the cases check both what was sent and that nothing was sent.
        asked.append(QUrlQuery(request.url));
        // The id " a1 " has spaces around it on purpose: the found track must carry "a1".
        return okReply({{"searchResult3", QJsonObject{{"song", songsJson({" a1 ", "a2"})}}}});
    };
    SubsonicStore& s = makeStore();
    struct Case {
        QString query;
        int limit;
        std::optional<QString> sentQuery; // none: no request
        QString sentCount;
    };
    // Length is judged after trimming, so "  x  " counts as one character and sends nothing. The
    // limit is held between 1 and 200: 0 is sent as 1, 500 as 200, and 100 is unchanged.
    const QList<Case> cases{
        {"x", 100, std::nullopt, {}},
        {"  x  ", 100, std::nullopt, {}},
        {"", 100, std::nullopt, {}},
        {" ab ", 0, "ab", "1"},
        {"abc", 500, "abc", "200"},
        {"abc", 100, "abc", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // Earlier cases have left their requests in the list, so a case is judged by the growth
        // and not by the size.
        const qsizetype before = asked.size();
        const QList<Track> found = QCoro::waitFor(s.library().searchLibrary(c.query, c.limit));
        if (!c.sentQuery) {
            EXPECT_EQ(asked.size(), before);
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.last().queryItemValue("query"), *c.sentQuery);
        EXPECT_EQ(asked.last().queryItemValue("songCount"), c.sentCount);
        EXPECT_EQ(asked.last().queryItemValue("songOffset"), "0");
        EXPECT_EQ(ids(found), QStringList({"a1", "a2"}));
    }
    EXPECT_TRUE(s.library().songMetadataByID().isEmpty()); // search results are not ingested

    // A server error comes back as an empty list, so a caller cannot tell it from a search without
    // hits.
    searchReply = [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Reply{500, "Oops", {}, {}}; };
    EXPECT_TRUE(QCoro::waitFor(s.library().searchLibrary("abc", 10)).isEmpty());
}

TEST_F(SubsonicBrowserTest, StarOverridesAnswerAtOnceAndReconcileWithTheServer)
{
    // Stands for the server's own truth. The star and unstar replies change it, and the test also
    // edits it directly to play a change made by another client.
    QSet<QString> serverStarred{"old"};
    bool starFails = false;
    auto starredReply = [&](const LoopbackHttpServer::Request&) {
        QStringList list(serverStarred.cbegin(), serverStarred.cend());
        // A QSet has no fixed order, so the ids are sorted to keep the reply the same from run to
        // run.
        list.sort();
        return okReply({{"starred2", QJsonObject{{"song", songsJson(list)}}}});
    };
    auto change = [&](bool star) {
        // star is captured by value because the outer lambda's parameter is gone once it returns;
        // the rest are locals of the test and can be held by reference.
        return [&, star](const LoopbackHttpServer::Request& request) {
            // The refusal comes before the set is touched, so a refused change leaves the server's
            // state as it was.
            if (starFails) {
                return test::apiFailure(50, "Not allowed");
            }
            const QString id = QUrlQuery(request.url).queryItemValue("id");
            // insert returns an iterator and remove a bool; the casts to void give both branches
            // one type, which the conditional operator needs.
            star ? void(serverStarred.insert(id)) : void(serverStarred.remove(id));
            return okReply();
        };
    };
    server.on("/rest/getStarred2.view", starredReply);
    server.on("/rest/star.view", change(true));
    server.on("/rest/unstar.view", change(false));
    SubsonicStore& s = makeStore();
    QCoro::waitFor(s.library().loadPlaylists());
    ASSERT_EQ(ids(s.library().playlists()), QStringList({"subsonic-favorites"}));

    // Unstar the only starred song: shown at once, then the entry goes.
    s.library().setStarred(Track{"subsonic:old", "Old", "A", {}, {}, "old", "subsonic:old"}, false);
    // No event loop has run since the call, so this answer comes from the local override and not
    // from the server.
    EXPECT_FALSE(s.library().isStarred("old"));
    EXPECT_EQ(reasons.first(), "favourite-optimistic");
    // The refresh runs in the background, so the favourites entry can be checked only after this
    // reason has appeared.
    ASSERT_TRUE(waitUntil([&] { return reasons.contains("favourites-refreshed"); }));
    EXPECT_TRUE(s.library().playlists().isEmpty());
    // The track was given as "subsonic:old", but the server must be asked about the bare id.
    EXPECT_EQ(QUrlQuery(server.requestsTo("/rest/unstar.view").last().url).queryItemValue("id"), "old");

    // The confirmed unstar no longer overrides: a star made elsewhere shows.
    serverStarred.insert("old");
    // If the override outlived its confirmation, the star would stay hidden here and the next
    // check would fail.
    QCoro::waitFor(s.library().refreshStarredSongs());
    EXPECT_TRUE(s.library().isStarred("old"));
    serverStarred.remove("old");
    QCoro::waitFor(s.library().refreshStarredSongs());
    EXPECT_FALSE(s.library().isStarred("old"));

    // Star it again: the favourites entry comes back at the front, titled anew.
    reasons.clear();
    s.library().setStarred(Track{"old", "Old", "A", {}, {}, "old", "subsonic:old"}, true);
    // A "navidrome:" prefix leads to the same song as the bare id and the "subsonic:" form.
    EXPECT_TRUE(s.library().isStarred("navidrome:old"));
    ASSERT_TRUE(waitUntil([&] { return reasons.contains("favourites-refreshed"); }));
    ASSERT_EQ(ids(s.library().playlists()), QStringList({"subsonic-favorites"}));
    EXPECT_EQ(s.library().playlists().first().title, "Favourites");

    // A refused unstar shows the server's state again.
    struct Probe {
        QString id;
        bool starred;
    };
    starFails = true;
    reasons.clear();
    s.library().setStarred(Track{"old", "Old", "A", {}, {}, "old", "subsonic:old"}, false);
    // The refusal is not known yet, so the override still shows the song as unstarred.
    EXPECT_FALSE(s.library().isStarred("old"));
    ASSERT_TRUE(waitUntil([&] { return reasons.contains("favourite-failed"); }));
    // After the refusal "old" counts as starred again. Spaces and the prefix are stripped before
    // the lookup, so " subsonic:old " matches too, while a blank id and an unknown one are not
    // starred.
    for (const Probe& p : {Probe{"old", true}, Probe{" subsonic:old ", true}, Probe{"   ", false},
                           Probe{"new", false}}) {
        EXPECT_EQ(s.library().isStarred(p.id), p.starred) << p.id.toStdString();
    }

    // No usable id: nothing happens, nothing is published.
    reasons.clear();
    s.library().setStarred(Track{"  ", {}, {}, {}, {}, {}, {}}, true);
    EXPECT_TRUE(reasons.isEmpty());
}

} // namespace
} // namespace larkspin
