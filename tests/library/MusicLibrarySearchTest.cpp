/*
 * Checks which of two routes answers a library search: the framework's catalogue or the script
 * search in the Music app. Each test builds a SearchWorld, sets the access, the running app and
 * the planned answers, runs one query to its end and then compares the route, the rows and the log
 * lines. An empty framework answer is final, whereas a failure or missing access leads to the
 * script. Access has to be set through setAccess, because the controller must search once before
 * it notices the change.
 */
#include "library/MusicLibrarySearch.h"

#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "tests/library/QueueFakes.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/MusicKitRig.h"

#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>

namespace larkspin {
namespace {

using AppleMusicSearchPolicy::LibraryRoute;
using AppleMusicSearchPolicy::LibrarySearch;

MusicSong song(const QString& id, const QString& title)
{
    MusicSong s;
    s.id = id;
    s.title = title;
    s.artistName = QStringLiteral("Artist");
    return s;
}

Track scriptRow(const QString& id)
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("From the app ") + id;
    return t;
}

// The search over the Apple Music controller of the fake framework, the
// workspace fake and a script search that records its queries.
struct SearchWorld {
    SearchWorld()
        : rig(clock, folder.path()),
          search({
              .appleMusic = *rig.controller,
              .workspace = workspace,
              .queue = queue,
              .scriptSearch =
                  [this](const QString& query) {
                      ++scriptSearches;
                      lastScriptQuery = query;
                      return scriptRows;
                  },
              .log =
                  [this](const QString& message, const QString& category) {
                      lines.append(category + u' ' + message);
                  },
          })
    {
    }
    ~SearchWorld()
    {
        // Work still queued could reach members that are being destroyed, so both the search's
        // queue and the song ID cache are waited for before the destructor's body ends.
        queue.waitForIdle();
        rig.controller->songIDCache().waitForIdle();
    }

    // The controller re-reads the framework's access on a catalogue search;
    // what that search logs is not this test's concern.
    void setAccess(MusicAccessStatus access)
    {
        rig.permissions.access = access;
        QCoro::waitFor(rig.controller->searchCatalog(QStringLiteral("refresh"), 1));
        // The refreshing search may leave a call of its own in the record. Dropping it lets a test
        // read an empty list as proof that its own query never reached the framework.
        rig.catalog.calls.clear();
    }

    // Blocks until the coroutine has finished while events keep being handled, so a test can read
    // the answer and the log lines right after it.
    LibrarySearch run(const QString& query) { return QCoro::waitFor(search.searchLibrary(query)); }

