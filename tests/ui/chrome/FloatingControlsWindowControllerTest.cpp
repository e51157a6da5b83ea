// The floating controls row's controller over a fake window on a manual
// clock: when the row hangs under the panel, when its content shows and
// fades, and that nothing it waits for outlives a detach.
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingRowPolicy.h"

#include "tests/support/ManualClockFixture.h"
#include "tests/ui/chrome/FakeFloatingRowWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeRowParent;
using test::FakeRowWindow;

// Puts one controller, one fake parent and a manual clock behind each test. Nothing moves until a
// test calls advance(), so a timer due at 4 s can be checked at 3.999 s and again at 4 s.
class FloatingRowController : public test::ManualClockTest {
protected:
    // The services capture the fixture by this and read its members when called, so a test can
    // move pointer at any moment. The controller is the first member here: window, windowsMade,
    // pointer and lines are initialized after it, so none of these services may run from its
    // constructor.
    FloatingControlsWindowController controller{FloatingControlsWindowController::Services{
        .clock = clock,
        .makeWindow =
            [this](FloatingControlsWindowController&) {
                ++windowsMade;
                auto made = std::make_unique<FakeRowWindow>();
                // The controller receives ownership; the fixture keeps only a raw pointer to look
                // at, which is good for as long as the controller holds the window.
                window = made.get();
                return made;
            },
        .pointer = [this] { return pointer; },
        .log = [this](const QString& message, const QString& category) {
            // The category goes in front, which is why the expected lines below begin with
            // "player: ".
            lines.push_back(category + u": "_qs + message);
        },
    }};
    FakeRowParent parent;
    FakeRowWindow* window = nullptr;
    int windowsMade = 0;
    // Far from the panel and the row unless a test moves it.
    QPointF pointer{10, 10};
    QStringList lines;

    bool visible() { return controller.model().visible(); }
    // Needs all three: a window was made, it hangs on this very parent, and it is on screen. The
    // null test comes first because no window exists before the first successful attach.
    bool attached() const { return window && window->parent == &parent && window->visible; }
    // Matches on the start only, so an attach line counts whatever geometry follows it.
    qsizetype linesStarting(const QString& start) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
};

TEST_F(FloatingRowController, HangsCentredUnderTheParentAtItsLevelAndLogsTheAttach)
{
    parent.levelValue = 0;
    ASSERT_TRUE(controller.attach(parent));
    ASSERT_TRUE(attached());
    // The parent's centre is 500 + 300 / 2 = 650, and half the row's 270 is 135, so x is 515.
    // Coordinates grow upwards: y is 400 - 68 = 332, which puts the row's top edge on the panel's
    // bottom edge.
    EXPECT_EQ(window->frameValue, (FrameRect{515, 332, 270, 68}));
    EXPECT_EQ(window->level, 0);
    EXPECT_TRUE(visible());
    EXPECT_EQ(lines, (QStringList{
                         u"player: floating row: attach parent=(500,400 300x200) row=(515,332 270x68) "
                         "screenVisible=(0,0 1440x876) level=0"_qs,
                         u"player: floating row: shown"_qs,
                     }));
}

TEST_F(FloatingRowController, AParentThatShowsWithinTheWaitIsAttachedAtTheNextLook)
{
    parent.visible = false;
    EXPECT_FALSE(controller.attach(parent));
    EXPECT_EQ(windowsMade, 0) << "no window before a parent shows";
    // Looks fall at 80, 160, 240 and 320 ms. The parent shows at 300, so the look at 240 missed
    // it; 319 is still too early and 320 finds it.
    advance(300ms);
    parent.visible = true;
    advance(19ms);
    EXPECT_FALSE(attached()) << "looked before the next 80 ms step";
    advance(1ms);
    EXPECT_TRUE(attached());
    EXPECT_TRUE(visible());
    EXPECT_FALSE(controller.isWaitingForParent());
}

TEST_F(FloatingRowController, AParentHiddenLongerThanTheWaitIsNeverAttachedByThatRequest)
{
    parent.visible = false;
    controller.attach(parent);
    // 20 looks at 80 ms apart make 1600 ms.
    advance(1600ms);
    EXPECT_FALSE(controller.isWaitingForParent()) << "gives up after the 20th look";
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // The request has expired, so showing the parent now must have no effect; only another attach
    // could bring the row up.
    parent.visible = true;
    advance(2s);
    EXPECT_EQ(windowsMade, 0);
    EXPECT_FALSE(visible());
}

