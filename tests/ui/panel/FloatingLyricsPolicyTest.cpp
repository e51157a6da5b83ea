#include "ui/panel/FloatingLyricsPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace {

namespace FL = larkspin::FloatingLyricsPolicy;
using FL::Pane;
using Button = DesktopLyricsPolicy::PlayerButton;
using Kind = Button::Kind;
using Mode = PanelState::Mode;

// The desktop facts a row names.
enum class Facts {
    off,         // desktop lyrics off, no button
    offButton,   // off, the button offers them
    onWaiting,   // on, button on, line not shown yet
    onShowing,   // on, button on, line visible
    onHidden,    // on, hidden for a reason the button explains, line not visible
};

FL::Desktop facts(Facts f)
{
    switch (f) {
    case Facts::off:
        return {false, false, {Kind::absent}};
    case Facts::offButton:
        return {false, false, {Kind::off}};
    case Facts::onWaiting:
        return {false, true, {Kind::on}};
    case Facts::onShowing:
        return {true, true, {Kind::on}};
    case Facts::onHidden:
        return {false, true, Button::hiddenBecause(DesktopLyricsPolicy::HiddenReason::onBattery)};
    }
    return {};
}

const char* name(Facts f)
{
    static const char* names[] = {"off", "offButton", "onWaiting", "onShowing", "onHidden"};
    return names[int(f)];
}

TEST(FloatingLyricsPolicy, PanesOfLayoutsAndTheOpenPane)
{
    EXPECT_EQ(FL::paneOf(PlayerLayout::compact), Pane::compactPane);
    EXPECT_EQ(FL::paneOf(PlayerLayout::artwork), Pane::artworkOverlay);
    EXPECT_EQ(FL::paneOf(PlayerLayout::popover), Pane::popoverPane);

    const struct {
        Mode mode;
        PlayerLayout layout;
        bool overlay;
        Pane open;
    } rows[] = {
        {Mode::lyrics, PlayerLayout::popover, false, Pane::popoverPane},
        {Mode::lyrics, PlayerLayout::artwork, false, Pane::compactPane},
        {Mode::lyrics, PlayerLayout::compact, true, Pane::compactPane},
        {Mode::player, PlayerLayout::artwork, true, Pane::artworkOverlay},
        {Mode::playlist, PlayerLayout::compact, true, Pane::artworkOverlay},
        {Mode::player, PlayerLayout::artwork, false, Pane::none},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FL::openLyricsPane(r.mode, r.layout, r.overlay), r.open) << int(r.mode) << int(r.layout) << r.overlay;
    }
}

TEST(FloatingLyricsPolicy, EntryPointByLayoutAndDesktop)
{
    using E = FL::EntryPoint;
    const struct {
        bool hasLyrics;
        PlayerLayout layout;
        Facts facts;
        bool handed;
        E entry;
    } rows[] = {
        {false, PlayerLayout::compact, Facts::onShowing, false, E::absent},
        {true, PlayerLayout::compact, Facts::off, false, E::lyrics},
        {true, PlayerLayout::compact, Facts::onShowing, false, E::onYourDesktop},
        // On but not showing yet: on the desktop only when handed from the panel.
        {true, PlayerLayout::artwork, Facts::onWaiting, false, E::lyrics},
        {true, PlayerLayout::artwork, Facts::onWaiting, true, E::onYourDesktop},
        // The popover goes by the button alone.
        {true, PlayerLayout::popover, Facts::onWaiting, false, E::onYourDesktop},
        {true, PlayerLayout::popover, Facts::onHidden, false, E::lyrics},
        {true, PlayerLayout::popover, Facts::offButton, true, E::lyrics},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FL::lyricsEntry(r.hasLyrics, r.layout, facts(r.facts), r.handed), r.entry)
            << int(r.layout) << " " << name(r.facts) << " handed=" << r.handed;
    }
    EXPECT_EQ(FL::toString(E::onYourDesktop), QStringLiteral("onYourDesktop"));
}

