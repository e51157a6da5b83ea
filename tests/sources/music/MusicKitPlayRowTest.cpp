/*
 * Drives the controller's playRow against a rig of fakes and checks what becomes of a chosen row
 * and its list: the PlayOutcome, the queue and start index the player gets, the engine's active
 * state and key, and the exact log lines. A test sets up the fakes, starts a play and lets Qt's
 * event loop run it to its end, or stops it halfway at a gate or on the manual clock. The fakes,
 * the logs and the controller live in one rig per test and keep their state between plays, so a
 * test with several plays clears or resets what it compares next.
 */
#include "sources/music/MusicKitController.h"

#include "core/async/ManualClock.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "tests/sources/music/MusicControllerFixture.h"
#include "tests/support/MusicKitRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::musickit_play_test {

using namespace std::chrono_literals;
using AppleMusicSearchPolicy::PlayOutcome;
using test::keep;

// Title and artist are the ones catalogueRow gives for the same id, so a song and its row agree.
MusicSong catalogueSong(const QString& id)
{
    MusicSong s;
    s.id = id;
    s.title = QStringLiteral("Song ") + id;
    s.artistName = QStringLiteral("Artist");
    return s;
}

// A catalogue row of a list: its id names the song, its other fields only
// tell it apart.
Track catalogueRow(const QString& id)
{
    // The "amcat:" prefix marks a row of the Apple Music catalogue; the same prefix shows up in
    // the engine's key, as in "music:amcat:2".
    return Track{QStringLiteral("amcat:") + id, QStringLiteral("Song ") + id, QStringLiteral("Artist"), {}, {}, {}, {}};
}

Track youtubeRow(const QString& id)
{
    return Track{id, QStringLiteral("Video ") + id, QStringLiteral("Channel"), {}, {}, id,
                 QStringLiteral("https://www.youtube.com/watch?v=") + id};
}

// Drops the six characters of "amcat:", so "amcat:12" gives "12". Only catalogue rows may be
// passed: any other id loses its first six characters as well.
QString songIDOfRow(const Track& row)
{
    return row.id.mid(6);
}

