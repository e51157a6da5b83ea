/*
 * Follows the desktop lyrics button from its inputs to its drawing values: whether synced lyrics
 * exist, the setting and the hidden reason give a state, the state and the surface's style give an
 * opacity and a lit flag, and the style alone gives the sizes. Both state tests walk the policy's
 * own list of hidden reasons, so a reason added to that list is checked here without further
 * edits.
 */
#include "ui/panel/DesktopLyricsButtonPolicy.h"

#include "desktoplyrics/DesktopLyricsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::DesktopLyricsControlsPolicy;
using DesktopLyricsPolicy::HiddenReason;
using Button = DesktopLyricsPolicy::PlayerButton;
using Kind = Button::Kind;

namespace {

TEST(DesktopLyricsButtonPolicy, NoSyncedLyricsNoButtonWhateverTheSettingAndStatus)
{
    // Missing lyrics win over everything else, so both settings are crossed with no reason and
    // with each listed one.
    for (bool isOn : {false, true}) {
        EXPECT_EQ(buttonState(false, isOn, std::nullopt), Button{Kind::absent}) << isOn;
        for (HiddenReason reason : DesktopLyricsPolicy::allHiddenReasons()) {
            EXPECT_EQ(buttonState(false, isOn, reason), Button{Kind::absent})
                << isOn << " " << DesktopLyricsPolicy::toString(reason).toStdString();
        }
    }
}

TEST(DesktopLyricsButtonPolicy, OffWhileTheSettingIsOffAndOnHiddenOnlyForTheReasonsItExplains)
{
    EXPECT_EQ(buttonState(true, false, std::nullopt), Button{Kind::off});
    EXPECT_EQ(buttonState(true, true, std::nullopt), Button{Kind::on});
    for (HiddenReason reason : DesktopLyricsPolicy::allHiddenReasons()) {
        const std::string name = DesktopLyricsPolicy::toString(reason).toStdString();
        EXPECT_EQ(buttonState(true, false, reason), Button{Kind::off}) << name;
        // Only these two reasons turn the button into its hidden state. Any other reason,
        // including one added later, is expected to leave it plainly on until it is named here.
        const bool explained = reason == HiddenReason::mirrored || reason == HiddenReason::onBattery;
        const Button expected = explained ? Button::hiddenBecause(reason) : Button{Kind::on};
        EXPECT_EQ(buttonState(true, true, reason), expected) << name;
    }
    // The reason rides along.
    EXPECT_EQ(buttonState(true, true, HiddenReason::mirrored).reason, HiddenReason::mirrored);
}

TEST(DesktopLyricsButtonPolicy, TheLookOfEachStateOnEachSurface)
{
    // Only the off state varies its opacity by surface. The hidden state stays lit like the on
    // state and differs from it by its 0.35 opacity. The shadow belongs to the unlit glyph on the
    // artwork alone.
    const struct {
        Kind kind;
        Style style;
        std::optional<ButtonLook> look;
        bool shadow;
    } rows[] = {
        {Kind::off, Style::artwork, ButtonLook{0.95, false}, true},
        {Kind::off, Style::compact, ButtonLook{0.85, false}, false},
        {Kind::off, Style::lyrics, ButtonLook{0.78, false}, false},
        {Kind::on, Style::artwork, ButtonLook{1.0, true}, false},
        {Kind::on, Style::compact, ButtonLook{1.0, true}, false},
        {Kind::on, Style::lyrics, ButtonLook{1.0, true}, false},
        {Kind::onHidden, Style::artwork, ButtonLook{0.35, true}, false},
        {Kind::onHidden, Style::compact, ButtonLook{0.35, true}, false},
        {Kind::onHidden, Style::lyrics, ButtonLook{0.35, true}, false},
        {Kind::absent, Style::artwork, std::nullopt, false},
        {Kind::absent, Style::compact, std::nullopt, false},
        {Kind::absent, Style::lyrics, std::nullopt, false},
    };
    for (const auto& r : rows) {
        const std::string row = toString(r.kind).toStdString() + " " + std::to_string(int(r.style));
        const std::optional<ButtonLook> look = buttonLook(r.kind, r.style);
        // This has to stop the test on a mismatch, because the lines below dereference both looks.
        // Absent rows then skip ahead, having no look to compare.
        ASSERT_EQ(look.has_value(), r.look.has_value()) << row;
        if (!look)
            continue;
        EXPECT_DOUBLE_EQ(look->opacity, r.look->opacity) << row;
        EXPECT_EQ(look->isLit, r.look->isLit) << row;
        EXPECT_EQ(carriesBareGlyphShadow(*look, r.style), r.shadow) << row;
    }
}

TEST(DesktopLyricsButtonPolicy, EachSurfaceSizesTheGlyphFrameAndCapsule)
{
    // Only the artwork style has a halo, and its 28 reaches 2 beyond the 24 frame on each side;
    // the others report 0.
    const struct {
        const char* name;
        Style style;
        double glyph, frame, inset, halo;
        const char* chipWeight;
    } rows[] = {
        {"artwork", Style::artwork, 12, 24, 2.5, 28, "semibold"},
        {"compact", Style::compact, 11, 20, 1.5, 0, "medium"},
        {"lyrics", Style::lyrics, 11, 18, 1.5, 0, "semibold"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(styleFromString(QString::fromLatin1(r.name)), r.style) << r.name;
        const Metrics m = metrics(r.style);
        EXPECT_EQ(m.glyphSize, r.glyph) << r.name;
        EXPECT_EQ(m.frame, r.frame) << r.name;
        EXPECT_EQ(m.capsuleInset, r.inset) << r.name;
        EXPECT_EQ(m.haloDiameter, r.halo) << r.name;
        // Compares the characters, since equal C strings may sit at different addresses.
        EXPECT_STREQ(m.chipWeight, r.chipWeight) << r.name;
    }
    // Style names match exactly, capitals included, and a player layout's name such as popover is
    // not a style.
    for (const char* other : {"", "Artwork", "popover"}) {
        EXPECT_FALSE(styleFromString(QString::fromLatin1(other))) << other;
    }
}

TEST(DesktopLyricsButtonPolicy, StateNamesRoundTripAndNothingElseIsAState)
{
    for (Kind kind : {Kind::onHidden, Kind::absent, Kind::off, Kind::on}) {
        EXPECT_EQ(buttonKindFromString(toString(kind)), kind) << toString(kind).toStdString();
    }
    // The round trip alone would pass with any set of distinct names, so one spelling is pinned
    // literally.
    EXPECT_EQ(toString(Kind::onHidden), QStringLiteral("onHidden"));
    // A name carries the kind without its reason, so a form with the reason in brackets is
    // refused, as is a wrong capital.
    for (const char* other : {"", "On", "hidden", "onHidden(mirrored)"}) {
        EXPECT_FALSE(buttonKindFromString(QString::fromLatin1(other))) << other;
    }
}

} // namespace
