/*
 * Checks what the controller's play, queue-tidying and track-lookup calls send to the Music app,
 * when they ask for the app to be started, and what they make of the replies. A call goes in
 * through the controller, its script comes out at the fake runner, and the texts are compared with
 * those the script builders give for the same arguments. The scratch playlist tests follow one ID
 * further: out of a reply, into the stored defaults, and into the next script. Runner and
 * workspace keep their records for a whole test, so loops measure against a count taken before the
 * call.
 */
#include "tests/sources/music/MusicControllerFixture.h"

#include "sources/music/MusicScripts.h"
#include "sources/music/MusicPlayScripts.h"
#include "sources/music/MusicScratchQueueMemory.h"
#include "core/UserDefaults.h"
#include "tests/support/RealTimeWait.h"

#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace larkspin::test {

namespace {

const QString kQueueName = QStringLiteral("Larkspin Queue");
const QString kSong = QStringLiteral("Blue River");
const QString kBand = QStringLiteral("The Tides");

class MusicPlayTest : public MusicControllerFixture {};

TEST_F(MusicPlayTest, EachPlayOperationSendsItsScriptOrNothingAndStartsTheAppOnlyWhereItShould)
{
    // One call and its two visible effects, which are independent: a playlist sends a script
    // without a launch request, while a blank track sends nothing and still asks for the launch.
    struct Case {
        const char* name;
        std::function<void(MusicController&)> play;
        std::optional<QString> script;
        bool startsApp;
        bool running = false;
    } cases[] = {
        {"a track by ID and names", [](MusicController& m) { m.playTrack(u"12345"_qs, kSong, kBand); },
         MusicPlayScripts::playTrack(u"12345"_qs, kSong, kBand), true},
        {"a track by its title alone", [](MusicController& m) { m.playTrack(QString(), kSong, std::nullopt); },
         MusicPlayScripts::playTrack(QString(), kSong, std::nullopt), true},
        {"a track with neither ID nor title still starts the app",
         [](MusicController& m) { m.playTrack(u"  "_qs, QString(), kBand); }, std::nullopt, true},
        {"a playlist", [](MusicController& m) { m.playPlaylist(u"PL1"_qs); }, MusicPlayScripts::playPlaylist(u"PL1"_qs),
         false},
        {"a playlist without an ID", [](MusicController& m) { m.playPlaylist(QString()); }, std::nullopt, false},
        {"a library track at an index",
         [](MusicController& m) { m.playLibraryTrack(u"12345"_qs, kSong, kBand, 3); },
         MusicPlayScripts::playLibraryTrack(u"12345"_qs, kSong, kBand, 3), false},
        {"a library track knowing nothing",
         [](MusicController& m) { m.playLibraryTrack(QString(), std::nullopt, std::nullopt, std::nullopt); },
         MusicPlayScripts::playLibraryTrack(QString(), std::nullopt, std::nullopt, std::nullopt), false},
        {"a track in a playlist",
         [](MusicController& m) { m.playPlaylistTrack(u"PL1"_qs, u"12345"_qs, kSong, kBand, 0); },
         MusicPlayScripts::playPlaylistTrack(u"PL1"_qs, u"12345"_qs, kSong, kBand, 0), false},
        {"a track in a playlist without an ID",
         [](MusicController& m) { m.playPlaylistTrack(QString(), u"12345"_qs, kSong, kBand, 0); }, std::nullopt,
         false},
        {"a queue of blanks", [](MusicController& m) { m.playQueue({QString(), QString()}, 0, std::nullopt, kQueueName); },
         std::nullopt, false},
        {"surplus queues while the app does not run",
         [](MusicController& m) { m.removeDuplicateQueues(kQueueName); }, std::nullopt, false},
        {"surplus queues while it runs", [](MusicController& m) { m.removeDuplicateQueues(kQueueName); },
         MusicPlayScripts::removeDuplicateQueues(kQueueName, {}), false, true},
        {"shuffle", [](MusicController& m) { m.setShuffle(true); }, MusicScripts::setShuffle(true), false},
    };
    for (const Case& c : cases) {
        workspace.setRunning(kMusic, c.running ? std::optional(kMusicPid) : std::nullopt);
        const qsizetype scriptsBefore = sent().size();
        const qsizetype launchesBefore = launches();
        c.play(*music);
        // sent() settles the queue and delivers posted events, so it has to come before the launch
        // count is read; a launch request still on its way would otherwise be missed.
        EXPECT_EQ(sent().mid(scriptsBefore), c.script ? QStringList{*c.script} : QStringList{}) << c.name;
        EXPECT_EQ(launches() - launchesBefore, c.startsApp ? 1 : 0) << c.name;
        // Past the launch spacing, so that each case may ask again.
        advance(3s);
    }
}

TEST_F(MusicPlayTest, AQueueCopiesAtMostFiveHundredTracksAndStartsWithinThem)
{
    QStringList ids;
    for (int i = 1; i <= 600; ++i) {
        ids.append(QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')));
    }
    struct Case {
        const char* name;
        qsizetype startIndex;
        std::optional<QString> target;
        // The start index counts from 0 and the script's item from 1, held within the copied
        // tracks: 9 gives item 10, -4 gives item 1, and 550 gives item 500, the last one copied.
        int startItem;
        // Empty when no target is given. The script line then reads if "" is not "", which is
        // false, so the block under it is skipped.
        QString targetInScript;
    } cases[] = {
        {"past the copied tracks", 550, std::nullopt, 500, QString()},
        {"within them", 9, std::nullopt, 10, QString()},
        {"before the first", -4, std::nullopt, 1, QString()},
        {"a target in the list", 550, ids[19], 500, ids[19].toUpper()},
    };
    // Multiline, so that ^ and $ match at the line ends inside the script; the capture is what
    // stands between the braces, quoted IDs joined by a comma and a space.
    const QRegularExpression listLine(QStringLiteral("^    repeat with pid in \\{(.*)\\}$"),
                                      QRegularExpression::MultilineOption);
    for (const Case& c : cases) {
        const qsizetype before = sent().size();
        music->playQueue(ids, c.startIndex, c.target, kQueueName);
        const QStringList scripts = sent().mid(before);
        ASSERT_EQ(scripts.size(), 1) << c.name;
        const QString& script = scripts.front();
        const QRegularExpressionMatch list = listLine.match(script);
        ASSERT_TRUE(list.hasMatch()) << c.name;
        const QStringList copied = list.captured(1).split(QStringLiteral(", "));
        ASSERT_EQ(copied.size(), 500) << c.name;
        EXPECT_EQ(copied.front(), u"\"0000000000000001\""_qs);
        EXPECT_EQ(copied.back(), u"\"00000000000001F4\""_qs) << "the 500th";
        EXPECT_TRUE(script.contains(QStringLiteral("set targetTrack to item %1 of (tracks of q)").arg(c.startItem)))
            << c.name;
        EXPECT_TRUE(script.contains(QStringLiteral("      if \"%1\" is not \"\" then").arg(c.targetInScript)))
            << c.name;
    }
    EXPECT_EQ(launches(), 0) << "the script launches the app itself";
}

// The scratch playlist is the one the app made: its persistent ID comes back
// in the script's reply and is what the next script looks for, never the
// name alone, so a playlist of the user's that bears the name is left alone.
class MusicScratchQueueTest : public MusicPlayTest {
protected:
    static inline const QString kMade = QStringLiteral("0123456789ABCDEF");
    static inline const QString kOther = QStringLiteral("00000000000000AA");

    // The base must go first, because it builds a controller without defaults that would otherwise
    // replace the one from remake(). The app is set running because removeDuplicateQueues sends
    // nothing while it is not.
    void SetUp() override
    {
        MusicPlayTest::SetUp();
        defaults = std::make_unique<UserDefaults>(path(QStringLiteral("defaults.ini")));
        remake();
        workspace.setRunning(kMusic, kMusicPid);
    }
    // The base drops the controller, which was given a plain pointer to the defaults, so the
    // defaults may go only after it.
    void TearDown() override
    {
        MusicPlayTest::TearDown();
        defaults.reset();
    }
    // Plays an app restart: the defaults stay while the controller is replaced. The assignment
    // alone would build the new controller before destroying the old one, hence the reset first.
    void remake()
    {
        music.reset();
        music = std::make_unique<MusicController>(runner, workspace, clock, MusicController::Log(
                                                      [](const QString&) {}),
                                                  defaults.get());
    }
    // The known IDs the last scratch script carried, as written in it.
    QString lastKnown()
    {
        // The capture keeps the braces, so an empty list reads as {} and differs from no match,
        // which gives an empty string.
        static const QRegularExpression known(QStringLiteral("repeat with knownID in (\\{[^}]*\\})"));
        const QStringList scripts = sent();
        return scripts.isEmpty() ? QString() : known.match(scripts.back()).captured(1);
    }
    void play() { music->playQueue({u"00000000000000A1"_qs}, 0, std::nullopt, kQueueName); }
    // Builds the reply form the controller takes as news of its playlists: the word scratch, then
    // one ID a line. With no IDs the reply is the bare word, which says that none is left.
    static Answer scratchReply(const QStringList& ids)
    {
        return Answer::reply((QStringList{u"scratch"_qs} + ids).join(u'\n'));
    }

    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(MusicScratchQueueTest, ThePlaylistTheAppMadeIsRememberedAcrossRunsAndRestarts)
{
    // Nothing made yet: no playlist is the app's, whatever its name.
    runner.answerNext(scratchReply({kMade}));
    // The script goes out before its reply is known, so the first run carries an empty list and
    // the made ID shows up in the second.
    play();
    EXPECT_EQ(lastKnown(), u"{}"_qs);
    EXPECT_TRUE(sent().back().contains(u"set q to make new user playlist with properties {name: queueName}"_qs));

    runner.answerNext(scratchReply({kMade}));
    play();
    EXPECT_EQ(lastKnown(), u"{\"0123456789ABCDEF\"}"_qs);

    // After a restart the stored ID still names it.
    remake();
    music->removeDuplicateQueues(kQueueName);
    EXPECT_EQ(lastKnown(), u"{\"0123456789ABCDEF\"}"_qs);
}

TEST_F(MusicScratchQueueTest, EachReplySaysWhichPlaylistsAreStillTheApps)
{
    struct Case {
        const char* name;
        Answer answer;
        QString knownAfter;
    };
    // A reply without the leading word scratch is ignored, even when it holds a well-formed ID.
    // Within an accepted reply, entries that are not IDs are dropped; the last of them contains a
    // quote and a brace, which would end the script's list early.
    const Case cases[] = {
        {"a surplus one that would not go is kept after the one in use", scratchReply({kMade, u"00000000000000aa"_qs}),
         u"{\"0123456789ABCDEF\", \"00000000000000AA\"}"_qs},
        {"none of them is left", scratchReply({}), u"{}"_qs},
        {"a failed run changes nothing", Answer::error(-1712, u"busy"_qs), u"{\"0123456789ABCDEF\"}"_qs},
        {"a reply of another form changes nothing", Answer::reply(u"0000000000000099"_qs),
         u"{\"0123456789ABCDEF\"}"_qs},
        {"what is no ID is not believed", scratchReply({kMade, u"Larkspin Queue"_qs, u"\"} & x & {\""_qs}),
         u"{\"0123456789ABCDEF\"}"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setStringList(MusicScratchQueueMemory::key, {kMade});
        remake();
        runner.answerNext(c.answer);
        play();
        // The second script is sent just to be read: its known IDs were written before this answer
        // came, so they show the effect of the first answer alone.
        runner.answerNext(scratchReply({kMade}));
        music->removeDuplicateQueues(kQueueName);
        EXPECT_EQ(lastKnown(), c.knownAfter);
    }
}

TEST_F(MusicScratchQueueTest, AQueuePlayedWhileTheFirstStillRunsUsesThePlaylistItMade)
{
    runner.answerNext(scratchReply({kMade}).heldUntilReleased());
    play();
    // The second play() has to be asked for while the first script is inside the runner. It then
    // passes only if the known IDs are put into the script when its turn comes, not when play() is
    // called.
    ASSERT_TRUE(runner.waitUntilHeld(1));
    runner.answerNext(scratchReply({kMade}));
    play();
    runner.release();
    EXPECT_EQ(lastKnown(), u"{\"0123456789ABCDEF\"}"_qs) << "never a second playlist of its own";
}

TEST_F(MusicScratchQueueTest, AStoredListIsReadAsOutsideInput)
{
    // Four entries come down to one: the first is kMade once trimmed and put in upper case, the
    // third repeats it, and the other two are not IDs.
    defaults->setStringList(MusicScratchQueueMemory::key,
                            {u" 0123456789abcdef "_qs, u"not an id"_qs, kMade, u"\"} & x & {\""_qs});
    remake();
    play();
    EXPECT_EQ(lastKnown(), u"{\"0123456789ABCDEF\"}"_qs);
}

// The awaited forms are for callers that outlive a wait: a controller gone
// meanwhile is never touched again.
TEST_F(MusicPlayTest, AwaitedReadsThatOutlastTheControllerAnswerNothingAndAskNothing)
{
    // The app is starting: the existence check waits for it on the clock.
    std::optional<bool> exists;
    // The returned task is dropped, and the coroutine goes on by itself and writes through the
    // pointer, so the variable must outlive the wait.
    keep(music->trackExistsAsync(u"12345"_qs), &exists);
    advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(exists);
    const int runsBefore = runner.runs();
    music.reset();
    advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(exists, std::optional(false));
    EXPECT_EQ(runner.runs(), runsBefore);

    // A read already on its way answers what it read, and what it hands back
    // needs no controller.
    music = std::make_unique<MusicController>(runner, workspace, clock);
    workspace.setRunning(kMusic, kMusicPid);
    runner.answerNext(Answer::reply(u"1"_qs).heldUntilReleased());
    std::optional<bool> found;
    keep(music->trackExistsAsync(u"12345"_qs), &found);
    // Dropping the controller before the script reaches the runner would keep it from being sent
    // at all; this wait makes sure that the read is under way.
    ASSERT_TRUE(runner.waitUntilHeld(1));
    music.reset();
    runner.release();
    settle();
    EXPECT_EQ(found, std::optional(true));
}

TEST_F(MusicPlayTest, TrackExistsAsksOnlyForAUsableIDAndReadsOnlyAOne)
{
    struct Case {
        const char* name;
        QString id;
        std::optional<Answer> answer; // none: nothing may be asked
        bool exists;
    } cases[] = {
        {"a blank ID", u"  "_qs, std::nullopt, false},
        {"a bare prefix", u"music:"_qs, std::nullopt, false},
        {"found", u"12345"_qs, Answer::reply(u"1"_qs), true},
        {"found, with white space", u"12345"_qs, Answer::reply(u" 1\n"_qs), true},
        {"not found", u"12345"_qs, Answer::reply(u"0"_qs), false},
        {"any other reply", u"12345"_qs, Answer::reply(u"true"_qs), false},
        {"the app does not run", u"12345"_qs, Answer::error(-600), false},
        {"the app is busy", u"12345"_qs, Answer::error(-1712), false},
    };
    for (const Case& c : cases) {
        // Running, so the main thread's call needs no wait; a blank ID must
        // not even ask whether it runs, and never starts it.
        workspace.setRunning(kMusic, c.answer ? std::optional(kMusicPid) : std::nullopt);
        if (c.answer) {
            runner.answerNext(*c.answer);
        }
        const int runsBefore = runner.runs();
        EXPECT_EQ(music->trackExists(c.id), c.exists) << c.name;
        EXPECT_EQ(runner.runs() - runsBefore, c.answer ? 1 : 0) << c.name;
        if (c.answer) {
            EXPECT_EQ(sent().back(), *MusicPlayScripts::trackExists(c.id)) << c.name;
        }
        // The cases that ask nothing skip sent() and its settling, so a launch request posted to
        // the main thread has to be delivered here for the count to see it.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(launches(), 0) << c.name;
    }
}

TEST_F(MusicPlayTest, TrackExistsOffTheMainThreadStartsTheAppAndAsksOnceItRuns)
{
    runner.answerAlways(Answer::reply(u"1"_qs));
    std::atomic<bool> done = false;
    std::atomic<bool> exists = false;
    std::jthread caller([&] {
        // Stored before done is set, so once done reads true the result is final.
        exists = music->trackExists(u"12345"_qs);
        done = true;
    });
    // A pending timer shows that the other thread's wait is set up; moving the clock earlier would
    // pass it by.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    EXPECT_EQ(launches(), 1);
    advance(50ms);
    EXPECT_EQ(runner.runs(), 0) << "no question before the app runs";
    workspace.setRunning(kMusic, kMusicPid);
    advance(50ms);
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(exists);
    EXPECT_EQ(sent(), QStringList{*MusicPlayScripts::trackExists(u"12345"_qs)});
}

} // namespace

} // namespace larkspin::test
