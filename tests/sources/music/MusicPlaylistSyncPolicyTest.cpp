/*
 * Checks the rules that turn one reading of the Music app into an action for the active playlist.
 * The first test feeds SyncInputs snapshots to decide() and compares the action, attempts, exit
 * reason and clearsPending flag that come back; the small builders at the top write the expected
 * values. Elapsed times are plain inputs, so no clock has to run. The other two tests cover which
 * player states are followed at all, and the log line for each exit reason that the decision table
 * yields.
 */
#include "sources/music/MusicPlaylistSyncPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace MusicPlaylistSyncPolicy;
using namespace std::chrono_literals;

// For decisions that neither start a track nor end the context. attempts and exitReason keep their
// defaults, so the comparison also fails if decide() fills them in.
SyncDecision only(SyncAction action, bool clearsPending = false)
{
    SyncDecision d;
    d.action = action;
    d.clearsPending = clearsPending;
    return d;
}

// The braces follow the member order of SyncDecision. exitReason is the fallback here: it names
// the exit to take when no attempt finds a track, as mismatch-no-next does when nothing follows
// the current one.
SyncDecision enforce(QList<Attempt> attempts, const char* exitReason = "", bool clearsPending = false)
{
    return {SyncAction::enforce, std::move(attempts), QString::fromLatin1(exitReason), clearsPending};
}

// An exit has an empty attempt list: the context ends without trying to start anything.
SyncDecision exitWith(const char* reason, bool clearsPending = false)
{
    return {SyncAction::exit, {}, QString::fromLatin1(reason), clearsPending};
}

// The reason tells apart the causes of a start and reappears in the music log, for example as
// reason=idle-transition.
Attempt next(const char* reason) { return {Enforcement::next, QString::fromLatin1(reason)}; }
Attempt repeat(const char* reason) { return {Enforcement::repeat, QString::fromLatin1(reason)}; }

const QString kIdle = QStringLiteral("idle");
const QString kPlaying = QStringLiteral("playing");
const QString kPaused = QStringLiteral("paused");
constexpr auto off = MusicRepeatMode::off;
constexpr auto all = MusicRepeatMode::all;
constexpr auto one = MusicRepeatMode::one;

// A track outside the list whose Music ID the list does not hold at all.
SyncInputs stranger(MusicRepeatMode mode = off)
{
    // Fields left out keep the SyncInputs defaults, and with those this snapshot leads to an
    // immediate exit with left-active-playlist. The cases built on it set further fields to show
    // what holds that exit back or changes it: a pending track, an ID known in another form, a
    // transient playlist.
    return {.state = kPlaying, .repeatMode = mode, .hasCurrentID = true, .currentIDNormalizes = true, .hasCurrentKey = true};
}

// Lets a table entry alter a shared starting point in place. The snapshot comes in by value, so a
// change made for one case cannot reach another.
SyncInputs with(SyncInputs in, auto change)
{
    change(in);
    return in;
}

