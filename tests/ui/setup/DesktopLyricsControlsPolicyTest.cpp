/*
 * Checks the pure functions behind the desktop lyrics settings page and its preview card. They
 * take a settings value, in places with power conditions, a time or card metrics, and return
 * texts, opacities, fills, positions and colours, so the tests need no window or event loop. Most
 * tests walk a table of cases and name the failing row. Several expected numbers depend on each
 * other, such as the current row, the first sample line shown and the height of the stack.
 */
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "ui/setup/DesktopLyricsControlsPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

using namespace DesktopLyricsControlsPolicy;
using DesktopLyricsEnergyPolicy::Conditions;
using DesktopLyricsEnergyPolicy::Thermal;
using Movement = DesktopLyricsMovement;
using Note = std::optional<MovementNote>;

TEST(DesktopLyricsControlsPolicy, TheMovementNoteNamesWhatOverridesTheChosenMovement)
{
    struct Case {
        const char* name;
        Movement chosen;
        bool savesEnergy;
        bool pausesOnBattery;
        std::optional<Conditions> conditions;
        Note note;
    };
    const Conditions plugged{};
    const Conditions battery{.onBattery = true};
    const Conditions lowPower{.lowPowerMode = true};
    const Conditions lowPowerAndSerious{.lowPowerMode = true, .thermal = Thermal::serious};
    // The rows fix an order of precedence. Critical heat gives the warm note even when saving is
    // off. With saving on, serious heat comes before Low Power Mode, and that comes before Flow
    // running as Focus on battery. There is no note when Still was chosen, since nothing is
    // overridden, nor when the lyrics pause on battery, since they are hidden then.
    const Case cases[] = {
        {"no conditions published yet", Movement::flow, true, false, std::nullopt, std::nullopt},
        {"plugged in, cool", Movement::flow, true, false, plugged, std::nullopt},
        {"flow on battery, saving energy", Movement::flow, true, false, battery, MovementNote::flowAsFocus},
        {"flow on battery, not saving: stepped flow", Movement::flow, false, false, battery, std::nullopt},
        {"focus on battery stays focus", Movement::focus, true, false, battery, std::nullopt},
        {"focus in Low Power Mode", Movement::focus, true, false, lowPower, MovementNote::lowPower},
        {"focus in Low Power Mode and serious heat", Movement::focus, true, false, lowPowerAndSerious,
         MovementNote::warm},
        {"flow in serious heat", Movement::flow, true, false, Conditions{.thermal = Thermal::serious}, MovementNote::warm},
        {"critical heat stills even without saving", Movement::flow, false, false,
         Conditions{.thermal = Thermal::critical}, MovementNote::warm},
        {"fair heat only steps the fill", Movement::flow, true, false, Conditions{.thermal = Thermal::fair},
         std::nullopt},
        {"still chosen, Low Power Mode", Movement::still, true, false, lowPower, std::nullopt},
        {"paused on battery: hidden, not stilled", Movement::flow, true, true, battery, std::nullopt},
        {"reduce motion crossfades", Movement::flow, true, false, Conditions{.reduceMotion = true}, std::nullopt},
        {"Low Power Mode without saving, on mains", Movement::flow, false, false, lowPower, std::nullopt},
    };
    for (const Case& c : cases) {
        DesktopLyricsSettings settings;
        settings.movement = c.chosen;
        settings.savesEnergyAutomatically = c.savesEnergy;
        settings.pausesOnBattery = c.pausesOnBattery;
        EXPECT_EQ(movementNote(settings, c.conditions), c.note) << c.name;
    }
    // The wording is compared literally, so a change to a user-facing sentence has to be made here
    // too.
    EXPECT_EQ(text(MovementNote::lowPower), QStringLiteral("Power saver is on, so lyrics are Still until it's off."));
    EXPECT_EQ(text(MovementNote::warm), QStringLiteral("Your computer is warm, so lyrics are Still for now."));
    EXPECT_EQ(text(MovementNote::flowAsFocus), QStringLiteral("On battery, Flow runs as Focus to save energy."));
}

