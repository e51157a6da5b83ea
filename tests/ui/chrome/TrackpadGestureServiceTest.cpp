/*
 * Feeds scroll events into a TrackpadGestureService on a manual clock and checks what comes out:
 * track commits, volume levels, haptic taps, log lines and the live state a view would show. The
 * fixture builds the service on first use and wires its callbacks to plain members, which the
 * tests change beforehand or midway and read afterwards. A gesture is began, any number of changed
 * events, then ended or cancelled. Time passes only through advance(), so spacing, throttling and
 * linger are tested to the millisecond.
 */
#include "ui/chrome/TrackpadGestureService.h"

#include "tests/support/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace larkspin::test {

namespace {

using namespace std::chrono_literals;
using Phase = GestureScrollEvent::Phase;

class RecordingHaptics : public HapticFeedback {
public:
    void perform(HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<HapticPattern> played;
};

struct Move {
    double dx;
    double dy;
};

class TrackpadGestureServiceTest : public ManualClockTest {
protected:
    // Built on the first call and then kept for the whole test. The callbacks read the fixture's
    // members when they are called, so a test can change `enabled` or `base` later and the service
    // sees the new value.
    TrackpadGestureService& service()
    {
        if (!service_) {
            service_ = std::make_unique<TrackpadGestureService>(
                clock,
                TrackpadGestureService::Callbacks{
                    .isGestureWindow = [this](QWindow* w) { return w == panel; },
                    .isEnabled = [this] { return enabled; },
                    .onNext = [this] { ++nexts; },
                    .onPrevious = [this] { ++previouses; },
                    .volumeBase =
                        [this](QWindow*) {
                            // Counting the questions lets a test show when the service asks for
                            // the base, not just what it does with the answer.
                            ++baseAsked;
                            return base;
                        },
                    .onVolumeChange = [this](double level) { sent.push_back(level); },
                },
                Haptics{[] { return true; }, &haptics},
                [this](const QString& message, const QString& category) {
                    // Category and message are joined with a space, so one string comparison
                    // covers both.
                    logs.push_back(category + QLatin1Char(' ') + message);
                });
        }
        return *service_;
    }

    // The defaults describe a finger on a touchpad over the panel: precise and without momentum. A
    // null window means the panel.
    void send(Phase phase, double dx = 0, double dy = 0, QWindow* window = nullptr, bool precise = true,
              bool momentum = false)
    {
        service().observe(GestureScrollEvent{
            .window = window ? window : panel,
            .precise = precise,
            .momentum = momentum,
            .phase = phase,
            .dx = dx,
            .dy = dy,
        });
    }

    void begin() { send(Phase::began); }
    void move(double dx, double dy) { send(Phase::changed, dx, dy); }
    void end() { send(Phase::ended); }

    // A whole gesture: began, the moves 10 ms apart, ended.
    void gesture(const std::vector<Move>& moves)
    {
        begin();
        for (const Move& m : moves) {
            // The clock moves before each move and not before the lift, so a gesture of n moves
            // ends n times 10 ms after it began.
            advance(10ms);
            move(m.dx, m.dy);
        }
        end();
    }

    // The service only compares window pointers; these stand-ins are never
    // dereferenced, so the test needs no window system.
    int panelTag = 0;
    int otherTag = 0;
    QWindow* panel = reinterpret_cast<QWindow*>(&panelTag);
    QWindow* other = reinterpret_cast<QWindow*>(&otherTag);

