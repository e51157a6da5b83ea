/*
 * Drives the music controller's transport calls (play/pause, seek, volume, repeat) against a
 * scripted runner and checks what each call answers and which scripts went out. Most tests walk a
 * table: queue an answer on the runner, start the call with keep(), which stores the result in an
 * optional, run settle(), then compare. The sent scripts pile up over a whole test, so checks on
 * them either count every case or look past a remembered position. In the time-out test the
 * replies are held back and the clock is moved by hand.
 */
#include "tests/sources/music/MusicControllerFixture.h"

#include "sources/music/MusicScripts.h"

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace larkspin::test {

namespace {

class MusicTransportTest : public MusicControllerFixture {};

TEST_F(MusicTransportTest, ToggleAnswersOnlyWhatTheAppSaid)
{
    // A reply counts only when it matches one of the four known words exactly: "Playing" fails
    // where "playing" succeeds. Errors and a missing reply end in failed too, so the caller gets
    // one result for everything that is not a clear answer.
    struct Case {
        const char* name;
        Answer answer;
        MusicToggleResult result;
    } cases[] = {
        {"paused a playing app", Answer::reply(QStringLiteral("paused")), MusicToggleResult::paused},
        {"resumed, or started the cued track", Answer::reply(QStringLiteral("playing")), MusicToggleResult::playing},
        {"stopped with nothing cued", Answer::reply(QStringLiteral("no-context")), MusicToggleResult::noContext},
        {"not running, not started", Answer::reply(QStringLiteral("not-running")), MusicToggleResult::notRunning},
        {"an empty reply", Answer::reply(QString()), MusicToggleResult::failed},
        {"another letter case", Answer::reply(QStringLiteral("Playing")), MusicToggleResult::failed},
        {"any other text", Answer::reply(QStringLiteral("failed")), MusicToggleResult::failed},
        {"returned nothing", Answer::null(), MusicToggleResult::failed},
        {"the app is busy", Answer::error(-1712), MusicToggleResult::failed},
        {"no consent", Answer::error(-1743), MusicToggleResult::failed},
    };
    for (const Case& c : cases) {
        runner.answerNext(c.answer);
        // Starts empty for each case, so a call that never finishes shows up as a mismatch and
        // cannot pass on the result of the case before.
        std::optional<MusicToggleResult> result;
        keep(music->togglePlayPause(), &result);
        settle();
        EXPECT_EQ(result, c.result) << c.name;
    }
    // Ten cases must give exactly ten copies of the toggle script. A retry after the busy error,
    // or a query sent ahead of the toggle, would make the list longer and fail here.
    EXPECT_EQ(sent(), QStringList(std::size(cases), MusicScripts::togglePlayPause()));
    EXPECT_EQ(launches(), 0) << "the toggle never starts the app";
}

TEST_F(MusicTransportTest, PauseIfPlayingIsTrueOnlyWhenItPaused)
{
    // Whitespace around the reply is ignored, so "  paused\n" still counts as paused. Everything
    // else, errors included, reads as "did not pause".
    struct Case {
        Answer answer;
        bool paused;
    } cases[] = {
        {Answer::reply(QStringLiteral("paused")), true},
        {Answer::reply(QStringLiteral("not-playing")), false},
        {Answer::reply(QStringLiteral("not-running")), false},
        {Answer::reply(QStringLiteral("  paused\n")), true},
        {Answer::error(-600), false},
        {Answer::null(), false},
    };
    for (const Case& c : cases) {
        runner.answerNext(c.answer);
        std::optional<bool> paused;
        keep(music->pauseIfPlaying(), &paused);
        settle();
        // An empty optional is not equal to false, so the cases that expect false still demand
        // that the call finished.
        EXPECT_EQ(paused, c.paused) << c.answer.outcome.errorText().toStdString();
    }
    EXPECT_EQ(launches(), 0);
}

TEST_F(MusicTransportTest, SeekAndVolumeSendTheirValueOrNothing)
{
    // Being constexpr, these two can be used in the lambdas below without a capture.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Positions below zero become 0.0 and keep one decimal. Volumes are held to 0..1, then scaled
    // to a whole percentage with halves going up: 0.555 gives 55.5 and so 56, 0.005 gives 0.5 and
    // so 1, 0.004 gives 0.4 and so 0. Values that are not finite have no sensible limit to fall
    // back on, so no script may go out for them.
    struct Case {
        const char* name;
        std::function<void(MusicController&)> send;
        // The line that carries the value; none when nothing is sent.
        std::optional<QString> line;
    } cases[] = {
        {"seek back before the start", [](MusicController& m) { m.setPlayerPosition(-5); },
         u"      set player position to 0.0"_qs},
        {"seek to a whole second", [](MusicController& m) { m.setPlayerPosition(42); },
         u"      set player position to 42.0"_qs},
        {"seek to not-a-number", [](MusicController& m) { m.setPlayerPosition(nan); }, std::nullopt},
        {"seek to infinity", [](MusicController& m) { m.setPlayerPosition(inf); }, std::nullopt},
        {"volume, half up", [](MusicController& m) { m.setPlayerVolume(0.555); }, u"      set sound volume to 56"_qs},
        {"volume past the top", [](MusicController& m) { m.setPlayerVolume(1.7); }, u"      set sound volume to 100"_qs},
        {"volume below zero", [](MusicController& m) { m.setPlayerVolume(-0.2); }, u"      set sound volume to 0"_qs},
        {"volume just under a step", [](MusicController& m) { m.setPlayerVolume(0.004); },
         u"      set sound volume to 0"_qs},
        {"volume on a half step", [](MusicController& m) { m.setPlayerVolume(0.005); },
         u"      set sound volume to 1"_qs},
        {"volume of not-a-number", [](MusicController& m) { m.setPlayerVolume(nan); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // The runner's list is not cleared between cases; this position separates the script of
        // this case from those of earlier ones.
        const qsizetype before = sent().size();
        c.send(*music);
        // Read straight after the call, with no settle() in between: the script has to be on
        // record by then.
        const QStringList now = sent().mid(before);
        if (!c.line) {
            EXPECT_TRUE(now.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(now.size(), 1) << c.name;
        // The text is split so that one entire line must match, indentation included. A plain
        // substring search would accept "volume to 1" inside "volume to 100".
        EXPECT_TRUE(now.front().split(u'\n').contains(*c.line)) << c.name << "\n" << now.front().toStdString();
    }
    EXPECT_EQ(launches(), 0) << "neither seeking nor the volume starts the app";
}

TEST_F(MusicTransportTest, VolumeReadsAsAFractionOrNothing)
{
    struct Case {
        Answer answer;
        std::optional<double> volume;
    } cases[] = {
        {Answer::reply(QStringLiteral("75")), 0.75},
        {Answer::reply(QStringLiteral(" 100\n")), 1.0},
        {Answer::reply(QStringLiteral("140")), 1.0},
        {Answer::reply(QStringLiteral("-3")), 0.0},
        {Answer::reply(QString()), std::nullopt},
        {Answer::reply(QStringLiteral("loud")), std::nullopt},
        {Answer::reply(QStringLiteral("nan")), std::nullopt},
        {Answer::error(-600), std::nullopt},
    };
    for (const Case& c : cases) {
        // Queued twice because each case reads the volume twice, first blocking and then as a
        // task; both must agree.
        runner.answerNext(c.answer);
        runner.answerNext(c.answer);
        const QString label = c.answer.outcome.descriptor ? c.answer.outcome.descriptor->description : u"error"_qs;
        // The blocking read belongs off the main thread, as its callers run it.
        EXPECT_EQ(SerialQueue(u"volume reader"_qs).runBlocking([&] { return music->fetchPlayerVolume(); }), c.volume)
            << label.toStdString();
        // The outer optional tells whether the task finished, the inner one whether there was a
        // volume. Without the two levels, a read that never ended would look like a read that
        // found nothing.
        std::optional<std::optional<double>> awaited;
        keep(music->fetchPlayerVolumeAsync(800ms), &awaited);
        settle();
        ASSERT_TRUE(awaited) << label.toStdString();
        EXPECT_EQ(*awaited, c.volume) << label.toStdString();
    }
}

TEST_F(MusicTransportTest, SlowReadsGiveUpOnTheClockNoSoonerThanATenthOfASecond)
{
    // The held reply says "one", which neither case expects. If it got through after the time-out,
    // the mode would change visibly.
    runner.answerAlways(Answer::reply(QStringLiteral("one")).heldUntilReleased());
    struct Case {
        const char* name;
        std::optional<MusicRepeatMode> fallback;
        MusicRepeatMode answer;
    } cases[] = {
        {"no fallback", std::nullopt, MusicRepeatMode::off},
        {"a fallback", MusicRepeatMode::all, MusicRepeatMode::all},
    };
    for (const Case& c : cases) {
        std::optional<MusicRepeatMode> mode;
        keep(music->fetchRepeatModeAsync(50ms, c.fallback), &mode);
        // The read must have reached the runner before the clock moves, or the test would not be
        // timing a request that is under way.
        ASSERT_TRUE(runner.waitUntilHeld(1));
        // The 50 ms asked for are raised to 100 ms: at 99 ms there is still no answer, and one
        // more millisecond brings the fallback, or off when none was given.
        advance(99ms);
        EXPECT_FALSE(mode) << c.name << ": a time-out under 0.1 s still waits 0.1 s";
        advance(1ms);
        EXPECT_EQ(mode, c.answer) << c.name;
        runner.release();
        settle();
        EXPECT_EQ(mode, c.answer) << c.name << ": the late reply is dropped";
    }
    // The same lower limit holds for the volume, even with a time-out of zero. The outer optional
    // fills at 100 ms while the inner one stays empty, as a volume has no fallback.
    std::optional<std::optional<double>> volume;
    keep(music->fetchPlayerVolumeAsync(0ms), &volume);
    ASSERT_TRUE(runner.waitUntilHeld(1));
    advance(99ms);
    EXPECT_FALSE(volume);
    advance(1ms);
    ASSERT_TRUE(volume);
    EXPECT_EQ(*volume, std::nullopt);
}

TEST_F(MusicTransportTest, RepeatOperationsAnswerWhatTheAppReports)
{
    // Unknown or missing replies and errors read as off, and "kRp1" is taken as one just like the
    // word.
    struct Case {
        Answer answer;
        MusicRepeatMode mode;
    } cases[] = {
        {Answer::reply(QStringLiteral("all")), MusicRepeatMode::all},
        {Answer::reply(QStringLiteral("one")), MusicRepeatMode::one},
        {Answer::reply(QStringLiteral("off")), MusicRepeatMode::off},
        {Answer::reply(QStringLiteral("kRp1")), MusicRepeatMode::one},
        {Answer::reply(QString()), MusicRepeatMode::off},
        {Answer::error(-1743), MusicRepeatMode::off},
        {Answer::null(), MusicRepeatMode::off},
    };
    using Operation = std::function<QCoro::Task<MusicRepeatMode>(MusicController&)>;
    // The three operations share one table because each must report the app's reply and not its
    // own argument: setting one while the app says "all" answers all.
    const std::pair<const char*, Operation> operations[] = {
        {"step", [](MusicController& m) { return m.cycleRepeatMode(); }},
        {"set", [](MusicController& m) { return m.setRepeatMode(MusicRepeatMode::one); }},
        // The app answered, if with a failure: its word, not the fallback.
        {"read", [](MusicController& m) { return m.fetchRepeatModeAsync(2s, MusicRepeatMode::all); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const Case& c : cases) {
            runner.answerNext(c.answer);
            std::optional<MusicRepeatMode> mode;
            keep(operation(*music), &mode);
            settle();
            EXPECT_EQ(mode, c.mode) << name << " " << c.answer.outcome.errorText().toStdString();
        }
    }
    const QStringList texts = sent();
    ASSERT_EQ(texts.size(), 3 * qsizetype(std::size(cases)));
    EXPECT_EQ(texts.front(), MusicScripts::cycleRepeatMode());
    // Seven answers per operation put the step scripts at 0 to 6, so index 7 is the first script
    // of the set operation.
    EXPECT_EQ(texts[std::size(cases)], MusicScripts::setRepeatMode(MusicRepeatMode::one));
    EXPECT_EQ(texts.back(), MusicScripts::repeatMode());
}

} // namespace

} // namespace larkspin::test