TEST(DesktopLyricsControlsPolicy, RowOpacitiesFollowTheDepthTiersOfEachShape)
{
    using Line = DesktopLyricsCurrentLine;
    using Count = DesktopLyricsLineCount;
    struct Case {
        Line line;
        Count count;
        QList<double> opacities;
    };
    // The current row is 1.0. Rows below it fade through 0.48, 0.24, 0.16 and 0.10, and rows above
    // it through 0.40 and 0.20. Five rows with the current one in the middle therefore read 0.20,
    // 0.40, 1.0, 0.48, 0.24.
    const Case cases[] = {
        {Line::middle, Count::three, {0.40, 1.0, 0.48}},
        {Line::top, Count::three, {1.0, 0.48, 0.24}},
        {Line::middle, Count::five, {0.20, 0.40, 1.0, 0.48, 0.24}},
        {Line::top, Count::five, {1.0, 0.48, 0.24, 0.16, 0.10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowOpacities(c.line, c.count), c.opacities) << label(c.line).toStdString() << " "
                                                              << label(c.count).toStdString();
    }
}

TEST(DesktopLyricsControlsPolicy, FlowFillSingsFourWordsThenHoldsAndEmptiesBeforeTheLoopEnds)
{
    // Each of the four words is worth 0.25 of the fill, and a word fills during the first third of
    // its 0.2 s. At t = 0.25 the second word is 0.05 s in: 0.05 / (0.2 / 3) = 0.75 of it is sung,
    // so the fill is 0.25 + 0.75 * 0.25 = 0.4375. The reset comes a hair before 1.45 s: about 1e-8
    // s short is still full, about 1e-9 s short is already 0. Negative and non-finite times give
    // 0.
    const struct {
        double t;
        double fill;
    } cases[] = {
        {0, 0},
        {0.1, 0.25},
        {0.2, 0.25},
        {0.25, 0.4375},
        {0.5, 0.75},
        {0.8, 1},
        {0.849, 1},
        {0.85, 1},
        {1.44999999, 1},
        {1.4499999989999999, 0},
        {1.46, 0},
        {-0.3, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(flowFill(c.t), c.fill) << "t = " << c.t;
    }
    // The first word is sung a third of the way through its 0.2 s.
    EXPECT_LT(flowFill(0.066), 0.25);
    // The word is full at 0.2 / 3 = 0.06666... s, so 0.066 lies just before that point and 0.0667
    // just after it.
    EXPECT_DOUBLE_EQ(flowFill(0.0667), 0.25);
    // The demo loops every 1.5 s from the moment the pointer came in.
    EXPECT_DOUBLE_EQ(demoFill(2.0), flowFill(0.5));
    // The wrapped times, 0.5 and 0.1, fall where a word is already fully sung, so rounding in the
    // subtraction cannot change the result.
    EXPECT_DOUBLE_EQ(demoFill(1.5 + 0.1), 0.25);
}

TEST(DesktopLyricsControlsPolicy, MenusListEveryCaseInOrderWithItsLabel)
{
    // Works for every menu because label() is overloaded for each enum. Whole lists are compared,
    // so a reordered, missing or added entry fails as well as a changed label.
    const auto labels = [](const auto& cases) {
        QStringList out;
        for (auto value : cases)
            out.append(label(value));
        return out;
    };
    EXPECT_EQ(labels(positions()), (QStringList{"Centre", "Lower", "Upper"}));
    EXPECT_EQ(labels(currentLines()), (QStringList{"Middle", "Top"}));
    EXPECT_EQ(labels(lineCounts()), (QStringList{"3", "5"}));
    EXPECT_EQ(labels(movements()), (QStringList{"Flow", "Focus", "Still"}));
    EXPECT_EQ(labels(textColours()), (QStringList{"From the cover", "Vivid", "White"}));
    EXPECT_EQ(labels(fontStyles()), (QStringList{"Serif", "Sans"}));
    EXPECT_EQ(labels(displayChoices()), (QStringList{"Main display", "All displays"}));
    EXPECT_EQ(description(Movement::flow), QStringLiteral("Lines rise into place and light up word by word."));
    EXPECT_EQ(description(Movement::focus), QStringLiteral("One line at a time, softly coming into focus."));
    EXPECT_EQ(description(Movement::still), QStringLiteral("Lines change with no animation."));
}

TEST(DesktopLyricsControlsPolicy, ThePreviewSpeaksTheChoicesOrSaysItIsOff)
{
    // Default settings are off, and then no choice is spoken. Switching on without setting
    // anything else also pins the defaults: Centre, five lines, Flow, cover colours and Serif.
    DesktopLyricsSettings settings;
    EXPECT_EQ(spokenLabel(settings), QStringLiteral("Preview: Desktop lyrics off."));
    settings.isOn = true;
    EXPECT_EQ(spokenLabel(settings), QStringLiteral("Preview: Centre, 5 lines, Flow, From the cover, Serif."));
    settings = {.isOn = true, .position = DesktopLyricsPosition::upper, .movement = Movement::still,
                .textColour = DesktopLyricsTextColour::white, .lineCount = DesktopLyricsLineCount::three,
                .fontStyle = DesktopLyricsFontStyle::sans};
    EXPECT_EQ(spokenLabel(settings), QStringLiteral("Preview: Upper, 3 lines, Still, White, Sans."));
}

TEST(DesktopLyricsControlsPolicy, TheStackShowsTheSampleLinesAroundLineTwoWhereThePositionPutsIt)
{
    using Line = DesktopLyricsCurrentLine;
    using Count = DesktopLyricsLineCount;
    using Position = DesktopLyricsPosition;
    const PreviewMetrics metrics;
    struct Case {
        const char* name;
        Position position;
        Line line;
        Count count;
        double cardHeight;
        int current;
        int firstSample;
        double height;
        double top;
    };
    const Case cases[] = {
        {"five at the top, upper", Position::upper, Line::top, Count::five, 120, 0, 2, 68, 13},
        {"three in the middle, lower", Position::lower, Line::middle, Count::three, 120, 1, 1, 42, 64},
        {"five in the middle, centre", Position::centre, Line::middle, Count::five, 120, 2, 0, 68, 26},
        {"three at the top, centre of a taller card", Position::centre, Line::top, Count::three, 200, 0, 2, 42, 79},
    };
    for (const Case& c : cases) {
        const DesktopLyricsSettings settings{.position = c.position, .currentLine = c.line, .lineCount = c.count};
        EXPECT_EQ(currentIndex(settings), c.current) << c.name;
        const QStringList lines = shownLines(settings);
        EXPECT_EQ(lines, sampleLines().mid(c.firstSample, lineCount(c.count))) << c.name;
        EXPECT_EQ(lines[c.current], sampleLines()[2]) << c.name;
        EXPECT_DOUBLE_EQ(stackHeight(settings, metrics), c.height) << c.name;
        EXPECT_DOUBLE_EQ(stackTop(settings, metrics, c.cardHeight), c.top) << c.name;
    }
    // The largest slice used above ends at index 2 + 5 = 7, so the top shape with five lines needs
    // all seven samples.
    EXPECT_EQ(sampleLines().size(), 7);
    EXPECT_EQ(sampleLines()[2], QStringLiteral("your hand against the window glass"));
}

TEST(DesktopLyricsControlsPolicy, MovementDecidesBlurRestingFillAndWhetherTheDemoRuns)
{
    struct Case {
        Movement movement;
        double blur;
        double resting;
        bool demoWhenHovered;
    };
    // Flow rests at 0.75, which is three of its four words sung, so the word-by-word effect shows
    // even without the demo. The other two movements rest fully lit.
    const Case cases[] = {
        {Movement::flow, 0, 0.75, true},
        {Movement::focus, 1.2, 1, false},
        {Movement::still, 0, 1, false},
    };
    for (const Case& c : cases) {
        const DesktopLyricsSettings settings{.movement = c.movement};
        const std::string name = label(c.movement).toStdString();
        EXPECT_DOUBLE_EQ(blurRadius(settings), c.blur) << name;
        EXPECT_DOUBLE_EQ(restingFill(settings), c.resting) << name;
        // The second argument is the pointer being over the card and the third is reduce motion.
        // The demo needs Flow and the pointer, and reduce motion stops it even then.
        EXPECT_EQ(demoRuns(settings, true, false), c.demoWhenHovered) << name;
        EXPECT_FALSE(demoRuns(settings, false, false)) << name;
        EXPECT_FALSE(demoRuns(settings, true, true)) << name << ": reduce motion";
    }
    DesktopLyricsSettings off;
    // The stack is dimmed to 0.3 while the feature is off but stays visible as a preview.
    EXPECT_DOUBLE_EQ(stackOpacity(off), 0.3);
    off.isOn = true;
    EXPECT_DOUBLE_EQ(stackOpacity(off), 1.0);
}

TEST(DesktopLyricsControlsPolicy, SwatchesComeFromTheStagesRulesAndTheSungColourFromTheFirst)
{
    const QList<DesktopLyricsColour> covers{{242.0 / 255, 165.0 / 255, 65.0 / 255},
                                            {255.0 / 255, 111.0 / 255, 181.0 / 255},
                                            {76.0 / 255, 211.0 / 255, 154.0 / 255}};
    // The expected lists are built with the same swatch rules that the stage uses, so this test
    // pins the cover colours and their order, not the rules. A rule may return nothing for a
    // cover, which then drops out of the list.
    QList<DesktopLyricsColour> soft;
    QList<DesktopLyricsColour> vivid;
    for (const DesktopLyricsColour& cover : covers) {
        if (const auto swatch = DesktopLyricsCinema::softSwatch(cover))
            soft.append(*swatch);
        if (const auto swatch = DesktopLyricsCinema::vividSwatch(cover))
            vivid.append(*swatch);
    }
    EXPECT_EQ(coverSwatches(), soft);
    EXPECT_EQ(vividSwatches(), vivid);
    // Compares addresses, not contents: both calls must return a reference to the same list.
    EXPECT_EQ(&coverSwatches(), &coverSwatches()) << "computed once";
    EXPECT_EQ(swatches(DesktopLyricsTextColour::white), QList<DesktopLyricsColour>{warmWhite});

    const struct {
        DesktopLyricsTextColour colour;
        DesktopLyricsColour sung;
    } cases[] = {
        {DesktopLyricsTextColour::cover, soft.isEmpty() ? warmWhite : soft.first()},
        {DesktopLyricsTextColour::vivid, vivid.isEmpty() ? warmWhite : vivid.first()},
        {DesktopLyricsTextColour::white, warmWhite},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sungColour(DesktopLyricsSettings{.textColour = c.colour}), c.sung) << label(c.colour).toStdString();
    }
    // These are 245 / 255, 241 / 255 and 234 / 255.
    EXPECT_DOUBLE_EQ(warmWhite.red, 0.9607843137254902);
    EXPECT_DOUBLE_EQ(warmWhite.green, 0.9450980392156862);
    EXPECT_DOUBLE_EQ(warmWhite.blue, 0.9176470588235294);
}

} // namespace
} // namespace larkspin