    bool enabled = true;
    std::optional<double> base = 0.5;
    int baseAsked = 0;
    int nexts = 0;
    int previouses = 0;
    std::vector<double> sent;
    std::vector<QString> logs;
    RecordingHaptics haptics;

private:
    // Declared last and so destroyed first, while the members its callbacks point to still exist.
    std::unique_ptr<TrackpadGestureService> service_;
};

TEST_F(TrackpadGestureServiceTest, SwipeCommitsPastSixtyPointsWhenClearlyHorizontal)
{
    // What counts is the net movement at the lift. In the last case the sum passes 60 but comes
    // back to 30, so nothing is committed. Across must also be at least 1.5 times up or down: 61
    // against 20 is enough, 61 against 45 is about 1.36 and is not.
    const struct {
        const char* name;
        std::vector<Move> moves;
        int nexts, previouses;
    } cases[] = {
        {"59 points", {{30, 0}, {29, 0}}, 0, 0},
        {"61 points", {{30, 0}, {31, 0}}, 1, 0},
        {"61 points back", {{-30, 0}, {-31, 0}}, 0, 1},
        {"61 points with a third of it upward", {{30, 10}, {31, 10}}, 1, 0},
        {"61 across, 45 down: not 1.5 times", {{30, 20}, {31, 25}}, 0, 0},
        {"past 60, back to 30", {{40, 0}, {30, 0}, {-40, 0}}, 0, 0},
    };
    // The service lives through all the cases, so its commit count is compared with a running sum,
    // while nexts and previouses start again at 0 for each case.
    int commits = 0;
    for (const auto& c : cases) {
        nexts = previouses = 0;
        advance(1s); // beyond the spacing of the case before
        gesture(c.moves);
        commits += c.nexts + c.previouses;
        EXPECT_EQ(nexts, c.nexts) << c.name;
        EXPECT_EQ(previouses, c.previouses) << c.name;
        EXPECT_EQ(service().commitCount(), commits) << c.name;
        EXPECT_FALSE(service().armed()) << c.name;
    }
}

TEST_F(TrackpadGestureServiceTest, ASecondCommitWithinSpacingIsDropped)
{
    gesture({{70, 0}});
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(service().lastDirection(), TrackpadGestureService::Direction::next);
    advance(600ms); // the next lift comes 0.61 s after the first commit
    gesture({{-70, 0}});
    EXPECT_EQ(previouses, 0) << "within 0.65 s";
    EXPECT_EQ(service().commitCount(), 1);
    // With the 10 ms inside the gesture, the next lift comes 0.66 s after the first commit but
    // only 50 ms after the dropped one. That it commits shows that a dropped swipe does not
    // restart the spacing.
    advance(40ms);
    gesture({{-70, 0}});
    EXPECT_EQ(previouses, 1);
    EXPECT_EQ(service().lastDirection(), TrackpadGestureService::Direction::previous);
    EXPECT_EQ(service().commitCount(), 2);
}

TEST_F(TrackpadGestureServiceTest, ArmingFollowsTheDistanceAndTapsOncePerArming)
{
    begin();
    EXPECT_TRUE(service().isTracking());
    move(61, 0);
    EXPECT_TRUE(service().armed());
    // Charge is the distance over 60, held at 1: 61 gives 1 and 30 gives 0.5. Live travel is a
    // quarter of the distance: 61 gives 15.25 and 70 gives 17.5.
    EXPECT_DOUBLE_EQ(service().charge(), 1);
    EXPECT_DOUBLE_EQ(service().liveTravel(), 15.25);
    move(-31, 0);
    EXPECT_FALSE(service().armed()) << "back to 30 disarms";
    EXPECT_DOUBLE_EQ(service().charge(), 0.5);
    move(40, 0);
    EXPECT_TRUE(service().armed());
    EXPECT_DOUBLE_EQ(service().liveTravel(), 17.5);
    // The sum is now 170, a quarter of which would be 42.5; the travel stops at 18. The swipe was
    // armed already, so this move adds no tap.
    move(100, 0);
    EXPECT_DOUBLE_EQ(service().liveTravel(), 18) << "travel is bounded";
    end();
    EXPECT_EQ(nexts, 1);
    // Armed at the lift: its level change was the commit's tap, no generic one after it.
    EXPECT_EQ(haptics.played, (std::vector{HapticPattern::levelChange, HapticPattern::levelChange}));
    EXPECT_FALSE(service().isTracking());
    EXPECT_FALSE(service().armed());
    EXPECT_DOUBLE_EQ(service().liveTravel(), 0);
    EXPECT_DOUBLE_EQ(service().charge(), 0);
}

TEST_F(TrackpadGestureServiceTest, DiagonalLeavesTheAxisOpenUntilOneSideDominates)
{
    begin();
    move(10, 10);
    move(10, 10);
    EXPECT_FALSE(service().armed());
    EXPECT_FALSE(service().hasVolumeLevel()) << "no slide while undecided";
    // At 20 across and 20 down neither side dominates, yet the horizontal feedback already follows
    // the fingers: 20 / 4 is 5.
    EXPECT_DOUBLE_EQ(service().liveTravel(), 5);
    EXPECT_DOUBLE_EQ(service().charge(), 20.0 / 60);
    move(50, 0);
    EXPECT_TRUE(service().armed()) << "70 across against 20 down";
    // The sum becomes 70 across and 220 down. Once the axis is settled, a larger vertical part
    // cannot turn the swipe into a volume slide; it only breaks the 1.5 ratio that arming needs.
    move(0, 200);
    EXPECT_FALSE(service().armed()) << "decided horizontal: the vertical part only disarms";
    EXPECT_FALSE(service().hasVolumeLevel());
    EXPECT_TRUE(sent.empty());
}

TEST_F(TrackpadGestureServiceTest, VolumeSlideReachesTheEndAndTapsOnEachArrival)
{
    begin();
    EXPECT_EQ(baseAsked, 1);
    // A full range is 160 points, and a positive dy lowers the level. The level comes from the
    // base of 0.5 and the whole movement so far, not from the last clamped level: after 110 points
    // down it rests at 0, and 40 back up leaves 70, so 0.5 - 70 / 160 = 0.0625. The movement past
    // the end has to be undone before the level rises.
    const struct {
        double dy;
        double level;
    } steps[] = {
        {20, 0.5 - 20.0 / 160}, // decides the axis
        {20, 0.25},
        {40, 0},                // 80 points: the bottom
        {30, 0},                // further keeps it there
        {-40, 0.0625},          // back above 0
        {10, 0},                // and down again
        {-80, 0.5},
        {-120, 1},              // the top
    };
    for (const auto& s : steps) {
        advance(50ms);
        move(0, s.dy);
        ASSERT_TRUE(service().hasVolumeLevel());
        EXPECT_DOUBLE_EQ(service().volumeLevel().value(), s.level) << s.dy;
    }
    // One level change, then an alignment tap for each arrival at an end: the third step, the
    // sixth and the last. The fourth step stays at the bottom and adds none.
    EXPECT_EQ(haptics.played, (std::vector{HapticPattern::levelChange, HapticPattern::alignment,
                                           HapticPattern::alignment, HapticPattern::alignment}));
    EXPECT_DOUBLE_EQ(service().liveTravel(), 0) << "a slide does not move the content";
    end();
    EXPECT_EQ(nexts + previouses, 0);
    EXPECT_EQ(logs.back(), QStringLiteral("gesture trackpad swipe: volume 100% dy=-120"));
}

TEST_F(TrackpadGestureServiceTest, SendsAreThrottledAndTheFinalLevelSentUnlessTooClose)
{
    // Sixteen points are a tenth of the range. In the first case 0.4 goes out at once, 0.3 and 0.2
    // fall within 40 ms, and the lift sends 0.2. In the second 0.2 goes out exactly 40 ms after
    // 0.4, and the lift does not repeat it. In the third the final 0.296875 is about 0.003 from
    // the last send and is dropped, while 0.295 in the fourth is far enough away.
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> moves; // ms before the move, dy
        std::vector<double> sent;
    } cases[] = {
        {"one per 40 ms, the last level at release", {{0, 16}, {10, 16}, {10, 16}}, {0.4, 0.2}},
        {"40 ms after the last send", {{0, 16}, {39, 16}, {1, 16}}, {0.4, 0.2}},
        {"final within 0.004 of the last send", {{0, 16}, {40, 16}, {10, 0.5}}, {0.4, 0.3}},
        {"final 0.005 away", {{0, 16}, {40, 16}, {10, 0.8}}, {0.4, 0.3, 0.295}},
    };
    for (const auto& c : cases) {
        sent.clear();
        begin();
        for (const auto& [ms, dy] : c.moves) {
            advance(std::chrono::milliseconds(ms));
            move(0, dy);
        }
        end();
        ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(sent[i], c.sent[i], 1e-9) << c.name << " send " << i;
        // Outlasts the send spacing and the 0.9 s linger, so the next case starts with no level
        // left over.
        advance(1s);
    }
}

TEST_F(TrackpadGestureServiceTest, LevelLingersAfterASlideAndANewGestureKeepsItUntilItEnds)
{
    gesture({{0, 40}});
    ASSERT_TRUE(service().hasVolumeLevel());
    // One millisecond short of the linger and then the last one, which pins the limit from both
    // sides.
    advance(899ms);
    EXPECT_TRUE(service().hasVolumeLevel());
    advance(1ms);
    EXPECT_FALSE(service().hasVolumeLevel()) << "0.9 s after the slide";

    // A gesture begun within the linger keeps the level while it lasts...
    const struct {
        const char* name;
        std::vector<Move> moves;
    } endings[] = {
        {"a swipe", {{70, 0}}},
        {"a tap without movement", {}},
        {"a slide without a base", {{0, 40}}},
    };
    for (const auto& e : endings) {
        base = 0.5;
        gesture({{0, 40}});
        advance(500ms);
        // With no base the gesture cannot start a slide of its own, so a level seen from here on
        // is the one left by the slide before. This matters for the third ending, which does move
        // vertically.
        base = std::nullopt;
        begin();
        for (const Move& m : e.moves)
            move(m.dx, m.dy);
        // Longer than the linger. A countdown still running from the earlier slide would clear the
        // level here, so beginning a gesture has to suspend it.
        advance(2s);
        EXPECT_TRUE(service().hasVolumeLevel()) << e.name << ": kept while the fingers are down";
        end();
        // ...and once it ends without a slide the level clears after its own linger.
        advance(899ms);
        EXPECT_TRUE(service().hasVolumeLevel()) << e.name;
        advance(1ms);
        EXPECT_FALSE(service().hasVolumeLevel()) << e.name << ": stuck after the gesture";
        advance(1s);
    }
}

TEST_F(TrackpadGestureServiceTest, LevelClearsWhenAGestureIsCancelledOrMovesToAnotherWindow)
{
    gesture({{0, 40}});
    begin();
    // An ended gesture would let the level linger for 0.9 s. A cancelled one takes it away with no
    // time passing.
    send(Phase::cancelled);
    EXPECT_FALSE(service().hasVolumeLevel()) << "a cancel clears at once";

    gesture({{0, 40}});
    advance(300ms);
    begin();
    move(40, 0);
    // The two moves add up to 80, enough for a commit if they were summed. The event from the
    // other window ends the tracking instead, and the end() below finds no gesture to commit.
    send(Phase::changed, 40, 0, other);
    EXPECT_FALSE(service().isTracking()) << "another window ends the gesture";
    EXPECT_DOUBLE_EQ(service().liveTravel(), 0);
    end();
    EXPECT_EQ(nexts, 0);
    advance(900ms);
    EXPECT_FALSE(service().hasVolumeLevel());
}

TEST_F(TrackpadGestureServiceTest, WheelsMomentumAndNonNumbersAreIgnored)
{
    // Both streams carry 90 points, which would commit if they came from fingers. A mouse wheel is
    // told by the missing precision, a momentum tail by its flag.
    const struct {
        const char* name;
        bool precise, momentum;
    } ignored[] = {{"mouse wheel", false, false}, {"momentum tail", true, true}};
    for (const auto& c : ignored) {
        send(Phase::began, 0, 0, nullptr, c.precise, c.momentum);
        send(Phase::changed, 90, 0, nullptr, c.precise, c.momentum);
        send(Phase::ended, 0, 0, nullptr, c.precise, c.momentum);
        EXPECT_FALSE(service().isTracking()) << c.name;
        EXPECT_EQ(nexts, 0) << c.name;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    begin();
    // A single NaN added to the running sum would make it NaN for the rest of the gesture, and so
    // would infinities of opposite sign. Such moves must be dropped whole: the 30 and 31 that
    // follow still give a charge of 0.5 and then a commit at 61.
    move(nan, 0);
    move(inf, -inf);
    move(30, 0);
    EXPECT_DOUBLE_EQ(service().charge(), 0.5);
    move(31, 0);
    end();
    EXPECT_EQ(nexts, 1) << "the finite moves still count";
}

TEST_F(TrackpadGestureServiceTest, SwitchedOffTheFingersAreFollowedButNothingActs)
{
    // Travel and charge still follow the fingers, with 90 points giving the bounded 18 and a full
    // charge. What is held back is arming, commits, taps, the volume level and its sends.
    enabled = false;
    begin();
    EXPECT_TRUE(service().isTracking());
    move(90, 0);
    EXPECT_FALSE(service().armed());
    EXPECT_DOUBLE_EQ(service().liveTravel(), 18);
    EXPECT_DOUBLE_EQ(service().charge(), 1);
    end();
    begin();
    move(0, 80);
    end();
    EXPECT_EQ(nexts, 0);
    EXPECT_EQ(baseAsked, 0) << "the base is not asked for";
    EXPECT_FALSE(service().hasVolumeLevel());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(haptics.played.empty());
}

TEST_F(TrackpadGestureServiceTest, CommitsAndSlidesAreLoggedUnderGesture)
{
    // Sums are cut towards zero in the log, not rounded: 71.9 becomes 71, 3.7 becomes 3 and -70.5
    // becomes -70.
    gesture({{40, 3.7}, {31.9, 0}});
    advance(1s);
    gesture({{-40, -2}, {-30.5, 0}});
    advance(1s);
    base = 0.25;
    // Up by 40 points from 0.25 is 0.25 + 40 / 160, hence the 50%.
    gesture({{0, -40}});
    EXPECT_EQ(logs, (std::vector<QString>{
                        QStringLiteral("gesture trackpad swipe: next dx=71 dy=3"),
                        QStringLiteral("gesture trackpad swipe: previous dx=-70 dy=-2"),
                        QStringLiteral("gesture trackpad swipe: volume 50% dy=-40"),
                    }));
}

TEST_F(TrackpadGestureServiceTest, InertInstanceNeverActs)
{
    const std::unique_ptr<TrackpadGestureService> stand = TrackpadGestureService::inert(clock);
    TrackpadGestureService& inert = *stand;
    // The same 90 points would commit in a live service. Even the travel stays at 0 here, unlike
    // in a service that is merely switched off, and no timer is left on the clock.
    inert.observe(GestureScrollEvent{.window = panel, .precise = true, .phase = Phase::began});
    inert.observe(GestureScrollEvent{.window = panel, .precise = true, .phase = Phase::changed, .dx = 90});
    inert.observe(GestureScrollEvent{.window = panel, .precise = true, .phase = Phase::ended});
    EXPECT_FALSE(inert.isStarted());
    EXPECT_EQ(inert.commitCount(), 0);
    EXPECT_DOUBLE_EQ(inert.liveTravel(), 0);
    EXPECT_FALSE(inert.hasVolumeLevel());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace

} // namespace larkspin::test