TEST(MusicPlaylistSyncPolicy, DecidesEveryDisplayStateOfTheMusicSource)
{
    struct Case {
        const char* name;
        SyncInputs in;
        SyncDecision expected;
    };
    // Limits are pinned from both sides: idle acts at 950 ms and not at 949, a mismatch at 1800 ms
    // and not at 1799, and a pending track shields up to 2399 ms unless pendingWindow says
    // otherwise, as with 7999 of 8000 ms. A case without idleAge or mismatchAge stands for a wait
    // that has not begun, so it expects a start, not an ignore. An expired pending track is
    // cleared when an outside track is judged, but not when idle merely starts its wait.
    const Case cases[] = {
        // Idle after the whole list was played: repeat, or leave.
        {"idle after the cycle, repeat off", {.state = kIdle, .cycleCompleted = true}, exitWith("cycle-complete-idle")},
        {"idle after the cycle, repeat all", {.state = kIdle, .repeatMode = all, .cycleCompleted = true},
         enforce({repeat("cycle-complete")}, "cycle-complete-idle")},
        {"idle after the cycle is not shielded by a pending track",
         {.state = kIdle, .repeatMode = one, .cycleCompleted = true, .pendingSelection = true, .pendingAge = 100ms},
         enforce({repeat("cycle-complete")}, "cycle-complete-idle")},
        // Idle within the list.
        {"idle while the app switches", {.state = kIdle, .pendingSelection = true, .pendingAge = 2399ms, .idleAge = 5000ms},
         only(SyncAction::ignore)},
        {"idle within a scratch-queue window",
         {.state = kIdle, .pendingSelection = true, .pendingAge = 7999ms, .pendingWindow = 8000ms},
         only(SyncAction::ignore)},
        {"idle once the window has passed", {.state = kIdle, .pendingSelection = true, .pendingAge = 2400ms},
         only(SyncAction::startIdleWait)},
        {"first idle", {.state = kIdle}, only(SyncAction::startIdleWait)},
        {"idle not yet long enough", {.state = kIdle, .idleAge = 949ms}, only(SyncAction::ignore)},
        {"idle long enough, repeat off", {.state = kIdle, .idleAge = 950ms},
         enforce({next("idle-transition")}, "idle-no-next")},
        {"idle long enough, repeat all", {.state = kIdle, .repeatMode = all, .idleAge = 950ms},
         enforce({next("idle-transition"), repeat("idle-transition-repeat")}, "idle-no-next")},
        // A track of the list.
        {"playing a member", {.state = kPlaying, .member = true, .mismatchAge = 5000ms}, only(SyncAction::follow)},
        {"paused on a member while a track is pending", {.state = kPaused, .member = true, .pendingSelection = true},
         only(SyncAction::follow)},
        {"repeat one and the app moved on", {.state = kPlaying, .repeatMode = one, .member = true, .repeatOneDrift = true},
         enforce({repeat("repeat-one-drift")})},
        {"another track is no drift under repeat all",
         {.state = kPlaying, .repeatMode = all, .member = true, .repeatOneDrift = true}, only(SyncAction::follow)},
        // Outside the list with a track pending.
        {"landed on the pending track", with(stranger(), [](SyncInputs& i) { i.pendingSelection = true, i.landedOnPending = true; }),
         only(SyncAction::landed)},
        {"pending and still switching", with(stranger(), [](SyncInputs& i) { i.pendingSelection = true, i.pendingAge = 2399ms; }),
         only(SyncAction::ignore)},
        {"pending window passed, then judged", with(stranger(), [](SyncInputs& i) { i.pendingSelection = true, i.pendingAge = 2400ms; }),
         exitWith("left-active-playlist", true)},
        // Outside the list, judged.
        {"nothing to judge the track by", {.state = kPlaying}, only(SyncAction::ignore)},
        {"a title but no Music ID", {.state = kPlaying, .hasCurrentKey = true}, only(SyncAction::startMismatchWait)},
        {"an ID without a normalised form", {.state = kPlaying, .hasCurrentID = true}, only(SyncAction::startMismatchWait)},
        {"an ID the list holds in another form", with(stranger(), [](SyncInputs& i) { i.currentIDInIndex = true; }),
         only(SyncAction::startMismatchWait)},
        {"a track outside a mix", with(stranger(), [](SyncInputs& i) { i.transientPlaylist = true; }),
         only(SyncAction::startMismatchWait)},
        {"a track outside a regular playlist", stranger(), exitWith("left-active-playlist")},
        {"left a regular playlist after its cycle", with(stranger(all), [](SyncInputs& i) { i.cycleCompleted = true; }),
         exitWith("left-active-playlist")},
        // Mismatch.
        {"mismatch after the cycle, repeat off",
         {.state = kPlaying, .cycleCompleted = true, .hasCurrentKey = true, .mismatchAge = 0ms}, exitWith("left-completed-playlist")},
        {"mismatch after the cycle, repeat all", {.state = kPlaying, .repeatMode = all, .cycleCompleted = true, .hasCurrentKey = true},
         enforce({repeat("left-completed-repeat")}, "left-completed-playlist")},
        {"mismatch not yet long enough", {.state = kPlaying, .hasCurrentKey = true, .mismatchAge = 1799ms}, only(SyncAction::ignore)},
        {"mismatch long enough, repeat off", {.state = kPlaying, .hasCurrentKey = true, .mismatchAge = 1800ms},
         enforce({next("mismatch-persisted")}, "mismatch-no-next")},
        {"mismatch long enough, repeat one, pending passed",
         {.state = kPlaying, .repeatMode = one, .hasCurrentKey = true, .pendingSelection = true, .pendingAge = 3000ms,
          .mismatchAge = 1800ms},
         enforce({next("mismatch-persisted"), repeat("mismatch-repeat")}, "mismatch-no-next", true)},
    };
    // Each case is judged on its own, since decide() gets everything through its argument. The
    // trace puts the case name into a failure message, which would otherwise show only the
    // differing values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncDecision d = decide(c.in);
        // Cast to int so that a failure prints plain numbers for the scoped enum.
        EXPECT_EQ(int(d.action), int(c.expected.action));
        // List equality covers order and length too: where both are allowed, the next track must
        // come before the repeat.
        EXPECT_EQ(d.attempts, c.expected.attempts);
        EXPECT_EQ(d.exitReason, c.expected.exitReason);
        EXPECT_EQ(d.clearsPending, c.expected.clearsPending);
    }
}

TEST(MusicPlaylistSyncPolicy, FollowsOnlyThePlayerStatesItKnows)
{
    for (const char* state : {"playing", "paused", "idle"}) {
        EXPECT_TRUE(isFollowedState(QString::fromLatin1(state))) << state;
    }
    // Matching is exact: a capital letter is enough to be refused, and so is an empty state.
    for (const char* state : {"stopped", "Playing", "", "buffering"}) {
        EXPECT_FALSE(isFollowedState(QString::fromLatin1(state))) << state;
    }
}

TEST(MusicPlaylistSyncPolicy, NamesEachAutomaticExitInTheMusicLog)
{
    // These are the five exit reasons that the decision table above expects. A reason added there
    // needs its own log line here as well.
    const struct {
        const char* reason;
        const char* line;
    } cases[] = {
        {"cycle-complete-idle", "playlist context auto-exit: idle after cycle completion p1"},
        {"idle-no-next", "playlist context auto-exit: idle persisted and no next track for p1"},
        {"left-active-playlist", "playlist context auto-exit: now playing left active playlist p1"},
        {"left-completed-playlist", "playlist context auto-exit: now playing left completed playlist p1"},
        {"mismatch-no-next", "playlist context auto-exit: mismatch persisted and no next track for p1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autoExitLine(QString::fromLatin1(c.reason), QStringLiteral("p1")), QString::fromLatin1(c.line));
    }
}

} // namespace
} // namespace larkspin
