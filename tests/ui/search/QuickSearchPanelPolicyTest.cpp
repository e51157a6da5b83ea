/*
 * Checks the panel's placement and key rules as plain functions, with no window, screen or event
 * loop. Placement takes the visible area and a fixed top edge and returns a frame in bottom-left
 * coordinates, while the key rules turn a key, its modifiers, the composition state and the mode
 * into one action. Most cases are table rows, so a new rule usually needs just a new row.
 */
#include "ui/search/QuickSearchPanelPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace QuickSearchPanelPolicy;
using Kind = KeyAction::Kind;

TEST(QuickSearchPanelPlacement, theTopStaysFixedAndTheBottomStopsAtTheVisibleEdge)
{
    // Bottom-left coordinates: a 1920 × 1080 screen with a 30-point top bar,
    // and a second 1280 × 1024 screen to its left, lower down.
    const FrameRect main{0, 0, 1920, 1050};
    // Its visible area runs from y -200 up to 800, which is where the 800 in leftTop comes from.
    const FrameRect left{-1280, -200, 1280, 1000};
    struct Case {
        const char* name;
        std::optional<FrameRect> visible;
        double height;
        FrameRect frame;
    };
    const double mainTop = 1050 - 0.22 * 1050; // 819
    const double leftTop = 800 - 0.22 * 1000;  // 580
    // The 560 width is centred: (1920 - 560) / 2 = 680, and -1280 + (1280 - 560) / 2 = -920. At
    // 900 high the bottom would be 819 - 900 = -81, so it stops at 0 and the panel keeps its
    // height, its top rising to 900. With no screen the frame is centred on x = 0 and sits at y =
    // 0.
    const Case cases[] = {
        {"bare", main, 56, {680, std::round(mainTop - 56), 560, 56}},
        {"grown", main, 500, {680, std::round(mainTop - 500), 560, 500}},
        {"taller than the room below", main, 900, {680, 0, 560, 900}},
        {"left screen", left, 102, {-920, std::round(leftTop - 102), 560, 102}},
        {"left screen, clamped", left, 900, {-920, -200, 560, 900}},
        {"no screen", std::nullopt, 56, {-280, 0, 560, 56}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(targetFrame(c.height, c.visible, anchorTop(c.visible)), c.frame) << c.name;
    }
    // Halves round away from zero.
    EXPECT_EQ(targetFrame(10, FrameRect{0, 0, 561, 100}, 50.5).x, 1);
    // 50.5 - 10 is 40.5, which becomes 41.
    EXPECT_EQ(targetFrame(10, FrameRect{0, 0, 561, 100}, 50.5).y, 41);
    // -561 + 0.5 is -560.5. Rounding halves upwards would give -560 here, so this case tells the
    // two rules apart.
    EXPECT_EQ(targetFrame(10, FrameRect{-561, 0, 561, 100}, 50.5).x, -561);
}

TEST(QuickSearchPanelPlacement, theScreenUnderThePointerExcludesItsFarEdges)
{
    // The screens share the edge x = 1920, which belongs to the right one alone, so no point is on
    // both. The right one ends before 1920 + 1280 = 3200.
    const QList<FrameRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(screenUnder(screens, {10, 10}), 0);
    EXPECT_EQ(screenUnder(screens, {1920, 10}), 1);
    EXPECT_EQ(screenUnder(screens, {1919.5, 1079.5}), 0);
    EXPECT_EQ(screenUnder(screens, {3200, 10}), std::nullopt);
    EXPECT_EQ(screenUnder(screens, {100, 1080}), std::nullopt);
    EXPECT_EQ(screenUnder({}, {0, 0}), std::nullopt);
}

TEST(QuickSearchPanelKeys, theKeyTableInOrder)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool preedit;
        Mode mode;
        KeyAction action;
    };
    // A composition keeps Return, Escape and Down for the input method, but Ctrl with a digit
    // still switches source. The keypad flag is ignored, whereas Shift added to Ctrl+2 makes it a
    // different chord that passes on. While recognising, a plain or shifted letter is consumed so
    // that it types nothing, and Ctrl+A still passes. The number in an action is the step for
    // moveHighlight and the source for switchSource.
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const Case cases[] = {
        {"return", Qt::Key_Return, {}, false, Mode::search, {Kind::submit}},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, false, Mode::search, {Kind::submit}},
        {"return while composing", Qt::Key_Return, {}, true, Mode::search, {Kind::passOn}},
        {"escape while composing", Qt::Key_Escape, {}, true, Mode::recognising, {Kind::passOn}},
        {"down while composing", Qt::Key_Down, {}, true, Mode::search, {Kind::passOn}},
        {"escape", Qt::Key_Escape, {}, false, Mode::search, {Kind::escape}},
        {"down", Qt::Key_Down, {}, false, Mode::search, {Kind::moveHighlight, 1}},
        {"shift up", Qt::Key_Up, Qt::ShiftModifier, false, Mode::search, {Kind::moveHighlight, -1}},
        {"ctrl 1", Qt::Key_1, ctrl, false, Mode::search, {Kind::switchSource, 1}},
        {"ctrl 5 on the keypad", Qt::Key_5, ctrl | Qt::KeypadModifier, false, Mode::recognising, {Kind::switchSource, 5}},
        {"ctrl 6", Qt::Key_6, ctrl, false, Mode::search, {Kind::passOn}},
        {"ctrl shift 2", Qt::Key_2, ctrl | Qt::ShiftModifier, false, Mode::search, {Kind::passOn}},
        {"alt 2", Qt::Key_2, Qt::AltModifier, false, Mode::search, {Kind::passOn}},
        {"ctrl return", Qt::Key_Return, ctrl, false, Mode::search, {Kind::passOn}},
        {"meta down", Qt::Key_Down, Qt::MetaModifier, false, Mode::search, {Kind::passOn}},
        {"ctrl 1 while composing", Qt::Key_1, ctrl, true, Mode::search, {Kind::switchSource, 1}},
        {"a letter", Qt::Key_A, {}, false, Mode::search, {Kind::passOn}},
        {"a letter while listening", Qt::Key_A, Qt::ShiftModifier, false, Mode::recognising, {Kind::consume}},
        {"ctrl a while listening", Qt::Key_A, ctrl, false, Mode::recognising, {Kind::passOn}},
        {"an unknown key", 0x01ffffff, Qt::KeyboardModifiers(0x7e000000), false, Mode::search, {Kind::passOn}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyAction(c.key, c.modifiers, c.preedit, c.mode), c.action) << c.name;
}

} // namespace
} // namespace larkspin