    QTemporaryDir folder;
    ManualClock clock;
    test::MusicKitRig rig;
    test::FakeWorkspace workspace;
    SerialQueue queue{QStringLiteral("Larkspin.test.musicLibrarySearch")};
    QList<Track> scriptRows;
    std::atomic<int> scriptSearches = 0;
    QString lastScriptQuery;
    QStringList lines;
    // Declared last because its constructor takes the controller, the workspace and the queue, and
    // its callbacks write to the counters and lines above; all of them have to exist before it and
    // outlive it.
    MusicLibrarySearch search;
};

TEST(MusicLibrarySearch, FrameworkRowsAnswerOnItsRouteWithoutAskingTheApp)
{
    SearchWorld w;
    w.rig.catalog.librarySongsByTerm[QStringLiteral("blue")] = {song(QStringLiteral("l1"), QStringLiteral("Blue")),
                                                               song(QStringLiteral("l2"), QStringLiteral("Blue Two"))};
    const LibrarySearch found = w.run(QStringLiteral("blue"));
    EXPECT_EQ(found.route, LibraryRoute::musicKit);
    // The workspace was never told that the app runs, yet the answer says so: on the framework
    // route this flag does not depend on the app.
    EXPECT_TRUE(found.musicRunning);
    // Framework rows carry the amlib: prefix in their IDs, while script rows keep the ID the
    // script gave them, such as s1.
    EXPECT_EQ(test::idsOf(found.rows), (QStringList{QStringLiteral("amlib:l1"), QStringLiteral("amlib:l2")}));
    ASSERT_EQ(w.rig.catalog.calls.size(), 1);
    EXPECT_EQ(w.rig.catalog.calls[0].limit, 25);
    EXPECT_EQ(w.scriptSearches, 0);
    EXPECT_EQ(w.lines, QStringList{QStringLiteral("music music library search route=musickit-library results=2 termLength=4")});
}

TEST(MusicLibrarySearch, AnEmptyFrameworkAnswerStaysOnTheFrameworkRoute)
{
    SearchWorld w;
    // This row is bait: if an empty framework answer were treated like a failure, it would appear
    // in the result.
    w.scriptRows = {scriptRow(QStringLiteral("s1"))};
    const LibrarySearch found = w.run(QStringLiteral("nothing"));
    EXPECT_EQ(found.route, LibraryRoute::musicKit);
    EXPECT_TRUE(found.musicRunning);
    EXPECT_TRUE(found.rows.isEmpty());
    EXPECT_EQ(w.scriptSearches, 0);
}

TEST(MusicLibrarySearch, FrameworkFailureFallsBackToTheScriptWithBothLines)
{
    SearchWorld w;
    w.workspace.setRunning(QStringLiteral("com.apple.Music"), 77);
    // Only the error's text reaches the log as the detail; the status 500 appears in neither line.
    w.rig.catalog.librarySongsError = MusicCatalogError::http(500, QStringLiteral("server said no"));
    w.scriptRows = {scriptRow(QStringLiteral("s1")), scriptRow(QStringLiteral("s2")), scriptRow(QStringLiteral("s3"))};
    const LibrarySearch found = w.run(QStringLiteral("blue"));
    EXPECT_EQ(found.route, LibraryRoute::appleScript);
    EXPECT_TRUE(found.musicRunning);
    EXPECT_EQ(found.rows.size(), 3);
    EXPECT_EQ(w.lastScriptQuery, QStringLiteral("blue"));
    // The order counts: the failure is logged before the script's result, and the second line
    // repeats the cause as its reason.
    EXPECT_EQ(w.lines, (QStringList{
                           QStringLiteral("music music library search route=musickit-library failed detail=server said no; "
                                          "falling back to applescript"),
                           QStringLiteral("music music library search route=applescript reason=musickit-failed "
                                          "musicRunning=true results=3 termLength=4"),
                       }));
}

TEST(MusicLibrarySearch, AccessNotReadyGoesStraightToTheScriptNamingTheAccess)
{
    struct Case {
        MusicAccessStatus access;
        const char* reason;
    };
    const Case cases[] = {
        {MusicAccessStatus::notDetermined, "not-authorised-needsPermission"},
        {MusicAccessStatus::denied, "not-authorised-denied"},
        {MusicAccessStatus::restricted, "not-authorised-restricted"},
        // No framework on this system reads as restricted.
        {MusicAccessStatus::unavailable, "not-authorised-restricted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A new world for each case, so that neither the access, the log lines nor the recorded
        // calls of one case leak into the next.
        SearchWorld w;
        w.setAccess(c.access);
        w.workspace.setRunning(QStringLiteral("com.apple.Music"), 77);
        w.scriptRows = {scriptRow(QStringLiteral("s1"))};
        const LibrarySearch found = w.run(QStringLiteral("blue"));
        EXPECT_EQ(found.route, LibraryRoute::appleScript);
        EXPECT_EQ(test::idsOf(found.rows), QStringList{QStringLiteral("s1")});
        // The framework is not even tried when access is not ready; setAccess emptied the record,
        // so a call found here would come from this query.
        EXPECT_TRUE(w.rig.catalog.calls.isEmpty());
        EXPECT_EQ(w.lines, QStringList{QStringLiteral("music music library search route=applescript reason=") +
                                       QLatin1String(c.reason) +
                                       QStringLiteral(" musicRunning=true results=1 termLength=4")});
    }
}

// The surfaces turn the answer into their note: a closed app and refused
// automation are told apart only by what the answer carries.
TEST(MusicLibrarySearch, TheScriptAnswerCarriesWhetherTheAppRanForTheSurfacesLine)
{
    // The world is never told about refused automation. That flag goes only to fallbackLine below,
    // as a surface would pass it, together with the route and running state the search returned.
    struct Case {
        const char* name;
        bool running;
        bool automationDenied;
        bool lineShown;
        const char* logged;
    };
    const Case cases[] = {
        {"closed", false, false, true, "musicRunning=false"},
        {"running, automation refused", true, true, true, "musicRunning=true"},
        {"running, nothing found", true, false, false, "musicRunning=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchWorld w;
        // Without access each case takes the script route, and as no script rows are set, each one
        // finds nothing.
        w.setAccess(MusicAccessStatus::denied);
        if (c.running) {
            w.workspace.setRunning(QStringLiteral("com.apple.Music"), 77);
        }
        const LibrarySearch found = w.run(QStringLiteral("blue"));
        EXPECT_EQ(found.musicRunning, c.running);
        // The script is asked whether or not the app runs.
        EXPECT_EQ(w.scriptSearches, 1);
        ASSERT_EQ(w.lines.size(), 1);
        EXPECT_TRUE(w.lines[0].contains(QLatin1String(c.logged))) << w.lines[0].toStdString();
        // With no rows in any case, a closed app is enough for a line and so is refused
        // automation, but a running app that simply found nothing gets none.
        EXPECT_EQ(AppleMusicSearchPolicy::fallbackLine(found.route, found.musicRunning, c.automationDenied).has_value(),
                  c.lineShown);
    }
}

TEST(MusicLibrarySearch, TermLengthCountsWhatAPersonSeesAsCharacters)
{
    // The lengths differ from QString::size(): the accented word has 5 UTF-16 units but counts 3,
    // and the last query has 10 units but counts 6, namely 1 for the joined emoji, 1 for the space
    // and 4 for the word.
    struct Case {
        QString query;
        int length;
    };
    const Case cases[] = {
        {QStringLiteral("\U0001F3B8"), 1},                       // one emoji, two UTF-16 units
        {QStringLiteral("e\u0301te\u0301"), 3},                  // combining accents
        {QStringLiteral("\U0001F469\u200D\U0001F3A4 live"), 6},  // a joined emoji and a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        SearchWorld w;
        w.setAccess(MusicAccessStatus::denied);
        w.run(c.query);
        ASSERT_EQ(w.lines.size(), 1);
        EXPECT_TRUE(w.lines[0].endsWith(QStringLiteral(" termLength=") + QString::number(c.length)))
            << w.lines[0].toStdString();
        // Counting must not alter the query: the script receives it with its combining marks and
        // joiners as they were typed.
        EXPECT_EQ(w.lastScriptQuery, c.query);
    }
}

} // namespace
} // namespace larkspin
