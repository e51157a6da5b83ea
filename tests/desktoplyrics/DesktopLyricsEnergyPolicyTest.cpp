/*
 * Checks the rules that turn settings, energy conditions and coverage into a movement and a frame
 * rate, along with the status object that publishes the conditions. The decision tests are plain
 * tables: inputs go in, a whole decision comes out, and nothing is kept between cases. The thermal
 * test covers the conversion of raw numbers to levels. The status test counts signals, because its
 * listeners rely on hearing about real changes alone.
 */
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace DesktopLyricsEnergyPolicy;
using Move = DesktopLyricsMovement;

// Two conversions with different answers for unknown numbers. The exact one returns nothing
// outside 0 to 3; the one for readings picks a level: below the range nominal, above it serious.
// So 4 is read as serious, not as critical.
TEST(DesktopLyricsEnergyPolicy, thermalComesOnlyFromItsFourLevels)
{
    struct Case {
        int value;
        std::optional<Thermal> exact;
        Thermal read;
    };
    const Case cases[] = {
        {0, Thermal::nominal, Thermal::nominal},   {1, Thermal::fair, Thermal::fair},
        {2, Thermal::serious, Thermal::serious},   {3, Thermal::critical, Thermal::critical},
        {4, std::nullopt, Thermal::serious},       {1000, std::nullopt, Thermal::serious},
        {-1, std::nullopt, Thermal::nominal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thermalFromInt(c.value), c.exact) << c.value;
        EXPECT_EQ(thermalFromReading(c.value), c.read) << c.value;
    }
    // The levels have an order that comparisons can rely on.
    EXPECT_LT(Thermal::fair, Thermal::serious);
    EXPECT_EQ(toString(Thermal::critical), u"critical"_qs);
}

// The rules are tried in order, and the table pins that order with cases where several hold.
// Pausing on battery wins over the rest, and being covered wins over reduced motion. Reduced
// motion turns flow and focus into a crossfade but leaves still as it is.
TEST(DesktopLyricsEnergyPolicy, decisionTakesTheFirstRuleThatHolds)
{
    struct Case {
        const char* name;
        Move movement;
        bool pausesOnBattery;
        // Moves the limits on mains: with saving, low power or serious heat is enough for
        // stillness; without it, low power and serious heat change nothing on mains and it takes
        // critical heat. Low power while on battery stills the text even without saving.
        bool savesEnergy;
        Conditions conditions; // onBattery, lowPowerMode, reduceMotion, thermal
        bool covered;
        Decision expected;
    };
    const Decision still{false, EffectiveMovement::still(), 0};
    // Differs from still in the flag alone, so a caller can tell a stage that should hide from one
    // that should merely stop moving.
    const Decision pausedStill{true, EffectiveMovement::still(), 0};
    const Decision sweep{false, EffectiveMovement::flow(Fill::sweep(30)), 60};
    // The cheaper form of flow. With saving on, fair heat on mains reduces the sweep to steps, and
    // running on battery replaces flow with focus altogether.
    const Decision stepped{false, EffectiveMovement::flow(Fill::stepped()), 60};
    const Decision focus{false, EffectiveMovement::focus(), 60};
    const Decision crossfade{false, EffectiveMovement::crossfade(), 60};
    const Case cases[] = {
        {"mains at rest", Move::flow, false, true, {}, false, sweep},
        {"fair heat, saving", Move::flow, false, true, {false, false, false, Thermal::fair}, false, stepped},
        {"fair heat, not saving", Move::flow, false, false, {false, false, false, Thermal::fair}, false, sweep},
        {"paused on battery", Move::flow, true, true, {true, false, false, Thermal::nominal}, false, pausedStill},
        {"paused whatever else", Move::focus, true, false, {true, true, true, Thermal::fair}, true, pausedStill},
        {"pausing off mains", Move::flow, true, true, {}, false, sweep},
        {"battery low power, not saving", Move::flow, false, false, {true, true, false, Thermal::nominal}, false, still},
        {"mains low power, not saving", Move::flow, false, false, {false, true, false, Thermal::nominal}, false, sweep},
        {"mains low power, saving", Move::focus, false, true, {false, true, false, Thermal::nominal}, false, still},
        {"mains serious heat, saving", Move::flow, false, true, {false, false, false, Thermal::serious}, false, still},
        {"mains serious heat, not saving", Move::flow, false, false, {false, false, false, Thermal::serious}, false, sweep},
        {"critical heat, not saving", Move::flow, false, false, {false, false, false, Thermal::critical}, false, still},
        {"covered", Move::flow, false, true, {}, true, still},
        {"covered with reduce motion", Move::focus, false, true, {false, false, true, Thermal::nominal}, true, still},
        {"reduce motion, focus", Move::focus, false, true, {false, false, true, Thermal::nominal}, false, crossfade},
        {"reduce motion, flow on battery", Move::flow, false, true, {true, false, true, Thermal::nominal}, false, crossfade},
        {"reduce motion, still", Move::still, false, true, {false, false, true, Thermal::nominal}, false, still},
        {"focus", Move::focus, false, false, {true, false, false, Thermal::fair}, false, focus},
        {"still", Move::still, false, true, {}, false, still},
        {"flow on battery, saving", Move::flow, false, true, {true, false, false, Thermal::nominal}, false, focus},
        {"flow on battery, not saving", Move::flow, false, false, {true, false, false, Thermal::fair}, false, stepped},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case: a field set by one row cannot leak into the next, and the
        // fields not set here keep their defaults.
        DesktopLyricsSettings settings;
        settings.movement = c.movement;
        settings.pausesOnBattery = c.pausesOnBattery;
        settings.savesEnergyAutomatically = c.savesEnergy;
        const Decision d = decision(settings, c.conditions, c.covered);
        // Compared field by field, so a failure names the part of the decision that is wrong.
        EXPECT_EQ(d.paused, c.expected.paused) << c.name;
        EXPECT_EQ(d.movement, c.expected.movement) << c.name;
        EXPECT_EQ(d.transitionMaxFPS, c.expected.transitionMaxFPS) << c.name;
    }
}