TEST_F(FloatingRowController, ASecondAttachOnlyPlacesTheRowAgain)
{
    controller.attach(parent);
    // Leaves 1 s of the 4 s hide that the first attach armed. If the second attach armed its own,
    // the row would still be up at the end of this test.
    advance(3s);
    parent.frameValue = FrameRect{600, 400, 300, 200};
    EXPECT_TRUE(controller.attach(parent));
    // The new centre is 600 + 150 = 750, less half the row's width: 615.
    EXPECT_EQ(window->frameValue.x, 615);
    EXPECT_EQ(linesStarting(u"player: floating row: attach"_qs), 1);
    EXPECT_EQ(windowsMade, 1);
    advance(999ms);
    EXPECT_TRUE(visible());
    advance(1ms);
    EXPECT_FALSE(visible()) << "the first attach's 4 s, not a fresh one";
    EXPECT_EQ(lines.last(), u"player: floating row: hidden (fade elapsed, pointer away)"_qs);
}

TEST_F(FloatingRowController, FollowsTheParentAndLetsGoNearTheScreensBottom)
{
    controller.attach(parent);
    parent.moveTo(FrameRect{200, 300, 400, 200});
    // Centre 200 + 200 = 400, so x is 400 - 135 = 265; y is 300 - 68 = 232.
    EXPECT_EQ(window->frameValue, (FrameRect{265, 232, 270, 68}));

    // The screen's usable area starts at 0: the row's glyphs must stay above it.
    parent.moveTo(FrameRect{200, 69, 400, 200});
    EXPECT_TRUE(attached()) << "row bottom at 1, its glyphs' lower edge at 19";
    // The row's bottom is now 50 - 68 = -18, and its glyphs' lower edge, 18 higher, is exactly 0.
    // Touching the edge of the usable area already counts as off it.
    parent.moveTo(FrameRect{200, 50, 400, 200});
    EXPECT_FALSE(attached());
    EXPECT_EQ(window->parent, nullptr);
    EXPECT_FALSE(visible());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the first show's hide went with it";

    parent.moveTo(FrameRect{200, 300, 400, 200});
    EXPECT_FALSE(attached()) << "back only with the next attach";
    EXPECT_TRUE(controller.attach(parent));
}

// The desktop leaves a window's children on screen when it hides.
TEST_F(FloatingRowController, GoesWhenItsParentHides)
{
    // The attach has also armed the hide after 4 s, so the empty timer list below shows that
    // hiding the parent cancels it.
    controller.attach(parent);
    parent.setShown(false);
    EXPECT_FALSE(attached());
    EXPECT_FALSE(visible());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    parent.setShown(true);
    EXPECT_FALSE(attached()) << "back only with the next attach";
}

