/*
 * Covers the controller's script running and reading: the time bound and trimming put on a run,
 * the meaning of error numbers, the shared queue, and the parsing of now-playing, metadata and
 * playable-ID replies. Scripts take their turn on one serial queue shared by the controllers,
 * while awaited answers come back on the main thread, so tests hold a reply in the runner, move
 * the clock or drop the controller, then release and settle. A kept reading, a consent flag and a
 * stall count last in the controller between calls, which makes the order of steps in several
 * tables part of the test.
 */
#include "tests/sources/music/MusicControllerFixture.h"

#include "sources/music/MusicReadScripts.h"

#include "core/AppConfig.h"
#include "logging/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace larkspin {

// GoogleTest finds this by the argument's namespace, so it stands outside the unnamed one below;
// failed comparisons then show the fields.
void PrintTo(const MusicNowPlaying& r, std::ostream* out)
{
    const QStringList fields{r.state,      r.title, r.artist, r.album, r.persistentID, QString::number(r.position),
                             QString::number(r.duration), r.repeatMode};
    *out << fields.join(u" | ").toStdString();
}

namespace {

using test::FakeAppleScriptRunner;
using Answer = FakeAppleScriptRunner::Answer;

// Eight fields: state, title, artist, album, persistent ID, position, duration and repeat mode.
const QString kPlayingAt30 = QStringLiteral("playing|||Song|||Band|||Record|||ABCDEF0123456789|||30|||200|||off");
// What the script answers when the app does not run.
const QString kNotRunning = QStringLiteral("stopped|||") + QStringLiteral("|||").repeated(4) + QStringLiteral("0|||0|||off");

using test::keep;

class MusicControllerTest : public test::MusicControllerFixture {
protected:
    void SetUp() override
    {
        // Before the controller's Music log is made, which would remove the file.
        qputenv("LARKSPIN_ENABLE_LOGS", "1");
        MusicControllerFixture::SetUp();
    }
    void TearDown() override
    {
        // The base still settles and flushes the logger, so the variable is taken away only after
        // it.
        MusicControllerFixture::TearDown();
        qunsetenv("LARKSPIN_ENABLE_LOGS");
    }

    // The Music log's lines, without their time stamps.
    QStringList logLines()
    {
        // Lines may still be waiting in the logger; reading without the flush could miss the
        // newest. A file that does not open gives an empty list.
        Logger::flush();
        QFile file(QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log")));
        QStringList lines;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                // Cuts at the first "] " alone, so a later one inside a message stays.
                lines.append(line.section(QStringLiteral("] "), 1));
            }
        }
        return lines;
    }
};

TEST_F(MusicControllerTest, EveryScriptIsBoundedOnceAndItsReplyTrimmed)
{
    runner.answerAlways(Answer::reply(QStringLiteral("  done \n")));
    EXPECT_EQ(music->runAppleScript(QStringLiteral("play")), u"done"_qs);
    EXPECT_EQ(music->runAppleScript(QStringLiteral("with timeout of 20 seconds\nplay\nend timeout")), u"done"_qs);
    // Compared with the runner's own texts, because sent() would take off the very bound under
    // test. A script that brings a bound keeps its 20 s and gets no second one.
    EXPECT_EQ(runner.scripts(), (QStringList{QStringLiteral("with timeout of 5 seconds\nplay\nend timeout"),
                                             QStringLiteral("with timeout of 20 seconds\nplay\nend timeout")}));
}

