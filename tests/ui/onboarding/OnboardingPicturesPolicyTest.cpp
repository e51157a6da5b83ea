/*
 * Checks the fixed rules behind the onboarding pictures by calling free functions and comparing
 * what they return with literal values. The first tests cover how the two player pictures scale
 * and sit on a stage of a given size, and which of them shows for each pair of flags. The next
 * pins the timed script of the Safari guide. The last ones take the source tiles from a selection
 * and the installed apps to their texts, and check what a click on a source picks. No test here
 * shares state with another, so they can run in any order.
 */
#include "ui/onboarding/OnboardingSurfacePolicy.h"
#include "ui/onboarding/SafariGuidePolicy.h"
#include "ui/onboarding/SourceCardPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace larkspin {
namespace {

TEST(OnboardingSurfacePolicy, ScalesFromTheStageHeight)
{
    using namespace OnboardingSurfacePolicy;
    // The scale stops at 0.8 for tall stages and at 1/108 for very low ones. The base height is
    // 108, so the lower limit still leaves a picture one unit high instead of zero or negative.
    EXPECT_DOUBLE_EQ(floatingScale(150), 0.8);
    EXPECT_DOUBLE_EQ(floatingScale(130), 0.8);
    EXPECT_DOUBLE_EQ(floatingScale(39), 1.0 / 108);
    EXPECT_DOUBLE_EQ(floatingScale(10), 1.0 / 108);
    // Here 34 units of the stage height are kept free: 150 - 34 = 116 and 130 - 34 = 96, each over
    // the base height of 374. At 1000 the same sum would give about 2.58, so the 0.41 cap decides.
    EXPECT_DOUBLE_EQ(attachedScale(150), 116.0 / 374);
    EXPECT_DOUBLE_EQ(attachedScale(130), 96.0 / 374);
    EXPECT_DOUBLE_EQ(attachedScale(1000), 0.41);
    // Halving gives 143 by 54 and 130 by 187, which fixes the base sizes at 286 by 108 and 260 by
    // 374.
    EXPECT_EQ(scaledFrame(floatingBase, 0.5), QSizeF(143, 54));
    EXPECT_EQ(scaledFrame(attachedBase, 0.5), QSizeF(130, 187));
}

TEST(OnboardingSurfacePolicy, PlacesThePlayersAndShowsOneArrangement)
{
    using namespace OnboardingSurfacePolicy;
    const Layers narrow = place(360, 150, false, false);
    // 50.4 is 14 % of the width 360. The same share of 600 would be 84, so the 78 expected below
    // shows that the inset does not keep growing in proportion.
    EXPECT_DOUBLE_EQ(narrow.floating.x(), 50.4);
    // The player is centred in what remains below the top 26 units: 150 - 26 - 86.4 leaves 37.6,
    // half of that is 18.8, and y comes to 44.8.
    EXPECT_DOUBLE_EQ(narrow.floating.y(), 26 + (150 - 26 - 108 * 0.8) / 2);
    EXPECT_DOUBLE_EQ(place(600, 150, false, false).floating.x(), 78);

    const Layers attached = place(544, 130, true, false);
    // The attached player, its arrow and the status item share x = W - 73.
    EXPECT_DOUBLE_EQ(attached.attached.center().x(), 544 - 73);
    EXPECT_DOUBLE_EQ(attached.arrow.center().x(), 544 - 73);
    EXPECT_DOUBLE_EQ(attached.attached.y(), 33);

    // The rows are filled by position and every field is a bool, so a swapped column would still
    // compile. In each row just one of the two players and two outlines shows; the arrow comes
    // only with the attached player itself, not with its outline.
    const struct {
        bool attached, hidden;
        bool floating, floatingOutline, arrow, attachedShown, attachedOutline;
    } cases[] = {
        {false, false, true, false, false, false, false},
        {false, true, false, true, false, false, false},
        {true, false, false, false, true, true, false},
        {true, true, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const Layers l = place(544, 130, c.attached, c.hidden);
        EXPECT_EQ(l.floatingShown, c.floating);
        EXPECT_EQ(l.floatingOutlineShown, c.floatingOutline);
        EXPECT_EQ(l.arrowShown, c.arrow);
        EXPECT_EQ(l.attachedShown, c.attachedShown);
        EXPECT_EQ(l.attachedOutlineShown, c.attachedOutline);
        // The scale effect follows the attached flag alone: hiding swaps a player for its outline
        // without changing either value.
        EXPECT_DOUBLE_EQ(l.floatingScaleEffect, c.attached ? 0.94 : 1);
        EXPECT_DOUBLE_EQ(l.attachedScaleEffect, c.attached ? 1 : 0.94);
    }
    EXPECT_EQ(playGlyph(true, false), QStringLiteral("play.fill"));
    EXPECT_EQ(playGlyph(false, false), QStringLiteral("pause.fill"));
    // A true second argument overrides the first, which alone would have given the play glyph.
    EXPECT_EQ(playGlyph(true, true), QStringLiteral("pause.fill"));
}

TEST(SafariGuidePolicy, OneCycleIsTheScriptedStepsIn7260Ms)
{
    using namespace SafariGuidePolicy;
    using K = Event::Kind;
    using S = DemoStep;
    // The list is compared whole, so order, times and steps all count. The checkbox ticks 160 ms
    // after the click at 820, within the same step.
    const QList<Event> want{
        {Ms{0}, K::enterStep, S::enableExtension},    {Ms{820}, K::click, S::enableExtension},
        {Ms{980}, K::tickCheckbox, S::enableExtension}, {Ms{1510}, K::enterStep, S::openYouTube},
        {Ms{2410}, K::enterStep, S::openExtensionPrompt}, {Ms{3290}, K::click, S::openExtensionPrompt},
        {Ms{3760}, K::enterStep, S::allowYouTube},    {Ms{4740}, K::click, S::allowYouTube},
        {Ms{5610}, K::enterStep, S::connected},
    };
    EXPECT_EQ(cycle(), want);
    // The last step starts at 5610 and is held for 1650 ms, which makes the 7260 of the test's
    // name.
    EXPECT_EQ(cycleLength, Ms{5610 + 1650});
    EXPECT_EQ(fallbackPointer(S::allowYouTube), QPointF(0.515, 0.695));
    // The two steps without a pointer are the ones that have no click in the cycle above.
    EXPECT_FALSE(pointerVisible(S::openYouTube));
    EXPECT_FALSE(pointerVisible(S::connected));
    EXPECT_TRUE(pointerVisible(S::openExtensionPrompt));
    EXPECT_EQ(caption(S::openYouTube), QStringLiteral("Open youtube.com in Safari"));
    EXPECT_EQ(screen(S::openExtensionPrompt), DemoScreen::browser);
}

TEST(SourceCardPolicy, TilesReflectSelectionAndTheMissingSpotifyApp)
{
    using namespace SourceCardPolicy;
    using S = PlaybackSource;
    const QList<Tile> none = tiles({}, {true, true}, false);
    // An assertion that ends the test, because the fixed indexes below need all three tiles.
    ASSERT_EQ(none.size(), 3);
    for (const Tile& t : none) {
        EXPECT_FALSE(t.selected);
        EXPECT_EQ(t.tooltip, QStringLiteral("Click to select"));
        EXPECT_EQ(t.accessibilityValue, QStringLiteral("Not selected"));
    }
    EXPECT_EQ(none[2].caption, QStringLiteral("The Spotify app"));
    EXPECT_EQ(none[0].caption, QStringLiteral("Plays in Safari"));
    // With a Chromium browser on offer the tile must not promise Safari.
    EXPECT_EQ(tiles({}, {true, true}, true)[0].caption, QStringLiteral("Plays in your browser"));

    // Without the app: dimmed, its caption as tooltip, yet still drawn selected.
    const QList<Tile> missing = tiles({S::spotify, S::music}, {true, false}, false);
    EXPECT_TRUE(missing[2].disabled);
    EXPECT_TRUE(missing[2].selected);
    EXPECT_TRUE(missing[1].selected);
    EXPECT_EQ(missing[2].caption, QStringLiteral("Spotify app not installed"));
    EXPECT_EQ(missing[2].tooltip, missing[2].caption);
    EXPECT_EQ(missing[2].accessibilityValue, QStringLiteral("Unavailable, Spotify is not installed"));
    EXPECT_TRUE(missing[2].accessibilityHint.isEmpty());
    EXPECT_EQ(missing[1].accessibilityHint, QStringLiteral("The Music app"));

    // A selection of sources without a tile shows nothing selected.
    for (const Tile& t : tiles({S::subsonic, S::localFiles, S::subsonic}, {true, true}, false)) {
        EXPECT_FALSE(t.selected);
    }

    // YouTube can be picked with neither app installed. A pick is a list holding just the clicked
    // source, while a refused click gives nullopt, not an empty list.
    EXPECT_EQ(click(S::youtube, {false, false}), QList<S>{S::youtube});
    EXPECT_EQ(click(S::spotify, {true, true}), QList<S>{S::spotify});
    EXPECT_EQ(click(S::spotify, {true, false}), std::nullopt);
    EXPECT_EQ(click(S::subsonic, {true, true}), std::nullopt);
}

// Each desktop application's tile takes the same road without its app: dimmed,
// its caption as tooltip and an "Unavailable, …" value, and a click that
// picks nothing; the other tiles stay as they were.
TEST(SourceCardPolicy, ATileWhoseAppIsMissingIsDimmedAndCannotBePicked)
{
    using namespace SourceCardPolicy;
    using S = PlaybackSource;
    struct Case {
        const char* name;
        // The first flag stands for the Music app and the second for Spotify, as the two rows
        // below show.
        AppsInstalled installed;
        S missing;
        const char* caption;
        const char* value;
    } const cases[] = {
        {"no Music app", {false, true}, S::music, "Music app not installed",
         "Unavailable, the Music app is not installed"},
        {"no Spotify app", {true, false}, S::spotify, "Spotify app not installed", "Unavailable, Spotify is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Tile& t : tiles({}, c.installed, true)) {
            EXPECT_EQ(t.disabled, t.source == c.missing) << toString(t.source).toStdString();
            if (t.source != c.missing) {
                EXPECT_EQ(t.tooltip, QStringLiteral("Click to select"));
                continue;
            }
            EXPECT_EQ(t.caption, QString::fromUtf8(c.caption));
            EXPECT_EQ(t.tooltip, t.caption);
            EXPECT_EQ(t.accessibilityValue, QString::fromUtf8(c.value));
            EXPECT_TRUE(t.accessibilityHint.isEmpty());
        }
        EXPECT_EQ(click(c.missing, c.installed), std::nullopt);
        EXPECT_EQ(click(S::youtube, c.installed), QList<S>{S::youtube});
    }
    // With neither app only YouTube can be picked.
    const QList<Tile> neither = tiles({}, {false, false}, true);
    // Three tiles less the two that need an app leaves one enabled.
    EXPECT_EQ(std::count_if(neither.begin(), neither.end(), [](const Tile& t) { return !t.disabled; }), 1);
}

} // namespace
} // namespace larkspin