TEST_F(FloatingRowController, TheOnScreenTestUsesTheScreensUsableArea)
{
    struct Case {
        const char* what;
        double screenBottom;
        bool attaches;
    };
    // Parent at y 400: the row's glyphs end at 332 + 18 = 350.
    const Case cases[] = {
        {"usable area from the very bottom", 0, true},
        {"a dock below, short of the glyphs", 349, true},
        {"a dock reaching the glyphs", 350, false},
        {"a dock above them", 380, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Raises only the bottom edge: the height shrinks by the same amount, so the top stays at
        // 876. At 349 the glyphs' edge at 350 is still above it; at 350 the two are equal and the
        // attach fails.
        parent.screen = FrameRect{0, c.screenBottom, 1440, 876 - c.screenBottom};
        EXPECT_EQ(controller.attach(parent), c.attaches);
        EXPECT_EQ(attached(), c.attaches);
        // Without this the next round's attach would find the row already hanging and merely place
        // it again.
        controller.detach();
    }
    parent.screen.reset();
    EXPECT_FALSE(controller.attach(parent)) << "no screen at all";
}

// The margin lies between 5 and 7 points and surrounds one rectangle that encloses both panel and
// row. The last case proves the enclosing: (505,340) is 10 left of the row and 60 below the panel,
// near neither alone, but inside x 500 to 800 and y 332 to 600.
TEST_F(FloatingRowController, ADueHideWaitsWhileThePointerLingersNearThePanelOrTheRow)
{
    struct Case {
        const char* what;
        QPointF pointer;
        bool staysUp;
    };
    // Parent (500,400 300x200), row (515,332 270x68).
    const Case cases[] = {
        {"over the panel", {650, 500}, true},
        {"5 left of the panel", {495, 500}, true},
        {"7 left of the panel", {493, 500}, false},
        {"5 above the panel", {650, 605}, true},
        {"7 above the panel", {650, 607}, false},
        {"5 below the row", {650, 327}, true},
        {"7 below the row", {650, 325}, false},
        {"beside the row, under the panel's corner", {505, 340}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.attach(parent);
        controller.show();
        pointer = c.pointer;
        // The delay is in seconds. When it falls due the pointer is looked at; near means the same
        // delay is armed again, which is why one more second is enough once the pointer has left.
        controller.scheduleHide(1);
        advance(1s);
        EXPECT_EQ(visible(), c.staysUp);
        EXPECT_EQ(controller.isHidePending(), c.staysUp) << "asks again after the same delay";
        pointer = {10, 10};
        advance(1s);
        EXPECT_FALSE(visible()) << "fades once the pointer has gone";
        controller.detach();
    }
}

TEST_F(FloatingRowController, ShowDropsAPendingHideAndALaterLeaveStartsAFreshDelay)
{
    controller.attach(parent);
    advance(2s);
    // Comes 2 s into the first show, so the hide due at 4 s would fire during the next 5 s if
    // show() left it armed.
    controller.show();
    advance(5s);
    EXPECT_TRUE(visible()) << "the first show's hide was dropped";
    EXPECT_EQ(linesStarting(u"player: floating row: shown"_qs), 1) << "shown again is not logged";
    controller.scheduleHide(1);
    advance(900ms);
    // At 900 ms the older hide has 100 ms to go. The check at 1800 ms is past its end at 1000 but
    // before the newer one's end at 1900.
    controller.scheduleHide(1);
    advance(900ms);
    EXPECT_TRUE(visible()) << "the newer hide replaced the older";
    advance(100ms);
    EXPECT_FALSE(visible());
}

TEST_F(FloatingRowController, DetachDropsEverythingPendingAndArmsNothing)
{
    controller.attach(parent);
    FakeRowParent other;
    other.visible = false;
    // Leaves two different things pending at once: the hide armed by the first attach and the wait
    // for a parent that is not showing. One detach has to drop both.
    controller.attach(other);
    ASSERT_TRUE(controller.isHidePending());
    ASSERT_TRUE(controller.isWaitingForParent());

    controller.detach();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(window->visible);
    // Shows the second parent after the detach, so that a wait left behind would attach to it and
    // add a log line.
    other.visible = true;
    const QStringList before = lines;
    advance(10s);
    EXPECT_EQ(lines, before) << "nothing fired after the detach";
    EXPECT_FALSE(attached());

    controller.show();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "a show while detached arms nothing";
}

TEST_F(FloatingRowController, AHideAskedForAtOnceDoesNotSpinWhileThePointerRests)
{
    controller.attach(parent);
    pointer = {650, 500};
    // Repeating a delay of 0 would fire again at once for as long as the pointer rests, and time
    // would never move on. The repeat is therefore spaced by pointerRecheck instead of the delay
    // asked for.
    controller.scheduleHide(0);
    advance(0ms);
    EXPECT_TRUE(visible());
    advance(FloatingControlsWindowController::pointerRecheck);
    EXPECT_TRUE(controller.isHidePending());
    pointer = {10, 10};
    advance(FloatingControlsWindowController::pointerRecheck);
    EXPECT_FALSE(visible());

    // A delay that is no number of seconds counts as none.
    controller.show();
    controller.scheduleHide(std::nan(""));
    advance(0ms);
    EXPECT_FALSE(visible());
}

// A frame that is absent or empty contributes nothing. With the row alone, y 150 is out of reach
// because the row's top is at 100; adding the panel brings the point between them in.
TEST(FloatingRowPolicy, ThePointerCountsAsNearOnlyWithinTheMarginOfAShownFrame)
{
    const FrameRect panel{0, 100, 100, 100};
    const FrameRect row{0, 32, 100, 68};
    struct Case {
        const char* what;
        std::optional<FrameRect> row;
        std::optional<FrameRect> parent;
        QPointF pointer;
        bool near;
    };
    // The margin is 6 and the range is half open: 0 - 6 = -6 is inside, 100 + 6 = 106 is not. An
    // empty frame has to be dropped before the margin is added, or it would grow into a small area
    // around (0,0) and catch the last pointer.
    const Case cases[] = {
        {"neither shows", std::nullopt, std::nullopt, {50, 150}, false},
        {"only the row shows, over the panel", row, std::nullopt, {50, 150}, false},
        {"only the row shows, over it", row, std::nullopt, {50, 50}, true},
        {"both, between them", row, panel, {50, 100}, true},
        {"left margin's edge", std::nullopt, panel, {-6, 150}, true},
        {"right margin's edge is outside", std::nullopt, panel, {106, 150}, false},
        {"an empty frame adds nothing", FrameRect{}, std::nullopt, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FloatingRowPolicy::pointerNear(c.row, c.parent, c.pointer), c.near);
    }
}

} // namespace
} // namespace larkspin