TEST_F(MusicControllerTest, ErrorNumbersDecideTheLogAndTheConsentFlag)
{
    // The cases share one controller, and the flag carries over: -1743 sets it, -600 and -1712
    // leave it set, and the blank reply clears it. Reordering them changes what they expect.
    struct Case {
        const char* name;
        Answer answer;
        // An empty string is a reply that was blank after trimming; none means that the run gave
        // no reply. A result without text answers with its descriptor's second member, {1, 2} in
        // the last case.
        std::optional<QString> reply;
        bool deniedAfter;
        QStringList logged;
    } cases[] = {
        {"a reply", Answer::reply(QStringLiteral("x")), u"x"_qs, false, {u"AppleScript output: x"_qs}},
        {"consent refused", Answer::error(-1743, QStringLiteral("Not authorized")), std::nullopt, true,
         {u"AppleScript error: {NSAppleScriptErrorMessage = Not authorized; NSAppleScriptErrorNumber = -1743;}"_qs}},
        {"not running: silent, flag kept", Answer::error(-600), std::nullopt, true, {}},
        {"busy: flag kept", Answer::error(-1712), std::nullopt, true, {u"AppleScript timed out (Music busy)"_qs}},
        {"an empty reply clears the flag", Answer::reply(QStringLiteral(" ")), QString(), false, {}},
        {"another number", Answer::error(-2753, QStringLiteral("x undefined")), std::nullopt, false,
         {u"AppleScript error: {NSAppleScriptErrorMessage = x undefined; NSAppleScriptErrorNumber = -2753;}"_qs}},
        {"an error without a number",
         Answer{.outcome = {.descriptor = {}, .error = QVariantMap{{u"NSAppleScriptErrorMessage"_qs, u"odd"_qs}}}},
         std::nullopt, false, {u"AppleScript error: {NSAppleScriptErrorMessage = odd;}"_qs}},
        {"nothing returned", Answer::null(), std::nullopt, false, {}},
        {"no script at all", Answer::nothing(), std::nullopt, false, {}},
        {"a result without text",
         Answer{.outcome = {.descriptor = AppleScriptRunner::Descriptor{std::nullopt, u"{1, 2}"_qs}, .error = {}}},
         u"{1, 2}"_qs, false, {u"AppleScript output: {1, 2}"_qs}},
    };
    // The log file grows over the cases, so each compares just the lines added since the one
    // before.
    qsizetype seen = 0;
    for (const Case& c : cases) {
        runner.answerNext(c.answer);
        EXPECT_EQ(music->runAppleScript(QStringLiteral("go")), c.reply) << c.name;
        EXPECT_EQ(music->lastAutomationDenied(), c.deniedAfter) << c.name;
        const QStringList lines = logLines();
        EXPECT_EQ(lines.mid(seen), c.logged) << c.name;
        seen = lines.size();
    }
}

TEST_F(MusicControllerTest, TheThreeRunFormsAllTakeTheMusicQueue)
{
    runner.answerBy([](const QString& source) { return Answer::reply(source.section(u'\n', 1, 1)); });
    music->runAppleScriptAsync(QStringLiteral("first"));
    // The outer optional says whether the caller has resumed, the inner one whether there was a
    // reply.
    std::optional<std::optional<QString>> awaited;
    keep(music->runAppleScriptAsyncWithResult(QStringLiteral("second")), &awaited);
    EXPECT_FALSE(awaited) << "it resumes on a later turn, never inside the call";
    settle();
    EXPECT_EQ(awaited, std::optional<QString>(u"second"_qs));
    // From work already on the Music queue, the blocking form runs inline.
    EXPECT_EQ(MusicController::queue().runBlocking([&] { return music->runAppleScript(QStringLiteral("third")); }),
              u"third"_qs);
    QStringList order;
    for (const QString& script : runner.scripts()) {
        order.append(script.section(u'\n', 1, 1));
    }
    EXPECT_EQ(order, (QStringList{u"first"_qs, u"second"_qs, u"third"_qs}));
}

TEST_F(MusicControllerTest, AGoneControllerSendsNothingMore)
{
    runner.answerNext(Answer::reply(QStringLiteral("a")).heldUntilReleased());
    music->runAppleScriptAsync(QStringLiteral("held"));
    // With one script held inside the runner, the next two wait behind it on the serial queue, so
    // the reset comes before their turn.
    ASSERT_TRUE(runner.waitUntilHeld(1));
    music->runAppleScriptAsync(QStringLiteral("queued behind it"));
    std::optional<std::optional<QString>> awaited;
    keep(music->runAppleScriptAsyncWithResult(QStringLiteral("awaited behind it")), &awaited);
    music.reset();
    runner.release();
    settle();
    EXPECT_EQ(runner.runs(), 1);
    ASSERT_TRUE(awaited) << "the awaiting caller still resumes";
    EXPECT_EQ(*awaited, std::nullopt);
}

