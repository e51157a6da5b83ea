/*
 * Checks plain rules for the panel by calling policy functions with made-up values, with no
 * window, delegate or clock. Sizes come from a table of layouts and modes, and positions from
 * rectangles whose y grows upwards, so maxY is the top edge. The closing and auto-hide tests start
 * from one accepted input and change it to see the answer turn. The last two tests follow a link's
 * way in: urlsIn picks URLs out of launch arguments, and route hands the matching ones to a
 * callback.
 */
#include "app/shell/AttachedPanelPolicy.h"
#include "app/shell/PanelLayoutPolicy.h"
#include "app/shell/UrlSchemeRouter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace larkspin;
using Mode = PanelState::Mode;

TEST(PanelLayoutPolicy, SizeTable)
{
    struct Case {
        PlayerLayout layout;
        Mode mode;
        bool artExpanded;
        bool seekbar;
        // The height the content asks for. The compact player holds it between 120 and 200, so 300
        // gives 200 and 50 gives 120; NaN falls to 120 too. With the art expanded, none is needed
        // and the size is 320 by 108.
        std::optional<double> ideal;
        // The popover player's last height, which its playlist and lyrics take over: 480 stays
        // 480. With 0 they use heights of their own, 420 and 280.
        double lastPopover;
        QSizeF expected;
    };
    // The popover player stops at 480, while 0 and infinity both give 340: an infinite height
    // counts as unusable, not as very tall.
    const Case cases[] = {
        {PlayerLayout::compact, Mode::player, false, true, 150, 0, {286, 150}},
        {PlayerLayout::compact, Mode::player, false, true, 300, 0, {286, 200}},
        {PlayerLayout::compact, Mode::player, false, true, 50, 0, {286, 120}},
        {PlayerLayout::compact, Mode::player, true, false, std::nullopt, 0, {320, 108}},
        {PlayerLayout::compact, Mode::player, false, true, std::nan(""), 0, {286, 120}},
        {PlayerLayout::compact, Mode::playlist, false, true, 150, 0, {286, 240}},
        {PlayerLayout::compact, Mode::lyrics, false, true, 150, 0, {300, 278}},
        {PlayerLayout::artwork, Mode::player, true, true, 999, 0, {286, 286}},
        {PlayerLayout::artwork, Mode::playlist, false, true, 999, 0, {286, 286}},
        {PlayerLayout::artwork, Mode::lyrics, false, true, 999, 0, {300, 278}},
        {PlayerLayout::popover, Mode::player, false, true, 500, 0, {260, 480}},
        {PlayerLayout::popover, Mode::player, false, true, 0, 0, {260, 340}},
        {PlayerLayout::popover, Mode::player, false, true, std::numeric_limits<double>::infinity(), 0, {260, 340}},
        {PlayerLayout::popover, Mode::playlist, false, true, 0, 480, {260, 480}},
        {PlayerLayout::popover, Mode::playlist, false, true, 0, 0, {260, 420}},
        {PlayerLayout::popover, Mode::lyrics, false, true, 0, 480, {260, 480}},
        {PlayerLayout::popover, Mode::lyrics, false, true, 0, 0, {260, 280}},
    };
    for (const auto& c : cases) {
        const auto r = PanelLayoutPolicy::panelSize({c.layout, c.mode, c.artExpanded, c.seekbar, c.ideal, c.lastPopover});
        EXPECT_EQ(r.size, c.expected) << int(c.layout) << " " << int(c.mode) << " " << r.size.height();
    }
    // A fractional height is rounded up, 400.2 to 401, since 400 would be less than the content
    // asks for.
    const auto popover = PanelLayoutPolicy::panelSize({PlayerLayout::popover, Mode::player, false, true, 400.2, 0});
    EXPECT_EQ(popover.popoverPlayerHeight, 401);
}

TEST(PanelLayoutPolicy, ClampKeepsAttachedPanelInside)
{
    // By the menu bar the panel keeps 8 from the right edge (1440 - 8 = 1432) and 6 from the top
    // (875 - 6 = 869). A floating one is returned as it came, even partly outside.
    const FrameRect visible{0, 0, 1440, 875};
    const FrameRect rightOut{1300, 500, 260, 340};
    EXPECT_EQ(PanelLayoutPolicy::clamped(rightOut, PlayerPlacement::menuBar, visible).maxX(), 1432);
    const FrameRect topOut{100, 700, 260, 340};
    EXPECT_EQ(PanelLayoutPolicy::clamped(topOut, PlayerPlacement::menuBar, visible).maxY(), 869);
    EXPECT_EQ(PanelLayoutPolicy::clamped(rightOut, PlayerPlacement::floating, visible), rightOut);

    // The anchor is a fraction of the panel's width: (230 - 100) / 260 = 0.5. Points beyond either
    // side are held to 0 or 1; with no point, or a panel of no width to divide by, it is the
    // middle.
    const FrameRect panel{100, 0, 260, 340};
    EXPECT_DOUBLE_EQ(PanelLayoutPolicy::entranceAnchorX(230, panel), 0.5);
    EXPECT_DOUBLE_EQ(PanelLayoutPolicy::entranceAnchorX(50, panel), 0);
    EXPECT_DOUBLE_EQ(PanelLayoutPolicy::entranceAnchorX(900, panel), 1);
    EXPECT_DOUBLE_EQ(PanelLayoutPolicy::entranceAnchorX(std::nullopt, panel), 0.5);
    EXPECT_DOUBLE_EQ(PanelLayoutPolicy::entranceAnchorX(230, FrameRect{100, 0, 0, 0}), 0.5);

    // The top stays at 500 + 120 = 620 and the centre at 100 + 143 = 243, so the new origin is 243
    // - 150 = 93 and 620 - 278 = 342.
    const FrameRect kept = PanelLayoutPolicy::keepingTopAndCentre({100, 500, 286, 120}, {300, 278});
    EXPECT_EQ(kept, (FrameRect{93, 342, 300, 278}));
}

