/*
 * Runs the library page against a live supysonic server, so browsing, album opening and search
 * pass through the real Subsonic store. SetUp() starts the server; each test then calls
 * openSubsonic(), which signs in, loads the playlists and makes the page over the connected store.
 * Two kinds of time are in play: server answers take real time and are polled with waitFor(),
 * while the page's typing delay runs on the manual clock and is moved with advance(). Sound is
 * left to a fake player, whose store still keeps the real queue and current track.
 */
#include "sources/subsonic/SubsonicStore.h"
#include "tests/support/SupysonicFixture.h"
#include "tests/ui/librarypage/LibraryPageFixture.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The library page over a real Subsonic store signed in to supysonic.
class LibrarySubsonicIntegrationTest : public LibraryPageFixture {
protected:
    // supysonic behind its token-checking proxy.
    SupysonicServer server;
    // Owned here; the page gets a bare pointer through subsonicForPage.
    std::unique_ptr<SubsonicStore> subsonicStore;

    // A skip or fatal failure inside start() leaves only start(), so it is checked for here, and
    // steps added later belong below the check. gtest then leaves out the test body but still runs
    // TearDown(), which must cope with a page and store that were never made.
    void SetUp() override
    {
        server.start();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {
            return;
        }
    }

    // Users go before what they use: the page reads the store, the store works with the fixture's
    // clock and talks to the server, so the server stops last.
    void TearDown() override
    {
        page.reset();
        subsonicStore.reset();
        LibraryPageFixture::TearDown();
        server.stop();
    }

    // The order matters: build() sets up the fixture's own stores, signIn() comes before the
    // session is handed to the store, and the connection is validated before playlists are loaded
    // over it. makePage() then replaces a page that was built without a Subsonic store.
    void openSubsonic()
    {
        build(PlaybackSource::subsonic);
        server.signIn();
        SubsonicStore::PlaybackDependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        subsonicStore = std::make_unique<SubsonicStore>(manual, server.serverSession(), std::move(deps));
        // Blocks until the task is done while events keep running, so the page starts out with the
        // connection checked and the playlists asked for.
        QCoro::waitFor(subsonicStore->connection().validateStoredConnection());
        QCoro::waitFor(subsonicStore->library().loadPlaylists());
        subsonicForPage = subsonicStore.get();
        makePage();
        showPage();
    }

    // The server is a real peer: its answers take real time.
    bool waitFor(const std::function<bool()>& ready)
    {
        // Each poll settles first, because an answer that has arrived shows in the page only after
        // its queued refresh has run. Callers assert the result, as a timeout comes back as false.
        return waitUntil(
            [&] {
                settle();
                return ready();
            },
            20'000);
    }

    QStringList titles(KeyedListModel* list) const { return column(list, "title"); }
};

// Goes down from the library to Artists, to Tester, to the album Tones, and then back up, one
// level for each back(). The album opens as a playlist, so the content name changes there and
// returns to the browser on the way up.
TEST_F(LibrarySubsonicIntegrationTest, BrowsesArtistsAlbumsAndBackToTheLibrary)
{
    openSubsonic();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));
    // Subsonic's own playlists and the Artists entry show without a Google sign-in.
    EXPECT_TRUE(column(page->libraryRows(), "kind").contains(QStringLiteral("artists")));

    page->openArtists();
    // The row count and the loading flag are checked together, so the test does not go on with a
    // list that is still being filled.
    ASSERT_TRUE(waitFor([&] { return page->browseRows()->count() == 1 && !page->browseLoading(); }))
        << subsonicStore->library().browseArtists().size() << " artists, loading " << subsonicStore->library().browseLoading() << " "
        << page->contentName().toStdString() << " " << int(subsonicStore->library().browseLevel().kind);
    EXPECT_EQ(page->contentName(), QStringLiteral("subsonicBrowse"));
    EXPECT_EQ(page->title(), QStringLiteral("Artists"));
    EXPECT_EQ(titles(page->browseRows()), QStringList{QStringLiteral("Tester")});

    page->browseRowClicked(page->browseRows()->value(0, QStringLiteral("key")).toString());
    settle();
    EXPECT_EQ(page->title(), QStringLiteral("Tester"));
    // The title has changed already, but the rows follow the server's answer. The artist list also
    // had one row, so a count could not tell old from new; the wait is for the album's name.
    ASSERT_TRUE(waitFor([&] { return !page->browseLoading() && titles(page->browseRows()) == QStringList{QStringLiteral("Tones")}; }))
        << subsonicStore->library().browseAlbums().size() << " albums " << titles(page->browseRows()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles(page->browseRows()), QStringList{QStringLiteral("Tones")});

    page->browseRowClicked(page->browseRows()->value(0, QStringLiteral("key")).toString());
    ASSERT_TRUE(waitFor([&] { return page->contentName() == QLatin1String("openPlaylist") && page->trackRows()->count() == 3; }));
    EXPECT_EQ(page->title(), QStringLiteral("Tones"));
    EXPECT_EQ(titles(page->trackRows()),
              (QStringList{QStringLiteral("Song 1"), QStringLiteral("Song 2"), QStringLiteral("Song 3")}));

    // A row plays its song from the album, on the Subsonic store.
    page->trackClicked(page->trackRows()->value(1, QStringLiteral("key")).toString());
    // Needs no wait: the click sets the current track before it returns. Row 1 is the second song,
    // hence Song 2.
    ASSERT_TRUE(subsonicStore->player().currentTrackForUI().has_value());
    EXPECT_EQ(subsonicStore->player().currentTrackForUI()->title, QStringLiteral("Song 2"));
    // The rest of the playlist ID comes from the server, so only the start of the line is
    // compared.
    EXPECT_TRUE(pageLog.last().startsWith(QStringLiteral("queue track-set source=subsonic playlist=subsonic-album-")));

    page->back();
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("subsonicBrowse"));
    EXPECT_EQ(page->title(), QStringLiteral("Tester"));
    page->back();
    settle();
    EXPECT_EQ(page->title(), QStringLiteral("Artists"));
    page->back();
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));
}