TEST_F(MusicControllerTest, ScriptsFromManyThreadsAndControllersEachGetTheirOwnReply)
{
    MusicController other(runner, workspace, clock);
    runner.answerBy([](const QString& source) { return Answer::reply(source.section(u'\n', 1, 1)); });
    std::vector<std::thread> callers;
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&, t] {
            MusicController& controller = t % 2 ? *music : other;
            for (int i = 0; i < 30; ++i) {
                const QString text = QStringLiteral("script %1.%2").arg(t).arg(i);
                // Half of them from inside the Music queue, as nested work is.
                const std::optional<QString> reply =
                    i % 2 ? controller.runAppleScript(text) : MusicController::queue().runBlocking([&] {
                        // The blocking form is called from a job on the queue here. If it queued
                        // the script and waited, it would wait for itself, so it has to run
                        // inline.
                        return controller.runAppleScript(text);
                    });
                mismatches += reply != text;
            }
        });
    }
    for (std::thread& caller : callers) {
        // The main thread delivers no events while it joins, so the blocking form has to finish
        // without it.
        caller.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(runner.runs(), 180);
}

TEST_F(MusicControllerTest, TheStallRuleReadsAStandingPlayerAsPaused)
{
    // A playing state turns to paused at the third reading in a row whose position has not moved:
    // 30 is seen first, repeated twice as playing, and read as paused from the fourth reading on.
    // Moving to 31 starts the count again.
    struct Step {
        const char* state;
        double position;
        const char* expected;
    } steps[] = {
        {"playing", 30, "playing"}, {"playing", 30, "playing"}, {"playing", 30, "playing"},
        {"playing", 30, "paused"},  {"playing", 30, "paused"},  {"playing", 31, "playing"},
        {"playing", 31, "playing"}, {"paused", 31, "paused"},
        // After another state the position counts as seen: the third still reading stalls.
        {"playing", 31, "playing"}, {"playing", 31, "playing"}, {"playing", 31, "paused"},
    };
    int n = 0;
    for (const Step& s : steps) {
        const QString reply = QStringLiteral("%1|||Song|||Band|||Record|||ABCDEF0123456789|||%2|||200|||off")
                                  .arg(QString::fromLatin1(s.state))
                                  .arg(s.position);
        const std::optional<MusicNowPlaying> reading = music->parseNowPlayingOutput(reply);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->state, QString::fromLatin1(s.expected)) << "reading " << n;
        // The kept reading holds the corrected state, not the one the reply gave.
        EXPECT_EQ(music->cachedNowPlaying()->state, reading->state);
        ++n;
    }
}

TEST_F(MusicControllerTest, OnlyAMeaningfulReadingReplacesTheKeptOne)
{
    ASSERT_TRUE(music->parseNowPlayingOutput(kPlayingAt30));
    // Six fields are too few, and the reply is ignored. The one after it is complete but names no
    // track. Both answer none, and only the kept reading tells them apart.
    EXPECT_EQ(music->parseNowPlayingOutput(QStringLiteral("playing|||a|||b|||c|||d|||1")), std::nullopt);
    EXPECT_EQ(music->cachedNowPlaying()->title, u"Song") << "a short reply leaves it";
    EXPECT_EQ(music->parseNowPlayingOutput(kNotRunning), std::nullopt);
    EXPECT_EQ(music->cachedNowPlaying(), std::nullopt) << "a player that names nothing clears it";
}

