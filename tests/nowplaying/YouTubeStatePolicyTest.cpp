/*
 * Exercises the pure rules that decide what a YouTube tab's reports may change, from the order of
 * reports to positions, repeat mode and status lines. No clock or service runs here: times are
 * passed in as milliseconds, and what a rule remembers lives in a small value that the caller owns
 * and hands in again. Several tests therefore feed one such value a series of steps whose order
 * matters, while table rows that must not influence each other get a fresh one.
 */
#include "nowplaying/YouTubeStatePolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
namespace SP = YouTubeStatePolicy;
namespace OP = YouTubeTabOrderPolicy;

namespace {

YouTubeTabState stateReport(qint64 seq, qint64 updatedAtMs, const char* reason = nullptr, const char* origin = nullptr)
{
    YouTubeTabState s;
    s.uuid = QStringLiteral("tab-1");
    s.url = QStringLiteral("https://www.youtube.com/watch?v=aaaaaaaaaaa");
    s.seq = seq;
    s.updatedAtMs = updatedAtMs;
    if (reason) {
        s.eventReason = QString::fromLatin1(reason);
    }
    if (origin) {
        s.eventOrigin = QString::fromLatin1(origin);
    }
    return s;
}

const QString kStateURL = QStringLiteral("https://www.youtube.com/watch?v=aaaaaaaaaaa");

} // namespace