// No song is starred on the server, so the list itself is empty and the rows that appear after
// typing can only be server matches.
TEST_F(LibrarySubsonicIntegrationTest, ServerMatchesJoinTheFilterAndPlayAsASearchQueue)
{
    openSubsonic();
    page->openPlaylist(QStringLiteral("subsonic-favorites"));
    settle();
    EXPECT_EQ(page->contentName(), QStringLiteral("openPlaylist"));
    EXPECT_EQ(page->emptyText(), QStringLiteral("No starred songs on your server yet"));

    // Two keystrokes within 0.3 s: one server search, for the longer text.
    page->setSearchText(QStringLiteral("So"));
    // "So" is typed at 0 ms and "Song" at 100 ms, which starts the 300 ms delay again. The next
    // advance reaches 400 ms, just when the longer text is due; without the restart "So" would
    // have gone out at 300 ms.
    advance(100ms);
    page->setSearchText(QStringLiteral("Song"));
    advance(300ms);
    ASSERT_TRUE(waitFor([&] { return page->trackRows()->count() == 3; }));
    // "query=So" is also the beginning of "query=Song", so a request for either text is counted.
    // One hit, and that one for "Song", proves the shorter text was never sent.
    const QList<QByteArray> searches = [&] {
        QList<QByteArray> out;
        for (const QByteArray& t : server.targets()) {
            if (t.contains("search3") && t.contains("query=So")) {
                out.append(t);
            }
        }
        return out;
    }();
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(searches[0].contains("query=Song"));

    // A match past the list's items plays the matches from the one picked.
    page->trackClicked(page->trackRows()->value(2, QStringLiteral("key")).toString());
    ASSERT_TRUE(subsonicStore->player().currentTrackForUI().has_value());
    // The three matches form the queue, and the third row was clicked, so the index is 2. The
    // queue is titled for the search, not for the list it was typed in.
    EXPECT_EQ(subsonicStore->player().queue().size(), 3);
    EXPECT_EQ(subsonicStore->player().queueIndex(), 2);
    EXPECT_EQ(subsonicStore->player().transientQueueTitle(), QStringLiteral("Search"));

    // The matches belong to the list they were searched for.
    page->back();
    settle();
    page->openPlaylist(QStringLiteral("subsonic-library"));
    settle();
    EXPECT_EQ(page->searchText(), QString());
    EXPECT_TRUE(page->serverMatches().isEmpty());
}

} // namespace
} // namespace larkspin::test