// Replies built from hostile pieces: every count of fields from 6 to 9,
// numbers of every odd form, line feeds and long texts. None may crash or
// put a number that is not finite into a reading.
TEST_F(MusicControllerTest, AnyReplyGivesAFiniteReadingOrNone)
{
    const QStringList states{u"playing"_qs, u"paused"_qs, u"stopped"_qs, u""_qs, u"fast forwarding"_qs};
    const QStringList texts{u""_qs, u"Song"_qs, u"A\nB"_qs, u"  x  "_qs, u"|"_qs, u"||"_qs, u"\u00e9\u0301"_qs};
    const QStringList numbers{u"0"_qs,   u"12.5"_qs, u"12,5"_qs, u"nan"_qs,  u"inf"_qs,  u"-inf"_qs,
                              u"1e999"_qs, u"-1e999"_qs, u"1e-999"_qs, u""_qs, u"missing value"_qs, u"4e2"_qs};
    // A fixed seed gives the same 3000 replies on each run, so a failure can be repeated.
    std::mt19937 random(51);
    const auto pick = [&](const QStringList& from) { return from[int(random() % from.size())]; };
    for (int i = 0; i < 3000; ++i) {
        QStringList fields{pick(states), pick(texts), pick(texts), pick(texts), pick(texts),
                           pick(numbers), pick(numbers), pick(texts), pick(texts)};
        // i % 4 adds 0 to 3, so 6 to 9 fields are joined. A text of one or two bars runs into the
        // separator beside it, so the borders the parser finds can differ from the ones laid here.
        const QString reply = fields.mid(0, 6 + i % 4).join(u"|||"_qs);
        if (const std::optional<MusicNowPlaying> r = music->parseNowPlayingOutput(reply)) {
            ASSERT_TRUE(std::isfinite(r->position) && std::isfinite(r->duration)) << qPrintable(reply);
            EXPECT_TRUE(r->repeatMode == u"off" || r->repeatMode == u"all" || r->repeatMode == u"one");
        }
    }
    // A megabyte in one field, and a megabyte of separators.
    const QString big = QString(1 << 20, u'x');
    const std::optional<MusicNowPlaying> huge =
        music->parseNowPlayingOutput(QStringLiteral("playing|||") + big + QStringLiteral("|||b|||c|||d|||1e999|||2|||one"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->title.size(), big.size());
    // 1e999 is beyond a double's range, and the position falls back to 0.
    EXPECT_EQ(huge->position, 0);
    // 1,048,576 bars taken three at a time are 349,525 separators with one bar left over, so far
    // more fields than a reading uses.
    const std::optional<MusicNowPlaying> separators = music->parseNowPlayingOutput(QString(1 << 20, u'|'));
    ASSERT_TRUE(separators) << "a run of separators is many empty fields";
    EXPECT_EQ(separators->state, u"");
}

TEST_F(MusicControllerTest, AHeldReadStartsOneScriptAndLaterPollsGetTheKeptReading)
{
    // A first read that answers keeps a reading.
    runner.answerNext(Answer::reply(kPlayingAt30));
    std::optional<std::optional<MusicNowPlaying>> first;
    // The 2 s are how long this caller waits; the script has its own bound of 5 s, so it can
    // outlast the caller.
    keep(music->fetchNowPlayingAsync(2s), &first);
    settle();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->title, u"Song");
    ASSERT_EQ(runner.runs(), 1);
    EXPECT_EQ(runner.scripts()[0], AppleScriptRunner::bounded(MusicReadScripts::nowPlaying(), 5));

    // Then the app stops answering.
    runner.answerNext(Answer::reply(QString(kPlayingAt30).replace(u"|||30|||"_qs, u"|||31|||"_qs)).heldUntilReleased());
    std::optional<std::optional<MusicNowPlaying>> held;
    keep(music->fetchNowPlayingAsync(2s), &held);
    ASSERT_TRUE(runner.waitUntilHeld(1));
    advance(1999ms);
    EXPECT_FALSE(held);
    advance(1ms);
    ASSERT_TRUE(held) << "the caller's own limit ends its wait";
    EXPECT_EQ(*held, std::nullopt);

    // Twenty polls, a second apart, while that script still hangs.
    for (int poll = 0; poll < 20; ++poll) {
        std::optional<std::optional<MusicNowPlaying>> answer;
        keep(music->fetchNowPlayingAsync(2s), &answer);
        ASSERT_TRUE(answer) << "poll " << poll << " waits for nothing";
        ASSERT_TRUE(*answer);
        EXPECT_EQ((*answer)->position, 30) << "the kept reading";
        advance(1s);
    }
    EXPECT_EQ(runner.runs(), 2) << "no poll started a second script";

    // Once the script ends, its reading is kept and the next poll runs again.
    runner.answerAlways(Answer::reply(kNotRunning));
    // The held run already has its answer, at position 31, so the standing answer set above serves
    // the runs after it. Its caller gave up long ago, yet the reading is still kept.
    runner.release();
    settle();
    EXPECT_EQ(music->cachedNowPlaying()->position, 31);
    std::optional<std::optional<MusicNowPlaying>> after;
    keep(music->fetchNowPlayingAsync(2s), &after);
    settle();
    EXPECT_EQ(runner.runs(), 3);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, std::nullopt);
    EXPECT_EQ(music->cachedNowPlaying(), std::nullopt) << "a stopped app with nothing loaded clears it";
}

TEST_F(MusicControllerTest, EachControllerHasItsOwnReadInFlight)
{
    MusicController other(runner, workspace, clock);
    runner.answerAlways(Answer::reply(kPlayingAt30).heldUntilReleased());
    std::optional<std::optional<MusicNowPlaying>> a;
    std::optional<std::optional<MusicNowPlaying>> b;
    keep(music->fetchNowPlayingAsync(2s), &a);
    keep(other.fetchNowPlayingAsync(2s), &b);
    // The shared queue runs one script at a time, so the second can be held only after the first
    // is released. The count of two runs shows that neither read took the other for its own.
    ASSERT_TRUE(runner.waitUntilHeld(1));
    runner.release();
    ASSERT_TRUE(runner.waitUntilHeld(1));
    runner.release();
    settle();
    EXPECT_EQ(runner.runs(), 2);
    ASSERT_TRUE(a && *a && b && *b);
}