TEST(YouTubeTabOrderPolicy, ReportsAreOrderedPerStreamWithATimeToleranceForRestartedPages)
{
    // This ordering lives to the end of the test: tab-1 stands at 9 in it when tab-2 arrives with
    // 1, which is accepted because numbers are only compared within one stream.
    OP::Ordering o;
    EXPECT_EQ(OP::accept(o, stateReport(0, 1000), false), OP::Acceptance::rejectInvalid);
    EXPECT_TRUE(o.seq.empty()) << "a refused report stores nothing";
    EXPECT_EQ(OP::accept(o, stateReport(9, 10'000), false), OP::Acceptance::accept);
    EXPECT_EQ(OP::accept(o, stateReport(9, 10'000), false), OP::Acceptance::accept) << "the same number again";

    // A number below the last one is stale unless its report is later by more than the tolerance.
    // After 9 at 10'000, number 5 at 10'041 is 41 ms later: enough for a pause (40 ms), not for a
    // plain time update, which at 10'250 is still refused because 250 ms must be exceeded.
    struct Case {
        qint64 seq;
        qint64 updatedAtMs;
        const char* reason;
        const char* origin;
        OP::Acceptance expected;
    };
    const Case cases[] = {
        {5, 10'030, "play", nullptr, OP::Acceptance::rejectStale},          // within 40 ms
        {5, 10'041, "pause", nullptr, OP::Acceptance::acceptReset},         // past 40 ms: the page restarted
        {5, 10'041, "timeupdate", "command", OP::Acceptance::acceptReset},  // a command's origin: 40 ms too
        {5, 10'250, "timeupdate", nullptr, OP::Acceptance::rejectStale},    // 250 ms for others
        {5, 10'260, "timeupdate", nullptr, OP::Acceptance::acceptReset},
    };
    for (const Case& c : cases) {
        // Each row starts again from 9 at 10'000. A shared ordering would keep the 5 of an earlier
        // reset, and the next 5 would pass as a repeat.
        OP::Ordering fresh;
        OP::accept(fresh, stateReport(9, 10'000), false);
        EXPECT_EQ(OP::accept(fresh, stateReport(c.seq, c.updatedAtMs, c.reason, c.origin), false), c.expected)
            << c.seq << " at " << c.updatedAtMs << " " << c.reason;
        if (c.expected == OP::Acceptance::acceptReset) {
            EXPECT_EQ(fresh.seq.at(QStringLiteral("uuid:tab-1")), 5) << "the restarted counter replaces 9";
        }
    }

    // The quiet window after a command drops heartbeats and time updates
    // before any ordering; a play is still judged by order.
    OP::Ordering quiet;
    // An empty ordering would accept number 20, so the refusal comes from the quiet flag alone.
    // The padded, mixed-case spelling shows that the reason is trimmed and compared without regard
    // to case.
    EXPECT_EQ(OP::accept(quiet, stateReport(20, 1, "heartbeat"), true), OP::Acceptance::rejectQuiet);
    EXPECT_EQ(OP::accept(quiet, stateReport(20, 1, " TimeUpdate "), true), OP::Acceptance::rejectQuiet);
    EXPECT_TRUE(quiet.seq.empty());
    EXPECT_EQ(OP::accept(quiet, stateReport(20, 1, "play"), true), OP::Acceptance::accept);

    // Streams are kept apart by tab, then by address.
    YouTubeTabState other = stateReport(1, 20'000);
    other.uuid = QStringLiteral("tab-2");
    EXPECT_EQ(OP::accept(o, other, false), OP::Acceptance::accept);
    other.uuid.reset();
    EXPECT_EQ(OP::streamKey(other), QStringLiteral("url:") + kStateURL);
    other.url = QStringLiteral("  ");
    EXPECT_EQ(OP::streamKey(other), QStringLiteral("fallback"));
}

TEST(YouTubeStatePolicy, ALonePausedReportDoesNotStopAPlayingDisplayUntilItsPositionStood045Seconds)
{
    SP::Smoothing m;
    // The first report of a stream is taken as it is.
    EXPECT_TRUE(SP::stabilizedPlaying(m, true, kStateURL, 10.0, {}, {}, 1000, false));
    struct Step {
        qint64 atMs;
        bool playing;
        double position;
        const char* reason;
        bool expected;
    };
    // The steps share one smoothing, so each depends on those before it. The fourth is shown as
    // playing although its report says paused: the position went from 10.0 to 10.5 in the 750 ms
    // since the step before, which outweighs the flag. When the reason is pause, the same flag is
    // believed without a wait.
    const Step steps[] = {
        {1300, false, 10.0, "heartbeat", true},  // a pause candidate starts
        {1600, false, 10.0, "heartbeat", true},  // 0.3 s on: still held
        {1750, false, 10.0, "heartbeat", false}, // 0.45 s on, the position stood: paused
        {2500, false, 10.5, "timeupdate", true}, // the position ran 0.5 s within a second: playing
        {3000, false, 10.5, "pause", false},     // the player's own pause is believed at once
        {3100, true, 10.5, "play", true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SP::stabilizedPlaying(m, s.playing, kStateURL, s.position, QString::fromLatin1(s.reason), {}, s.atMs,
                                       true),
                  s.expected)
            << "at " << s.atMs;
    }
    // A command's report is believed either way; another address restarts.
    EXPECT_FALSE(SP::stabilizedPlaying(m, false, kStateURL, 10.5, {}, QStringLiteral("command"), 3200, true));
    EXPECT_FALSE(SP::stabilizedPlaying(m, false, QStringLiteral("https://www.youtube.com/watch?v=bbbbbbbbbbb"), 0,
                                      QStringLiteral("heartbeat"), {}, 3300, true));
    // Without a playing display the hold does not apply.
    SP::Smoothing idle;
    SP::stabilizedPlaying(idle, true, kStateURL, 10.0, {}, {}, 1000, false);
    // The same pair of reports, 0.3 s apart, gave playing in the first step above. Only the last
    // argument, whether the display plays, differs.
    EXPECT_FALSE(SP::stabilizedPlaying(idle, false, kStateURL, 10.0, QStringLiteral("heartbeat"), {}, 1300, false));
}

TEST(YouTubeStatePolicy, APredictionHoldsAgainstReportsTakenBeforeItsCommandForFourSeconds)
{
    // The arguments after the prediction are the reported play state, when the report was taken
    // and the present time. The second half of the result says whether the prediction overrode the
    // report: at 10'500 a report from 9'000 saying paused is overridden, one saying playing merely
    // agrees.
    SP::Optimistic o{true, 10'000};
    EXPECT_EQ(SP::reconcileOptimistic(o, false, 9'000, 10'500), (SP::Reconciled{true, true}));
    EXPECT_EQ(SP::reconcileOptimistic(o, true, 9'000, 10'500), (SP::Reconciled{true, false}));
    EXPECT_EQ(SP::reconcileOptimistic(o, false, 10'001, 10'600), (SP::Reconciled{false, false}))
        << "a report taken after the command ends the hold";
    EXPECT_FALSE(o.playing);
    SP::Optimistic old{true, 10'000};
    EXPECT_EQ(SP::reconcileOptimistic(old, false, 9'000, 14'001), (SP::Reconciled{false, false}));
    SP::Optimistic none;
    EXPECT_EQ(SP::reconcileOptimistic(none, false, 0, 0), (SP::Reconciled{false, false}));
}

TEST(YouTubeStatePolicy, AHeldRepeatChoiceOutlastsReportsOfOffAndEndsWhenTheTabConfirmsIt)
{
    using R = RepeatModeState;
    struct Case {
        R held, observed, shown;
        bool kept;
    };
    // The hold stays exactly when one side is off and the other is not, and then the side that is
    // on is shown. Where both are on, all wins over one, as with one held and all observed, and
    // the hold ends because the tab does repeat.
    const Case cases[] = {
        {R::off, R::off, R::off, false}, {R::all, R::off, R::all, true},  {R::one, R::off, R::one, true},
        {R::off, R::all, R::all, true},  {R::all, R::all, R::all, false}, {R::one, R::all, R::all, false},
        {R::off, R::one, R::one, true},  {R::all, R::one, R::all, false}, {R::one, R::one, R::one, false},
    };
    for (const Case& c : cases) {
        for (const R shown : {R::off, R::all, R::one}) {
            SP::RepeatOverride held{c.held, 5'000};
            EXPECT_EQ(SP::observeRepeat(shown, c.observed, held, 4'999), c.shown);
            EXPECT_EQ(held, (c.kept ? SP::RepeatOverride{c.held, 5'000} : SP::RepeatOverride{}));
        }
    }

    // Where a change starts: the tab's own report, then the hold, then the display.
    const SP::RepeatOverride held{R::one, 5'000};
    // The first argument is the tab's report, the second the display. A reported off is taken as
    // it is, while a reported one under a displayed all still counts as all. Without a report the
    // hold decides through 4'999; at 5'000 it has ended and the display does.
    EXPECT_EQ(SP::resolvedRepeatMode(R::off, R::all, held, 0), R::off);
    EXPECT_EQ(SP::resolvedRepeatMode(R::one, R::all, held, 0), R::all);
    EXPECT_EQ(SP::resolvedRepeatMode(std::nullopt, R::all, held, 4'999), R::one);
    EXPECT_EQ(SP::resolvedRepeatMode(std::nullopt, R::all, held, 5'000), R::all);

    // The end of the attempts: the tab's mode, or the request held 30 s over a tab stuck at off.
    EXPECT_EQ(SP::finalRepeat(R::all, R::one, 100), (SP::RepeatFinal{R::all, {}}));
    EXPECT_EQ(SP::finalRepeat(R::one, R::all, 100), (SP::RepeatFinal{R::all, {}}));
    EXPECT_EQ(SP::finalRepeat(R::off, R::all, 100), (SP::RepeatFinal{R::all, {}}));
    // The request comes first, the tab's mode second. A tab left at off brings a hold: one
    // requested at 100 stays until 100 + 30'000 = 30'100. The calls above, where the tab does
    // repeat, end without one.
    EXPECT_EQ(SP::finalRepeat(R::one, R::off, 100), (SP::RepeatFinal{R::one, {R::one, 30'100}}));
}

TEST(YouTubeStatePolicy, TheTabsRepeatModeNeverSwitchesRepeatOffByItself)
{
    using R = RepeatModeState;
    struct Case {
        R shown, observed, expected;
    };
    // Read as ranks, off below one below all: the result is the higher of display and report, so a
    // report can raise the mode but not lower it. With one shown, off leaves one.
    const Case cases[] = {
        {R::off, R::all, R::all}, {R::one, R::all, R::all}, {R::off, R::one, R::one},
        {R::all, R::one, R::all}, {R::all, R::off, R::all}, {R::one, R::off, R::one},
        {R::off, R::off, R::off},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SP::observeRepeat(c.shown, c.observed), c.expected);
    }
    // The same rule once a held choice has ended; the hold goes.
    for (const Case& c : cases) {
        SP::RepeatOverride ended{R::one, 1'000};
        EXPECT_EQ(SP::observeRepeat(c.shown, c.observed, ended, 1'000), c.expected);
        EXPECT_EQ(ended, SP::RepeatOverride{});
    }
    EXPECT_EQ(SP::normalizedRepeatMode(QStringLiteral(" ALL ")), R::all);
    EXPECT_EQ(SP::normalizedRepeatMode(QStringLiteral("one")), R::one);
    EXPECT_EQ(SP::normalizedRepeatMode(QStringLiteral("shuffle")), R::off);
    EXPECT_EQ(SP::normalizedRepeatMode(std::nullopt), R::off);
}

TEST(YouTubeStatePolicy, AnAddressEntersTheHistoryOnceWatchedForASecondAndAHalf)
{
    SP::Settle settle;
    // The wait starts at 1'000. The added &t=4 does not restart it: if it did, the call at 2'600
    // would see 0.2 s rather than 1.6 s.
    EXPECT_FALSE(SP::settled(settle, kStateURL, QStringLiteral("live"), 1000));
    EXPECT_FALSE(SP::settled(settle, kStateURL + QStringLiteral("&t=4"), QStringLiteral("live"), 2400)) << "1.4 s";
    EXPECT_TRUE(SP::settled(settle, kStateURL, QStringLiteral("live"), 2600)) << "1.6 s";
    EXPECT_TRUE(SP::settled(settle, kStateURL, QStringLiteral("live"), 9000)) << "and on every report after";
    EXPECT_FALSE(SP::settled(settle, kStateURL, QStringLiteral("state-bridge-stale"), 9000));
    EXPECT_FALSE(SP::settled(settle, QStringLiteral("https://example.com/watch?v=aaaaaaaaaaa"), {}, 9000));
    EXPECT_FALSE(SP::settled(settle, QStringLiteral("https://www.youtube.com/watch?v=bbbbbbbbbbb"), {}, 9100));
}

TEST(YouTubeStatePolicy, APageTitleSplitsIntoTrackAndArtist)
{
    struct Case {
        const char* title;
        std::optional<QString> channel;
        SP::TrackArtist expected;
    };
    // A channel that matches the front of the title, whatever its case, is cut off and becomes the
    // artist in the channel's own spelling. With an unrelated uploader the dash splits the title
    // instead. The ending "- Topic" is dropped from the channel, so "Some Band - Topic" gives
    // "Some Band".
    const Case cases[] = {
        {"Some Band - Night Song", QStringLiteral("Some Band"), {QStringLiteral("Night Song"), QStringLiteral("Some Band")}},
        {"some band | Night Song", QStringLiteral("Some Band"), {QStringLiteral("Night Song"), QStringLiteral("Some Band")}},
        {"Other Artist - Night Song", QStringLiteral("Uploader"), {QStringLiteral("Night Song"), QStringLiteral("Other Artist")}},
        {"Night Song", QStringLiteral("Some Band - Topic"), {QStringLiteral("Night Song"), QStringLiteral("Some Band")}},
        {"Night Song", std::nullopt, {QStringLiteral("Night Song"), QString()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SP::trackAndArtist(QString::fromUtf8(c.title), c.channel), c.expected) << c.title;
    }
    // The channel and its separator alone fall through to the split rules.
    const SP::TrackArtist bare = SP::trackAndArtist(QStringLiteral("Some Band - "), QStringLiteral("Some Band"));
    EXPECT_NE(bare.track, QString());
}

TEST(YouTubeStatePolicy, AReadingNearZeroKeepsTheShownPositionUnlessTheVideoRestarted)
{
    PlayerState shown;
    shown.url = kStateURL;
    shown.position = 40;
    shown.duration = 180;
    const auto at = [&](double position, const char* reason, QString video = QStringLiteral("aaaaaaaaaaa"),
                        bool quiet = false) {
        SP::PositionInputs in;
        in.position = position;
        in.duration = 180;
        in.url = QStringLiteral("https://www.youtube.com/watch?v=") + video;
        in.videoID = video;
        in.reason = QString::fromLatin1(reason);
        in.withinHeartbeatWindow = quiet;
        return SP::resolvedPosition(in, shown);
    };
    EXPECT_EQ(at(0.0, "timeupdate"), 40);
    EXPECT_EQ(at(0.0, "query"), 40);
    EXPECT_EQ(at(0.0, "seeked"), 0) << "any other reason, outside the quiet window";
    EXPECT_EQ(at(0.0, "seeked", QStringLiteral("aaaaaaaaaaa"), true), 40);
    EXPECT_DOUBLE_EQ(at(0.07, "timeupdate"), 0.07);
    EXPECT_DOUBLE_EQ(at(0.5, "timeupdate"), 0.5);
    EXPECT_EQ(at(0.0, "timeupdate", QStringLiteral("bbbbbbbbbbb")), 0) << "another video";
    EXPECT_EQ(at(-3, "seeked"), 0);
    EXPECT_EQ(at(std::numeric_limits<double>::quiet_NaN(), "seeked"), 0);
    EXPECT_EQ(at(500, "seeked"), 180) << "cut to the length";
    // The position helper holds the shown state by reference, so this change counts. One second
    // before the end of 180 a zero is a loop, two seconds before it is not.
    shown.position = 179;
    EXPECT_EQ(at(0.0, "timeupdate"), 0) << "the end of the video: a reading at its start is its loop";
    shown.position = 178;
    EXPECT_EQ(at(0.0, "timeupdate"), 178);
}

TEST(YouTubeStatePolicy, APositionOnlyRefreshShowsOnlyWhatMovedEnough)
{
    PlayerState shown;
    shown.state = QStringLiteral("playing");
    shown.position = 10.0;
    shown.duration = 200;
    PlayerState next = shown;
    next.position = 10.08;
    EXPECT_FALSE(SP::positionOnlyRefresh(shown, next, 5)) << "0.08 s is not worth a publish";
    next.position = 10.2;
    ASSERT_TRUE(SP::positionOnlyRefresh(shown, next, 5));
    EXPECT_EQ(SP::positionOnlyRefresh(shown, next, 5)->updated, 5);
    next.position = 10.0;
    next.duration = 200.3;
    EXPECT_EQ(SP::positionOnlyRefresh(shown, next, 5)->duration, 200.3);

    // The loop back to the start of a one-second video.
    PlayerState tiny;
    tiny.state = QStringLiteral("playing");
    tiny.position = 0.05;
    tiny.duration = 1;
    PlayerState again = tiny;
    again.position = 0.0;
    // The step back is only 0.05 s, less than the 0.08 s refused above, yet it is shown because
    // the video loops. When both states are paused the same step is not.
    ASSERT_TRUE(SP::positionOnlyRefresh(tiny, again, 5));
    EXPECT_EQ(SP::positionOnlyRefresh(tiny, again, 5)->position, 0.0);
    tiny.state = again.state = QStringLiteral("paused");
    EXPECT_FALSE(SP::positionOnlyRefresh(tiny, again, 5));

    // The signature counts the position in half seconds.
    PlayerState a = shown;
    PlayerState b = shown;
    // The position is cut down to whole half seconds: 10.49 × 2 = 20.98 gives 20, as 10.0 does,
    // and 10.5 gives 21. Rounding to the nearest would put 10.49 at 21.
    a.position = 10.0;
    b.position = 10.49;
    EXPECT_EQ(SP::signature(a), SP::signature(b));
    b.position = 10.5;
    EXPECT_NE(SP::signature(a), SP::signature(b));
}

TEST(YouTubeStatePolicy, ATransitionEndsOnTheVideoItWentToOnceThatPlaysOrHasStarted)
{
    YouTubeTabState s = stateReport(1, 1);
    s.readyState = 4;
    s.currentTime = 0.02;
    const QString target = QStringLiteral("bbbbbbbbbbb");
    // After the report come the video it shows, the target if one is known, and the video the
    // change started from. With playing not yet set, the position has to confirm: 0.02 s is too
    // little, 0.06 s enough.
    EXPECT_FALSE(SP::confirmsTransition(s, target, target, {}));
    s.currentTime = 0.06;
    EXPECT_TRUE(SP::confirmsTransition(s, target, target, {}));
    EXPECT_FALSE(SP::confirmsTransition(s, QStringLiteral("ccccccccccc"), target, {})) << "not the target";
    EXPECT_FALSE(SP::confirmsTransition(s, QStringLiteral("aaaaaaaaaaa"), std::nullopt, QStringLiteral("aaaaaaaaaaa")))
        << "no target: still the baseline";
    // Now playing must confirm by itself, with the position at zero. With no target, differing
    // from the baseline is enough; without a video id nothing is confirmed.
    s.currentTime = 0;
    s.readyState = 1;
    s.playing = true;
    EXPECT_TRUE(SP::confirmsTransition(s, target, std::nullopt, QStringLiteral("aaaaaaaaaaa")));
    EXPECT_FALSE(SP::confirmsTransition(s, {}, std::nullopt, {}));
}

TEST(YouTubeStatePolicy, ThePollAndTheHeartbeatJudgeAReportByItsAgeAtTheExactBoundaries)
{
    using U = SP::PollUse;
    struct PollCase {
        qint64 age;
        bool playing;
        bool onYouTube;
        U expected;
    };
    // A negative age, a report stamped ahead of the clock, counts as fresh. 8'000 still belongs to
    // the fresh band, while 15'000, 45'000 and 180'000 each open the next one. At 45'000 the play
    // state decides: playing is dropped, paused is held on a YouTube page up to 179'999.
    const PollCase polls[] = {
        {-500, true, true, U::bridge},         {8'000, true, true, U::bridge},
        {8'001, true, true, U::bridgeRequest}, {14'999, true, true, U::bridgeRequest},
        {15'000, true, true, U::stale},        {44'999, true, true, U::stale},
        {45'000, true, true, U::none},         {45'000, false, true, U::pausedHold},
        {179'999, false, true, U::pausedHold}, {180'000, false, true, U::none},
        {60'000, false, false, U::none},
    };
    for (const PollCase& c : polls) {
        EXPECT_EQ(SP::pollUse(c.age, c.playing, c.onYouTube), c.expected) << c.age;
    }
    EXPECT_EQ(SP::pollSourceWord(U::bridgeRequest), QStringLiteral("bridge"));
    EXPECT_EQ(SP::pollSourceWord(U::stale), QStringLiteral("bridge-stale"));
    EXPECT_EQ(SP::pollSourceWord(U::pausedHold), QStringLiteral("bridge-paused-hold"));

    using H = SP::Heartbeat;
    struct BeatCase {
        bool reachable, playing, onYouTube;
        qint64 age;
        H expected;
    };
    // Each limit must be exceeded: 4'000 and 12'000 bring nothing new, one millisecond more does.
    // A reachable tab playing off YouTube is asked but not paused; an unreachable one is paused as
    // lost even off YouTube, and is not asked.
    const BeatCase beats[] = {
        {true, true, true, 4'000, H::nothing},           {true, true, true, 4'001, H::request},
        {true, true, true, 12'000, H::request},          {true, true, true, 12'001, H::pauseAndRequest},
        {true, true, false, 12'001, H::request},         {true, false, true, 60'000, H::request},
        {false, true, false, 12'000, H::nothing},        {false, true, false, 12'001, H::pauseLost},
        {false, false, true, 60'000, H::nothing},
    };
    for (const BeatCase& c : beats) {
        EXPECT_EQ(SP::heartbeat(c.reachable, c.playing, c.onYouTube, c.age), c.expected)
            << c.reachable << c.playing << c.onYouTube << " " << c.age;
    }
}

TEST(YouTubeStatePolicy, TheSkipCountStepsAtMostOnceASecond)
{
    SP::AdSkip shown;
    using S = YouTubeAdSkip;
    struct Step {
        qint64 atMs;
        S skip;
        std::optional<int> seconds;
        bool changed;
        std::optional<int> shownIn;
    };
    // At 400 and 800 the tab says 4, but 5 was shown less than a second ago, so 4 never appears:
    // 1'200 goes straight to 3. The Skip itself does not wait, appearing 100 ms after that step.
    const Step steps[] = {
        {0, S::countdown, 5, true, 5},   {400, S::countdown, 4, false, 5}, {800, S::countdown, 4, false, 5},
        {1200, S::countdown, 3, true, 3}, {1300, S::available, std::nullopt, true, std::nullopt},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SP::noteAdSkip(shown, true, s.skip, s.seconds, s.atMs), s.changed) << s.atMs;
        EXPECT_EQ(shown.skipIn, s.shownIn) << s.atMs;
    }
    EXPECT_EQ(shown.skip, S::available);
    EXPECT_TRUE(SP::noteAdSkip(shown, false, S::available, std::nullopt, 1400)) << "no ad: no Skip";
    EXPECT_EQ(shown.skip, S::none);
}

TEST(YouTubeStatePolicy, ChromiumWordsTheStatusLinesOnlyWhenItPlaysYouTube)
{
    using St = YouTubeModeStatus;
    EXPECT_FALSE(SP::chromeYouTubeStatus(St::notConnected, false, true, QStringLiteral("Chromium")));
    struct Case {
        St status;
        bool linked;
        std::optional<QString> primary;
        std::optional<QString> secondary;
    };
    const QString add = QStringLiteral("Add Larkspin Companion to Chromium");
    const QString again = QStringLiteral("Then play the song again");
    // Without a link the failing statuses ask for the extension to be added; with one they name
    // what to do in the tab. A linked browser with no tab gets no lines here, leaving the wording
    // to the caller.
    const Case cases[] = {
        {St::ok, false, std::nullopt, std::nullopt},
        {St::noVideo, true, std::nullopt, std::nullopt},
        {St::notConnected, true, QStringLiteral("Can't reach your YouTube tab"),
         QStringLiteral("Check Larkspin Companion in Chromium")},
        {St::extensionDisabled, false, add, again},
        {St::noTab, true, std::nullopt, std::nullopt},
        {St::noTab, false, add, again},
        {St::tabSuspended, true, QStringLiteral("Chromium is holding the song"),
         QStringLiteral("Click its YouTube tab in Chromium once")},
        {St::mutedByPolicy, true, QStringLiteral("Playing muted by Chromium"),
         QStringLiteral("Click its YouTube tab in Chromium once")},
        {St::autoplayBlocked, false, add, again},
    };
    for (const Case& c : cases) {
        const std::optional<StatusDisplay> lines =
            SP::chromeYouTubeStatus(c.status, true, c.linked, QStringLiteral("Chromium"));
        ASSERT_EQ(lines.has_value(), c.primary.has_value()) << toString(c.status).toStdString();
        if (lines) {
            EXPECT_EQ(lines->primary, *c.primary);
            EXPECT_EQ(lines->secondary, c.secondary);
            EXPECT_FALSE(lines->action);
            EXPECT_FALSE(lines->isIdle);
        }
    }
}