// Joins a whole log into one string, so a comparison fails on a missing, extra or reordered line.
// An empty list gives an empty string.
std::string text(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// Keeps order and duplicates, so "1 2 1" shows a song that is queued twice.
std::string songIDs(const QList<MusicSong>& songs)
{
    QStringList ids;
    for (const MusicSong& s : songs) {
        ids << s.id;
    }
    return ids.join(u' ').toStdString();
}

// The controller with access granted and the catalogue holding songs 1 to 3,
// over the rig's player and engine; the Music app does not run.
class MusicKitPlayRowTest : public ::testing::Test {
protected:
    // The rig is a member and so exists before this body runs. With the Music app not running, a
    // test's engine log holds no pause line unless the test turns the app on.
    MusicKitPlayRowTest()
    {
        musicApp.running = false;
        for (const QString& id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            catalog.catalogue.insert(id, catalogueSong(id));
        }
    }
    // Every line logged during any of the tests must carry the category "music". The cache is
    // waited for while the controller and the temporary folder still exist; the controller is null
    // here after the test that destroys it, which does its own waiting first.
    void TearDown() override
    {
        for (const QString& category : rig.categories) {
            EXPECT_EQ(category, u"music");
        }
        if (controller) {
            controller->songIDCache().waitForIdle();
        }
    }

    // The app log without the subscription check's own lines.
    QStringList playLines() const
    {
        // Tests compare the log as a whole, so a subscription line left in would break them. The
        // other lines keep their order.
        QStringList out;
        for (const QString& line : lines) {
            if (!line.startsWith(u"musickit subscription ")) {
                out << line;
            }
        }
        return out;
    }

    // Runs one play to its end with a single pass of the event loop, which is enough as long as no
    // gate is closed and no delay is set. Tests that hold a play halfway call playRow themselves.
    PlayOutcome play(const Track& row, const QList<Track>& list)
    {
        std::optional<PlayOutcome> outcome;
        keep(controller->playRow(row, list), &outcome);
        QCoreApplication::processEvents();
        EXPECT_TRUE(outcome) << "the play waits for nothing";
        // The fallback lets the test go on after the failure recorded above. No caller of this
        // helper expects superseded, so the fallback cannot pass for a right answer.
        return outcome.value_or(PlayOutcome::superseded);
    }

    // Library rows from a library search for `term`, which finds `songs`.
    QList<Track> searchLibrary(const QString& term, const QList<MusicSong>& songs)
    {
        // The rows come from a real search by the controller and are not built by hand, because
        // the controller keeps the songs of its searches and later plays library rows from them
        // without a catalogue request.
        catalog.librarySongsByTerm.insert(term, songs);
        std::optional<AppleMusicSearchPolicy::LibrarySearchOutcome> found;
        keep(controller->searchLibrary(term, 25), &found);
        QCoreApplication::processEvents();
        // A failed search yields an empty list, so callers assert the size before they index into
        // it.
        if (!found || !found->isRows()) {
            ADD_FAILURE() << "the library search found nothing for " << term.toStdString();
            return {};
        }
        return found->rows();
    }
    // The "Mine" title sets a library song apart from a catalogue song.
    static MusicSong librarySong(const QString& id)
    {
        MusicSong s = catalogueSong(id);
        s.title = QStringLiteral("Mine ") + id;
        return s;
    }

    // Declaration order matters: the rig is built from the clock and the folder, and the
    // references below bind to the rig's members. Destruction runs the other way, so the rig goes
    // before the folder.
    ManualClock clock;
    QTemporaryDir folder;
    test::MusicKitRig rig{clock, folder.path()};
    test::FakeMusicPermissions& permissions = rig.permissions;
    test::FakeMusicCatalog& catalog = rig.catalog;
    test::FakeApplicationMusicPlayer& player = rig.player;
    test::FakeMusicApp& musicApp = rig.musicApp;
    MusicKitPlaybackEngine& engine = rig.engine;
    QStringList& lines = rig.lines;
    QStringList& componentLines = rig.componentLines;
    QStringList& engineLines = rig.engineLines;
    // A reference to the rig's own pointer, so resetting it destroys the rig's controller.
    std::unique_ptr<MusicKitController>& controller = rig.controller;
};

TEST_F(MusicKitPlayRowTest, ARowThatIsNotAnAppleMusicRowOfTheListIsRefused)
{
    const QList<Track> list{catalogueRow(QStringLiteral("1")), youtubeRow(QStringLiteral("yt1")),
                            catalogueRow(QStringLiteral("2"))};
    // Has the id of the list's third row and differs in artwork alone, so a match by id would
    // wrongly accept it. The whole row has to be equal.
    Track otherArtwork = catalogueRow(QStringLiteral("2"));
    otherArtwork.artworkURL = QStringLiteral("https://art.example/other.jpg");
    struct Case {
        const char* what;
        Track row;
    };
    const Case cases[] = {
        {"a YouTube row of the list", youtubeRow(QStringLiteral("yt1"))},
        {"a row of the list in all but its artwork", otherArtwork},
        {"a row of another list", catalogueRow(QStringLiteral("3"))},
    };
    for (const Case& c : cases) {
        // The log grows from play to play, so each case starts with an empty one.
        lines.clear();
        EXPECT_EQ(play(c.row, list), PlayOutcome::failed) << c.what;
        EXPECT_EQ(text(playLines()), "musickit play refused reason=not-a-musickit-row") << c.what;
    }
    // Checked once after the loop, which covers all three cases: the refusal comes before the
    // catalogue or the player is asked.
    EXPECT_TRUE(catalog.calls.isEmpty());
    EXPECT_TRUE(player.commands.isEmpty());
    EXPECT_EQ(AppleMusicSearchPolicy::line(PlayOutcome::failed),
              std::optional<QString>(QStringLiteral("Apple Music could not start that song. Details are in the log.")));
}

// Access is checked before anything else is asked, and each status has its own outcome and log
// line.
TEST_F(MusicKitPlayRowTest, WithoutAccessNothingIsAskedAndTheAnswerSaysWhichAccess)
{
    struct Case {
        MusicAccessStatus access;
        PlayOutcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {MusicAccessStatus::notDetermined, PlayOutcome::accessNeedsPermission,
         "musickit play refused reason=not-authorised status=notDetermined"},
        {MusicAccessStatus::denied, PlayOutcome::accessDenied,
         "musickit play refused reason=not-authorised status=denied"},
        {MusicAccessStatus::restricted, PlayOutcome::accessRestricted,
         "musickit play refused reason=not-authorised status=restricted"},
        // No framework on this system reads as barred.
        {MusicAccessStatus::unavailable, PlayOutcome::accessRestricted,
         "musickit play refused reason=not-authorised status=restricted"},
    };
    const Track row = catalogueRow(QStringLiteral("1"));
    for (const Case& c : cases) {
        // Access changes under a living controller, so each play has to read it anew for the
        // outcome and the published status to follow.
        permissions.access = c.access;
        lines.clear();
        EXPECT_EQ(play(row, {row}), c.outcome) << c.line;
        EXPECT_EQ(text(playLines()), c.line);
        EXPECT_EQ(controller->status(), MusicKitController::fromPlatform(c.access)) << "the status is published";
    }
    EXPECT_EQ(permissions.accessRequests, 0) << "a play never prompts";
    EXPECT_TRUE(catalog.calls.isEmpty());
    EXPECT_TRUE(player.commands.isEmpty());
    EXPECT_FALSE(engine.isActive());
}

TEST_F(MusicKitPlayRowTest, TheAppleMusicRowsOfAMixedListAreTheQueueAndThePlayStartsTheEngine)
{
    const QList<Track> list{youtubeRow(QStringLiteral("yt1")), catalogueRow(QStringLiteral("1")),
                            youtubeRow(QStringLiteral("yt2")), catalogueRow(QStringLiteral("2")),
                            catalogueRow(QStringLiteral("3"))};
    // The chosen row is at index 3 of the list. The YouTube rows at 0 and 2 fall out before it, so
    // it starts at index 1 of the queue "1 2 3".
    EXPECT_EQ(play(list.at(3), list), PlayOutcome::played);
    ASSERT_EQ(catalog.count(QStringLiteral("songsByID")), 1) << "one request for the whole queue";
    EXPECT_EQ(catalog.calls.last().ids.join(u' ').toStdString(), "1 2 3");
    EXPECT_EQ(songIDs(player.queue), "1 2 3");
    EXPECT_EQ(player.queueStart, 1);
    EXPECT_EQ(text(player.commands), "queue\nplay");
    EXPECT_EQ(text(playLines()), "music route=musickit-catalogue play started count=3 index=1");
    EXPECT_EQ(text(componentLines), "MusicKit play started route=musickit-catalogue count=3 start=1");

    EXPECT_TRUE(engine.isActive());
    EXPECT_EQ(text(engineLines), "music engine=musickit active route=musickit-catalogue queue=3");
    // Guards the dereference below. The snapshot's key is "music:" followed by the row's id.
    ASSERT_TRUE(engine.snapshot());
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:2"));
    EXPECT_EQ(AppleMusicSearchPolicy::line(PlayOutcome::played), std::nullopt);
}

TEST_F(MusicKitPlayRowTest, TheMusicAppIsPausedBeforeTheQueueStarts)
{
    musicApp.running = true;
    musicApp.current = MusicNowPlaying{};
    musicApp.current->title = QStringLiteral("In Music");
    musicApp.current->state = QStringLiteral("playing");
    const Track row = catalogueRow(QStringLiteral("1"));
    EXPECT_EQ(play(row, {row}), PlayOutcome::played);
    EXPECT_EQ(musicApp.current->state, QStringLiteral("paused"));
    // The order of the two lines is the point: the pause is logged before the engine becomes
    // active.
    EXPECT_EQ(text(engineLines), "music engine=musickit paused Music.app reason=musickit-catalogue\n"
                                 "music engine=musickit active route=musickit-catalogue queue=1");
}

TEST_F(MusicKitPlayRowTest, WithoutASubscriptionOnlyLibraryRowsPlay)
{
    // With this value catalogue rows are refused; the test of overtaken plays uses {true, false}
    // for an account that may play them.
    catalog.subscription = MusicSubscription{false, true};
    const QList<Track> library =
        searchLibrary(QStringLiteral("mine"), {librarySong(QStringLiteral("i.a")), librarySong(QStringLiteral("i.b"))});
    ASSERT_EQ(library.size(), 2);
    const QList<Track> list{catalogueRow(QStringLiteral("1")), library.at(0), catalogueRow(QStringLiteral("2")),
                            library.at(1)};

    lines.clear();
    // The chosen row itself needs the subscription, so the play is refused as a whole and does not
    // fall back to the library rows. The count of 4 is the full list.
    EXPECT_EQ(play(list.at(2), list), PlayOutcome::subscriptionNeeded);
    EXPECT_EQ(text(playLines()), "musickit play refused reason=needs-subscription route=musickit-catalogue count=4");
    EXPECT_TRUE(player.commands.isEmpty());

    lines.clear();
    EXPECT_EQ(play(list.at(3), list), PlayOutcome::played);
    EXPECT_EQ(songIDs(player.queue), "i.a i.b");
    // The chosen row is at index 3, and the catalogue rows at 0 and 2 are dropped before it, which
    // leaves index 1 of "i.a i.b".
    EXPECT_EQ(player.queueStart, 1);
    EXPECT_EQ(text(playLines()), "musickit queue dropped catalogue rows reason=needs-subscription dropped=2\n"
                                 "music route=musickit-library play started count=2 index=1");
    EXPECT_EQ(catalog.count(QStringLiteral("songsByID")), 0) << "library rows need no request";
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:") + library.at(1).id);

    // Library rows alone drop nothing, and say nothing of it.
    lines.clear();
    EXPECT_EQ(play(library.at(0), library), PlayOutcome::played);
    EXPECT_EQ(text(playLines()), "music route=musickit-library play started count=2 index=0");
}

TEST_F(MusicKitPlayRowTest, ASubscriptionThatCannotBeReadLeavesItToThePlayer)
{
    // An unreadable subscription is not taken for a missing one: the catalogue rows stay in the
    // queue, and the player decides.
    catalog.subscription = tl::unexpected(MusicCatalogError::loading(QStringLiteral("Offline.")));
    const QList<Track> list{catalogueRow(QStringLiteral("1")), catalogueRow(QStringLiteral("2"))};
    EXPECT_EQ(play(list.at(0), list), PlayOutcome::played);
    EXPECT_EQ(songIDs(player.queue), "1 2");
    EXPECT_TRUE(engine.isActive());
}

TEST_F(MusicKitPlayRowTest, ARowWhoseSongIsGoneIsUnavailableAndItsNeighboursPlayWithoutIt)
{
    // The row for song 2 is still in the list below, but the catalogue no longer resolves it.
    catalog.catalogue.remove(QStringLiteral("2"));
    const QList<Track> library = searchLibrary(
        QStringLiteral("mine"), {librarySong(QStringLiteral("i.a")), librarySong(QStringLiteral("i.gone"))});
    ASSERT_EQ(library.size(), 2);
    // The library's songs are kept for at most some 400 rows: past that, a
    // search starts over, and a row of an older search loses its song.
    QList<MusicSong> many;
    for (int i = 0; i < 401; ++i) {
        many.append(librarySong(QStringLiteral("i.many") + QString::number(i)));
    }
    // 401 songs push the kept ones past their limit. The next search gives i.a its song again,
    // while i.gone is in neither search and stays without one.
    ASSERT_EQ(searchLibrary(QStringLiteral("many"), many).size(), 401);
    ASSERT_EQ(searchLibrary(QStringLiteral("mine again"), {librarySong(QStringLiteral("i.a"))}).size(), 1);
    const Track forgotten = library.at(1);
    const QList<Track> list{catalogueRow(QStringLiteral("1")), catalogueRow(QStringLiteral("2")), library.at(0),
                            forgotten, catalogueRow(QStringLiteral("3"))};

    lines.clear();
    // Of the five rows, 1, i.a and 3 resolve, hence resolved=3 of=5. The chosen row is not among
    // them, so nothing plays, not even its neighbours.
    EXPECT_EQ(play(list.at(1), list), PlayOutcome::songUnavailable);
    EXPECT_EQ(text(playLines()),
              "musickit play refused reason=not-found route=musickit-catalogue resolved=3 of=5 index=1");
    // A library row whose song is no longer kept ends the same way as a catalogue row whose song
    // is gone.
    EXPECT_EQ(play(list.at(3), list), PlayOutcome::songUnavailable);
    EXPECT_TRUE(player.commands.isEmpty());
    EXPECT_FALSE(engine.isActive());
    EXPECT_EQ(AppleMusicSearchPolicy::line(PlayOutcome::songUnavailable),
              std::optional<QString>(QStringLiteral("That song is no longer on Apple Music.")));

    lines.clear();
    EXPECT_EQ(play(list.at(4), list), PlayOutcome::played);
    EXPECT_EQ(songIDs(player.queue), "1 i.a 3");
    // The chosen row is at index 4, and the two unresolved rows at 1 and 3 come before it, so the
    // player starts at 2. The log line below gives the index before those gaps close but counts
    // only the three songs queued.
    EXPECT_EQ(player.queueStart, 2);
    EXPECT_EQ(text(playLines()), "music route=musickit-catalogue play started count=3 index=4");
    EXPECT_EQ(text(engineLines.filter(QStringLiteral(" active "))),
              "music engine=musickit active route=musickit-catalogue queue=5")
        << "every row of the queue is known to the engine, resolved or not";
}

TEST_F(MusicKitPlayRowTest, TheSameSongTwiceIsQueuedTwiceAndStartsWhereTheChosenRowIs)
{
    // Same id as the first row, another title. A search by id would stop at index 0; comparing
    // whole rows finds index 2.
    Track again = catalogueRow(QStringLiteral("1"));
    again.title = QStringLiteral("Song 1 (from another album)");
    const QList<Track> list{catalogueRow(QStringLiteral("1")), catalogueRow(QStringLiteral("2")), again};
    EXPECT_EQ(play(again, list), PlayOutcome::played);
    EXPECT_EQ(catalog.calls.last().ids.join(u' ').toStdString(), "1 2 1");
    EXPECT_EQ(songIDs(player.queue), "1 2 1");
    EXPECT_EQ(player.queueStart, 2);
    // The engine counts two because it knows rows by id, and "amcat:1" occurs twice, while the
    // player gets all three songs.
    EXPECT_EQ(text(engineLines), "music engine=musickit active route=musickit-catalogue queue=2");
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:1"));
}

TEST_F(MusicKitPlayRowTest, AFailedResolveOrARefusedPlayLeavesTheEngineAsItWas)
{
    const QList<Track> list{catalogueRow(QStringLiteral("2")), catalogueRow(QStringLiteral("3"))};
    // The error stays set until it is reset, so it is cleared before the next stage is tried.
    catalog.songsByIDError = MusicCatalogError::http(500, QStringLiteral("The service failed."));
    EXPECT_EQ(play(list.at(1), list), PlayOutcome::failed);
    EXPECT_EQ(text(componentLines), "MusicKit catalog resolve error: The service failed.");
    EXPECT_EQ(text(playLines()),
              "musickit play failed route=musickit-catalogue stage=resolve detail=The service failed.");
    EXPECT_TRUE(player.commands.isEmpty());
    catalog.songsByIDError.reset();

    player.playError =
        MusicCatalogError::otherError(QStringLiteral("MPErrorDomain"), 2, QStringLiteral("Not playable."));
    lines.clear();
    componentLines.clear();
    EXPECT_EQ(play(list.at(1), list), PlayOutcome::failed);
    EXPECT_EQ(text(componentLines), "MusicKit play error: Not playable.");
    EXPECT_EQ(text(playLines()), "musickit play failed route=musickit-catalogue stage=play detail=Not playable.");
    // The player was given the queue and asked to play before it refused, yet the engine is not
    // activated: that happens only once the play has succeeded.
    EXPECT_EQ(text(player.commands), "queue\nplay");
    EXPECT_FALSE(engine.isActive()) << "an inactive engine stays inactive";

    // An active engine keeps the start of the play before.
    player.playError.reset();
    ASSERT_EQ(play(list.at(0), list), PlayOutcome::played);
    const double activated = engine.activatedAt();
    // Moves time on so that a second activation would carry another time. Without this step the
    // comparison below could not tell the two apart.
    clock.advance(10s);
    player.playError =
        MusicCatalogError::otherError(QStringLiteral("MPErrorDomain"), 2, QStringLiteral("Not playable."));
    EXPECT_EQ(play(list.at(1), list), PlayOutcome::failed);
    EXPECT_TRUE(engine.isActive());
    EXPECT_EQ(engine.activatedAt(), activated);
}

// Each round holds a first play at one waiting point, lets a later play by, then releases the
// first, which must notice that it was overtaken and touch nothing more.
TEST_F(MusicKitPlayRowTest, APlayOvertakenWhileItWaitsLeavesThePlayerAndTheEngineToTheLaterOne)
{
    // Lets the Music app's pause delay run on the clock that the test advances.
    musicApp.clock = &clock;
    struct Case {
        const char* waitsFor;
        // Holds the first play there (the later one gets by), and releases it.
        std::function<void()> hold;
        std::function<void()> release;
        // What the first play would meet next, and act on, if it went on.
        std::function<void()> then;
        // What the player was asked: the first play may have set its queue
        // before the later one came.
        const char* commands = "queue\nplay";
    };
    // In the pause case the first play is due at 500 ms and the later one, begun at 100 ms, at 600
    // ms. The release brings the round to 700 ms, past both.
    const Case cases[] = {
        {"the subscription", [this] { catalog.subscriptionGate.closed = true; },
         [this] { catalog.subscriptionGate.open(); },
         [this] { catalog.subscription = MusicSubscription{false, true}; }},
        {"its songs", [this] { catalog.songsByIDGate.closed = true; }, [this] { catalog.songsByIDGate.open(); },
         [this] { catalog.songsByIDError = MusicCatalogError::http(500, QStringLiteral("The service failed.")); }},
        // Both plays pause the Music app first, the later one 100 ms later.
        {"the Music app's pause", [this] { musicApp.pauseDelay = 500ms; }, [this] { clock.advance(600ms); }, [] {}},
        {"the player's start", [this] { player.playGate.closed = true; }, [this] { player.playGate.open(); }, [] {},
         "queue\nplay\nqueue\nplay"},
    };
    // Raised once per round, inside the braces that build the first list. Braces are evaluated
    // left to right, so round 1 uses songs 11, 12 and 13, and round 2 uses 21, 22 and 23.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitsFor);
        // Undoes what the round before left behind, such as a missing subscription or a resolve
        // error, which would otherwise stop this round's plays.
        catalog.subscription = MusicSubscription{true, false};
        catalog.songsByIDError.reset();
        musicApp.pauseDelay = 0ms;
        player.commands.clear();
        lines.clear();
        componentLines.clear();
        // Each round's rows are new to the engine.
        const QList<Track> first{catalogueRow(QString::number(++round * 10 + 1)),
                                 catalogueRow(QString::number(round * 10 + 2))};
        const QList<Track> later{catalogueRow(QString::number(round * 10 + 3))};
        for (const Track& t : first + later) {
            catalog.catalogue.insert(songIDOfRow(t), catalogueSong(songIDOfRow(t)));
        }

        c.hold();
        std::optional<PlayOutcome> overtaken;
        keep(controller->playRow(first.at(1), first), &overtaken);
        QCoreApplication::processEvents();
        ASSERT_FALSE(overtaken) << "it waits";
        // Clearing the flag lets the later play through but does not wake the first, which waits
        // until open() is called in the release.
        catalog.subscriptionGate.closed = false;
        catalog.songsByIDGate.closed = false;
        player.playGate.closed = false;
        clock.advance(100ms);
        std::optional<PlayOutcome> chosen;
        keep(controller->playRow(later.at(0), later), &chosen);
        QCoreApplication::processEvents();
        // Must come before the release, so that the first play wakes to a state that would make it
        // fail if it went on. The later play is already past that point.
        c.then();
        c.release();
        QCoreApplication::processEvents();

        ASSERT_TRUE(overtaken && chosen);
        // Being overtaken wins over whatever the first play would have met, so it reports neither
        // a failure nor a missing subscription.
        EXPECT_EQ(*overtaken, PlayOutcome::superseded);
        EXPECT_EQ(*chosen, PlayOutcome::played);
        EXPECT_EQ(songIDs(player.queue), songIDOfRow(later.at(0)).toStdString());
        EXPECT_EQ(text(player.commands), c.commands);
        EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:") + later.at(0).id);
        // Only the later play may log a start, even where the first had already asked the player
        // to play.
        EXPECT_EQ(text(componentLines.filter(QStringLiteral("started"))),
                  "MusicKit play started route=musickit-catalogue count=1 start=0");
        EXPECT_TRUE(lines.contains(QStringLiteral("musickit play superseded route=musickit-catalogue")));
        EXPECT_FALSE(lines.contains(QStringLiteral("musickit play failed route=musickit-catalogue stage=resolve "
                                                   "detail=The service failed.")));
    }
    // An overtaken play gives the user no message.
    EXPECT_EQ(AppleMusicSearchPolicy::line(PlayOutcome::superseded), std::nullopt);
}

TEST_F(MusicKitPlayRowTest, AControllerGoneDuringAPlayLeavesThePlayerAlone)
{
    const QList<Track> list{catalogueRow(QStringLiteral("1"))};
    catalog.songsByIDGate.closed = true;
    std::optional<PlayOutcome> outcome;
    keep(controller->playRow(list.at(0), list), &outcome);
    QCoreApplication::processEvents();
    // Has to happen while the controller exists, since TearDown skips the wait once it is gone.
    controller->songIDCache().waitForIdle();
    controller.reset();
    // Wakes the play after its controller is destroyed. It must still deliver an outcome,
    // superseded, without reaching the player or the engine, which outlive the controller.
    catalog.songsByIDGate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome, std::optional<PlayOutcome>(PlayOutcome::superseded));
    EXPECT_TRUE(player.commands.isEmpty());
    EXPECT_FALSE(engine.isActive());
}

} // namespace larkspin::musickit_play_test