TEST(PanelLayoutPolicy, AFloatingPanelBeyondTheVisibleFrameIsMovedTheLeastBackInside)
{
    // The visible frame starts 25 up (a bottom panel) and ends 25 below the top.
    const FrameRect visible{0, 25, 1440, 850};
    struct Case {
        const char* what;
        FrameRect rect;
        FrameRect expected;
    };
    // The frame's top is 25 + 850 = 875, so a panel 131 high goes no higher than 744. One 900 high
    // cannot fit: its top is kept at 875, which puts its origin at -25.
    const Case cases[] = {
        {"inside", {300, 400, 286, 131}, {300, 400, 286, 131}},
        {"touching every edge stays", {0, 25, 1440, 850}, {0, 25, 1440, 850}},
        {"above the top", {300, 800, 286, 131}, {300, 744, 286, 131}},
        {"below the bottom", {300, -60, 286, 131}, {300, 25, 286, 131}},
        {"past the left", {-120, 400, 286, 131}, {0, 400, 286, 131}},
        {"past the right and the top", {1400, 900, 286, 131}, {1154, 744, 286, 131}},
        {"taller than the screen keeps its top inside", {300, 100, 286, 900}, {300, -25, 286, 900}},
        {"wider than the screen keeps its left inside", {-50, 400, 1500, 131}, {0, 400, 1500, 131}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelLayoutPolicy::keptInside(c.rect, visible), c.expected) << c.what;
    }
}

TEST(AttachedPanelPolicy, CloseReasonsAndAutoHide)
{
    using R = AttachedPanelPolicy::CloseReason;
    // These three close the panel only when the second argument is true and the third false;
    // toggle and other, below, close it even with the third true.
    for (R r : {R::clickOutside, R::escape, R::appDeactivated}) {
        EXPECT_TRUE(AttachedPanelPolicy::closes(r, true, false));
        EXPECT_FALSE(AttachedPanelPolicy::closes(r, true, true));
        EXPECT_FALSE(AttachedPanelPolicy::closes(r, false, false));
    }
    for (R r : {R::toggle, R::other}) {
        EXPECT_TRUE(AttachedPanelPolicy::closes(r, true, true));
        EXPECT_TRUE(AttachedPanelPolicy::closes(r, false, true));
    }
    const AttachedPanelPolicy::AutoHideInput eligible{true, false, false, false, false, true};
    EXPECT_TRUE(AttachedPanelPolicy::autoHideStarts(eligible));
    // Each turn flips one flag of a fresh copy, so a failure points to that flag alone. The
    // printed index is its place in the list, 3 being mouseOver. A flag added to the list needs
    // the loop's bound raised as well.
    for (int field = 0; field < 7; ++field) {
        auto in = eligible;
        bool* flags[] = {&in.windowVisible, &in.attached, &in.pinned, &in.mouseOver, &in.searchPaneOpen,
                         &in.autoHideLearned, &in.trayShown};
        *flags[field] = !*flags[field];
        EXPECT_FALSE(AttachedPanelPolicy::autoHideStarts(in)) << field;
    }
    AttachedPanelPolicy::EscapeInput esc{false, false, false, false, true, false};
    EXPECT_TRUE(AttachedPanelPolicy::escapeCloses(esc));
    esc.editing = true;
    EXPECT_FALSE(AttachedPanelPolicy::escapeCloses(esc));
    EXPECT_EQ(AttachedPanelPolicy::escapeLeftLine(esc), u"Esc left to the panel (editing=true lyrics=false pane=false)"_qs);
    // Assigning the whole input also clears the editing flag set above. The second value is the
    // one the line prints last, as pane.
    esc = {false, true, false, false, true, false};
    EXPECT_FALSE(AttachedPanelPolicy::escapeCloses(esc));
    EXPECT_EQ(AttachedPanelPolicy::escapeLeftLine(esc), u"Esc left to the panel (editing=false lyrics=false pane=true)"_qs);
}

TEST(UrlSchemeRouter, RoutesEveryCallbackAndDropsTheRest)
{
    // Filled by the callback and read right after the call, so route must deliver before it
    // returns.
    QList<QUrl> seen;
    UrlSchemeRouter::route({QUrl(u"LARKSPIN://SPOTIFY-CALLBACK?code=1"_qs), QUrl(u"https://spotify-callback/x"_qs),
                            QUrl(u"larkspin://other"_qs), QUrl(u"larkspin://spotify-callback?code=2"_qs)},
                           {[&](const QUrl& u) { seen.append(u); }});
    // Two of four arrive, in order. The upper-case one counts because QUrl lower-cases scheme and
    // host; the others fail on scheme or on host.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].query(), u"code=2"_qs);
}

TEST(UrlSchemeRouter, AHandedOverLaunchPassesOnlyItsArgumentsWithAScheme)
{
    // A second launch hands over all its arguments: options and file paths
    // must not reach the router, and none of them means a reopen.
    const QList<QUrl> urls = UrlSchemeRouter::urlsIn(
        {u"--no-sandbox"_qs, u"/home/me/song.mp3"_qs, u"larkspin://spotify-callback?code=1"_qs, u"not a url"_qs,
         u"https://example.org/x"_qs, u""_qs});
    // The https address stays in: urlsIn asks only for a scheme, and choosing among the callbacks
    // is left to route.
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].host(), u"spotify-callback"_qs);
    EXPECT_EQ(urls[1].scheme(), u"https"_qs);
    EXPECT_TRUE(UrlSchemeRouter::urlsIn({u"--verbose"_qs}).isEmpty());
}