// The decision must depend on movement, the battery pause and saving alone. Even isOn has no
// influence, so whether the feature runs at all has to be settled by the caller.
TEST(DesktopLyricsEnergyPolicy, settingsBeyondMovementAndEnergyDoNotMatter)
{
    DesktopLyricsSettings settings;
    const Conditions fair{false, false, false, Thermal::fair};
    // Taken before the other settings change; the same conditions and coverage go into both calls,
    // so a difference could come only from those settings.
    const Decision before = decision(settings, fair, false);
    settings.isOn = true;
    settings.position = DesktopLyricsPosition::upper;
    settings.displays = DesktopLyricsDisplays::all;
    settings.hidesWhileMirroring = false;
    settings.textColour = DesktopLyricsTextColour::white;
    settings.lineCount = DesktopLyricsLineCount::three;
    settings.fontStyle = DesktopLyricsFontStyle::sans;
    EXPECT_EQ(decision(settings, fair, false), before);
}

// "No conditions" and "default conditions" are two different states, and a signal is sent only on
// a move from one value to another.
TEST(DesktopLyricsEnergyStatus, startsEmptyAndNotifiesOnlyRealChanges)
{
    DesktopLyricsEnergyStatus status;
    QSignalSpy changed(&status, &DesktopLyricsEnergyStatus::conditionsChanged);
    EXPECT_EQ(status.conditions(), std::nullopt);

    // Setting the empty value on an empty status is no change and stays silent.
    status.setConditions(std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    // Conditions{} means mains at rest, which is a real reading, so leaving the empty state for it
    // counts as the first change.
    status.setConditions(Conditions{});
    EXPECT_EQ(changed.count(), 1);
    status.setConditions(Conditions{});
    EXPECT_EQ(changed.count(), 1);
    status.setConditions(Conditions{true, false, false, Thermal::nominal});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(status.conditions(), (Conditions{true, false, false, Thermal::nominal}));
    // Going back to empty is announced as well, so a listener learns that there is no reading any
    // more.
    status.setConditions(std::nullopt);
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
} // namespace larkspin
