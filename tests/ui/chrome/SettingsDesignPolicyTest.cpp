/*
 * Checks the layout and colour rules of the settings on plain values, without building QML. Widths
 * come in two steps: segmentWidth finds one width that fits the titles through a measurer the
 * caller supplies, and resolvedWidth adds up segments, spacing and padding. The last test covers
 * the choice of palette and the signal that tells of a change.
 */
#include "ui/chrome/SettingsDesignPolicy.h"
#include "ui/chrome/SetupTokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

using namespace SettingsDesignPolicy;

TEST(SettingsDesignPolicy, ControlSlotCountsTallControlsShorter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A tall control reports 8 less than its height, but not less than 16: 30 gives 22, 24 gives
    // 16, and 22 is held at 16 instead of 14. Negative and non-finite heights count as 0.
    const struct {
        double ideal;
        double reported;
    } cases[] = {{12, 12}, {16, 16}, {22, 16}, {24, 16}, {30, 22}, {0, 0}, {-4, 0}, {nan, 0}, {inf, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(controlSlotHeight(c.ideal), c.reported) << c.ideal;
    }
}

TEST(SettingsDesignPolicy, SegmentsShareTheWidestTitlesWidth)
{
    const auto measure = [](const QString& title) {
        if (title == QLatin1String("Long")) return 47.3;
        if (title == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        return 30.0;
    };
    // Short titles: the minimum, 2 × 56 + 4 + 6.
    const double twoShort = segmentWidth({"A", "B"}, measure);
    // A title of 30 plus 20 of padding is 50, so the minimum of 56 applies.
    EXPECT_DOUBLE_EQ(twoShort, 56);
    EXPECT_DOUBLE_EQ(resolvedWidth(2, twoShort), 122);
    // One long title widens every segment: ceil(47.3) + 20, 3 × 68 + 8 + 6.
    const double three = segmentWidth({"A", "Long", "B"}, measure);
    EXPECT_DOUBLE_EQ(three, 68);
    EXPECT_DOUBLE_EQ(resolvedWidth(3, three), 218);
    // One option: no inner spacing; none: the minimum segment.
    EXPECT_DOUBLE_EQ(innerSpacing(1), 0);
    EXPECT_DOUBLE_EQ(resolvedWidth(1, segmentWidth({"A"}, measure)), 62);
    EXPECT_DOUBLE_EQ(segmentWidth({}, measure), 56);
    // With no options, only the outer padding of 6 is left.
    EXPECT_DOUBLE_EQ(resolvedWidth(0, 56), 6);
    // A measurer that answers nonsense does not poison the width.
    EXPECT_DOUBLE_EQ(segmentWidth({"NaN"}, measure), 56);
}

TEST(SettingsDesignPolicy, NeutralPillWinsOverReadyAndOnlyAttentionIsBrighter)
{
    const PillStyle neutral = pillStyle(true, true);
    // The second argument is the neutral flag; once it is set, the first makes no difference.
    EXPECT_EQ(neutral, pillStyle(false, true));
    EXPECT_DOUBLE_EQ(neutral.textOpacity, 0.70);
    EXPECT_NEAR(neutral.dot.alphaF(), 0.35, 0.01);
    // rgb leaves the alpha out, so this compares the colour alone.
    EXPECT_EQ(neutral.dot.rgb(), QColor(Qt::white).rgb());

    const PillStyle ready = pillStyle(true, false);
    EXPECT_DOUBLE_EQ(ready.textOpacity, 0.70);
    EXPECT_GT(ready.dot.greenF(), ready.dot.redF());
    EXPECT_NEAR(ready.dot.alphaF(), 0.90, 0.01);

    const PillStyle attention = pillStyle(false, false);
    EXPECT_DOUBLE_EQ(attention.textOpacity, 0.82);
    EXPECT_GT(attention.dot.redF(), attention.dot.greenF());
    EXPECT_NEAR(attention.dot.alphaF(), 0.85, 0.01);
}

TEST(SetupPalette, OnlyALightAppearanceGetsTheLightPalette)
{
    // Comparing addresses shows that pick returns the shared palette itself and not a copy.
    EXPECT_EQ(&SetupPalettePolicy::pick(Appearance::light), &SetupPalette::light());
    EXPECT_EQ(&SetupPalettePolicy::pick(Appearance::dark), &SetupPalette::dark());
    EXPECT_EQ(&SetupPalettePolicy::pick(std::nullopt), &SetupPalette::dark());

    SetupTokens tokens;
    EXPECT_TRUE(tokens.palette().isDark) << "dark from the start";
    int changes = 0;
    QObject::connect(&tokens, &SetupTokens::appearanceChanged, [&] { ++changes; });
    tokens.setAppearance(Appearance::light);
    // Setting the same appearance again must emit nothing, which is why one change is counted for
    // two calls.
    tokens.setAppearance(Appearance::light);
    EXPECT_FALSE(tokens.palette().isDark);
    EXPECT_EQ(tokens.palette().primaryLabel, QColor(Qt::white));
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace larkspin