TEST_F(MusicControllerTest, AMetadataReadWaitsAtLeastAShortWhile)
{
    runner.answerNext(Answer::reply(QStringLiteral("Song|||Band|||Record")).heldUntilReleased());
    std::optional<std::optional<MusicTrackMetadata>> held;
    keep(music->fetchTrackMetadataAsync(QStringLiteral(" abcdef0123456789 "), 100ms), &held);
    ASSERT_TRUE(runner.waitUntilHeld(1));
    advance(299ms);
    EXPECT_FALSE(held) << "0.1 s counts as 0.3 s";
    advance(1ms);
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, std::nullopt);
    // Lets the late script end, since the next read needs the queue it occupies.
    runner.release();
    settle();

    runner.answerNext(Answer::reply(QStringLiteral(" Song ||| Band ||| Record ")));
    std::optional<std::optional<MusicTrackMetadata>> answered;
    keep(music->fetchTrackMetadataAsync(QStringLiteral("abcdef0123456789"), 1s), &answered);
    settle();
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, (MusicTrackMetadata{u"Song"_qs, u"Band"_qs, u"Record"_qs}));

    // A blank ID asks nothing.
    const int runs = runner.runs();
    std::optional<std::optional<MusicTrackMetadata>> blank;
    keep(music->fetchTrackMetadataAsync(QStringLiteral("  "), 1s), &blank);
    settle();
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, std::nullopt);
    EXPECT_EQ(runner.runs(), runs);
}

TEST_F(MusicControllerTest, PlayableIDsFallBackToTheWholeListWhenTheAppCannotSay)
{
    // Three spellings: lower case, with a prefix, and plain. They go into the script bare and in
    // upper case, and are matched with the reply in that form, but the result returns them as the
    // caller wrote them.
    const QStringList ids{u"abcdef0123456789"_qs, u"music:1111111111111111"_qs, u"2222222222222222"_qs};
    struct Case {
        const char* name;
        Answer answer;
        // The whole list comes back when the app fails, answers nothing, or would leave no track
        // at all; in the last case the log still counts 3 dropped.
        QStringList expected;
        QStringList logged;
    } cases[] = {
        {"one dropped", Answer::reply(u"ABCDEF0123456789,2222222222222222,"_qs), {ids[0], ids[2]},
         {u"AppleScript output: ABCDEF0123456789,2222222222222222,"_qs,
          u"queue: dropped 1 unplayable track(s) of 3"_qs}},
        {"none dropped", Answer::reply(u"ABCDEF0123456789,1111111111111111,2222222222222222,"_qs), ids,
         {u"AppleScript output: ABCDEF0123456789,1111111111111111,2222222222222222,"_qs}},
        {"not running", Answer::error(-600), ids, {}},
        {"an empty answer", Answer::reply(QString()), ids, {}},
        {"every entry dropped", Answer::reply(u"3333333333333333,"_qs), ids,
         {u"AppleScript output: 3333333333333333,"_qs, u"queue: dropped 3 unplayable track(s) of 3"_qs}},
    };
    qsizetype seen = 0;
    for (const Case& c : cases) {
        runner.answerNext(c.answer);
        EXPECT_EQ(music->playablePersistentIDs(ids), c.expected) << c.name;
        const QStringList lines = logLines();
        EXPECT_EQ(lines.mid(seen), c.logged) << c.name;
        seen = lines.size();
    }
    const QString sent = runner.scripts().last();
    EXPECT_TRUE(sent.contains(u"repeat with theID in {\"ABCDEF0123456789\", \"1111111111111111\", \"2222222222222222\"}"));

    const int runs = runner.runs();
    // Entries without a usable ID are handed back as they came, not filtered out.
    EXPECT_EQ(music->playablePersistentIDs({u" "_qs, QString()}), (QStringList{u" "_qs, QString()}));
    EXPECT_EQ(runner.runs(), runs) << "no usable ID: nothing asked";
}

} // namespace
} // namespace larkspin