// The rule over layout x facts x open pane x recorded pane x mode.
TEST(FloatingLyricsPolicy, RuleTable)
{
    const struct {
        PlayerLayout layout;
        Facts facts;
        Pane open;
        Pane yielded;
        bool handed;
        Mode mode;
        FL::Decision expected;
    } rows[] = {
        // The desktop line shows: the open pane yields; with none open nothing happens.
        {PlayerLayout::artwork, Facts::onShowing, Pane::artworkOverlay, Pane::none, false, Mode::player,
         {false, Pane::artworkOverlay, Pane::artworkOverlay, Pane::none}},
        {PlayerLayout::compact, Facts::onShowing, Pane::compactPane, Pane::none, true, Mode::lyrics,
         {false, Pane::compactPane, Pane::compactPane, Pane::none}},
        {PlayerLayout::compact, Facts::onShowing, Pane::none, Pane::none, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::none}},
        // On and waiting for the line: only a hand-over from the panel closes it early.
        {PlayerLayout::artwork, Facts::onWaiting, Pane::artworkOverlay, Pane::none, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::none}},
        {PlayerLayout::artwork, Facts::onWaiting, Pane::artworkOverlay, Pane::none, true, Mode::player,
         {true, Pane::artworkOverlay, Pane::artworkOverlay, Pane::none}},
        // The popover goes by the button, line or not.
        {PlayerLayout::popover, Facts::onWaiting, Pane::popoverPane, Pane::none, false, Mode::lyrics,
         {false, Pane::popoverPane, Pane::popoverPane, Pane::none}},
        {PlayerLayout::popover, Facts::onHidden, Pane::popoverPane, Pane::none, false, Mode::lyrics,
         {false, Pane::none, Pane::none, Pane::none}},
        // Off again: the recorded pane reopens in its own layout, from the player page.
        {PlayerLayout::artwork, Facts::off, Pane::none, Pane::artworkOverlay, true, Mode::player,
         {false, Pane::none, Pane::none, Pane::artworkOverlay}},
        {PlayerLayout::compact, Facts::offButton, Pane::none, Pane::compactPane, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::compactPane}},
        {PlayerLayout::popover, Facts::offButton, Pane::none, Pane::popoverPane, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::popoverPane}},
        // ... but is forgotten in another layout, off the player page or with another pane open.
        {PlayerLayout::compact, Facts::off, Pane::none, Pane::artworkOverlay, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::none}},
        {PlayerLayout::artwork, Facts::off, Pane::none, Pane::artworkOverlay, false, Mode::playlist,
         {false, Pane::none, Pane::none, Pane::none}},
        {PlayerLayout::artwork, Facts::off, Pane::compactPane, Pane::artworkOverlay, false, Mode::lyrics,
         {false, Pane::none, Pane::none, Pane::none}},
        // While the desktop still holds the lyrics the record stays.
        {PlayerLayout::popover, Facts::onHidden, Pane::none, Pane::popoverPane, false, Mode::player,
         {false, Pane::popoverPane, Pane::none, Pane::none}},
        {PlayerLayout::artwork, Facts::onHidden, Pane::none, Pane::artworkOverlay, true, Mode::player,
         {true, Pane::artworkOverlay, Pane::none, Pane::none}},
        // Outside the popover, on without a hand-over or a line no longer holds them.
        {PlayerLayout::artwork, Facts::onHidden, Pane::none, Pane::artworkOverlay, false, Mode::player,
         {false, Pane::none, Pane::none, Pane::artworkOverlay}},
        // The handed flag falls once the line shows or the lyrics go off.
        {PlayerLayout::compact, Facts::off, Pane::none, Pane::none, true, Mode::player,
         {false, Pane::none, Pane::none, Pane::none}},
    };
    for (const auto& r : rows) {
        const FL::Decision got = FL::floatingLyricsRule({facts(r.facts), r.open, r.yielded, r.handed, r.layout, r.mode});
        EXPECT_EQ(got, r.expected) << "layout=" << int(r.layout) << " facts=" << name(r.facts) << " open=" << int(r.open)
                                   << " yielded=" << int(r.yielded) << " handed=" << r.handed
                                   << " mode=" << int(r.mode) << " -> handed=" << got.handed
                                   << " yielded=" << int(got.yielded) << " close=" << int(got.close)
                                   << " reopen=" << int(got.reopen);
    }
}

TEST(FloatingLyricsPolicy, SearchDetailsRoundCapAndZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double duration;
        const char* ends;
    } rows[] = {
        {215.4, "|215"}, {215.5, "|216"},   {0.5, "|1"},         {0, "|0"},
        {-3, "|0"},      {inf, "|0"},       {std::nan(""), "|0"}, {86400.4, "|86400"},
        {1e12, "|86400"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FL::lyricsSearchDetails(QStringLiteral("Song"), QStringLiteral("Band"), r.duration),
                  QStringLiteral("Song|Band") + QLatin1String(r.ends))
            << r.duration;
    }
}

} // namespace
