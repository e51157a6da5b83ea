/*
 * Checks how the energy governor combines a battery daemon, a fallback reading of the power
 * sources, a low-power switch and the reduce-motion setting into one set of conditions. Three of
 * these announce changes through Qt signals, which the settable classes here emit by hand, while
 * the power sources stay silent and have to be read. A governor takes a first reading when it is
 * made, listens between start() and stop(), and reports through onChange and a log line when a
 * refresh finds something new. Writing a source's field directly changes it silently; its set()
 * also announces it.
 */
#include "desktoplyrics/DesktopLyricsEnergyGovernor.h"

#include "platform/BatteryPower.h"
#include "platform/DesktopAnimations.h"
#include "platform/LowPowerMode.h"
#include "tests/platform/FakePowerStatus.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using DesktopLyricsEnergyPolicy::Conditions;
using DesktopLyricsEnergyPolicy::Thermal;

// The three announcing sources, set by the test; each tells how many
// listeners its signal has.
class SettableBattery final : public BatteryPower {
public:
    std::optional<bool> onBattery() const override { return value; }
    // receivers() is protected in QObject, so the count can be taken only from inside a subclass.
    // It counts connections, so connecting the same listener twice gives 2.
    int listeners() const { return receivers(SIGNAL(onBatteryChanged(bool))); }
    void set(std::optional<bool> to)
    {
        // The value is stored before the signal goes out, because a listener may answer by asking
        // onBattery() and must get the new state.
        value = to;
        // The signal carries a plain bool and cannot say "unknown", so losing the daemon changes
        // the value without an announcement.
        if (to) {
            emit onBatteryChanged(*to);
        }
    }
    // Empty at first, which stands for a daemon that does not answer; the governor then falls back
    // on the power sources.
    std::optional<bool> value;
};

class SettableLowPower final : public LowPowerMode {
public:
    bool isOn() const override { return on; }
    int listeners() const { return receivers(SIGNAL(changed(bool))); }
    void set(bool to)
    {
        on = to;
        emit changed(to);
    }
    bool on = false;
};

class SettableAnimations final : public DesktopAnimations {
public:
    bool reduceMotion() const override { return reduce; }
    int listeners() const { return receivers(SIGNAL(reduceMotionChanged(bool))); }
    void set(bool to)
    {
        reduce = to;
        emit reduceMotionChanged(to);
    }
    bool reduce = false;
};

// Holds the sources as members and leaves the governor to the test body. The governor therefore
// goes first and does not outlive the objects it listens to.
class DesktopLyricsEnergyGovernorTest : public ::testing::Test {
protected:
    std::unique_ptr<DesktopLyricsEnergyGovernor> make()
    {
        auto governor = std::make_unique<DesktopLyricsEnergyGovernor>(
            battery, power, lowPower, &animations,
            [this](const QString& message, const QString& category) { lines << category + u'|' + message; });
        // Set after construction, so the first reading cannot be counted as a change.
        governor->onChange = [this] { ++changes; };
        return governor;
    }

    int listeners() const { return battery.listeners() + lowPower.listeners() + animations.listeners(); }

    SettableBattery battery;
    test::FakePowerStatus power;
    SettableLowPower lowPower;
    SettableAnimations animations;
    QStringList lines;
    int changes = 0;
};

TEST_F(DesktopLyricsEnergyGovernorTest, ReadsTheDaemonFirstThenThePowerSources)
{
    // The daemon and the power sources can each be missing. The daemon's answer counts whenever
    // there is one, even against the sources; with neither, mains is assumed.
    struct Case {
        const char* name;
        std::optional<bool> daemon;
        std::optional<bool> sourcesOnBattery; // none: no power-source information
        bool lowPower;
        bool reduceMotion;
        Conditions expected;
    };
    const Case cases[] = {
        {"all quiet on mains", false, false, false, false, {}},
        {"the daemon says battery", true, false, false, false, {.onBattery = true}},
        {"the daemon outweighs the sources", false, true, false, false, {}},
        {"no daemon: the sources say battery", std::nullopt, true, false, false, {.onBattery = true}},
        {"no daemon, no sources: mains", std::nullopt, std::nullopt, false, false, {}},
        {"power saving", std::nullopt, false, true, false, {.lowPowerMode = true}},
        {"no animations", false, false, false, true, {.reduceMotion = true}},
        {"everything at once", true, true, true, true, {true, true, true, Thermal::nominal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battery.value = c.daemon;
        if (c.sourcesOnBattery) {
            power.setOnBattery(*c.sourcesOnBattery);
        } else {
            // Needed because the fake keeps its state from one case to the next.
            power.sources.reset();
        }
        lowPower.on = c.lowPower;
        animations.reduce = c.reduceMotion;
        // A new governor for each case, asked without start(): the reading made at construction is
        // enough for a correct answer.
        EXPECT_EQ(make()->conditions(), c.expected);
    }
}

TEST_F(DesktopLyricsEnergyGovernorTest, ReportsAChangeOnceWithItsLogLine)
{
    auto governor = make();
    // What changed before the start is reported by the start's own refresh.
    lowPower.on = true;
    // The field was written without a signal, so nothing but the refresh in start() can notice it.
    governor->start();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lines, QStringList{u"desktop|desktop: energy battery=false lowPower=true reduceMotion=false thermal=nominal"_qs});

    // One change announced twice, and announcements that change nothing.
    battery.set(true);
    battery.set(true);
    lowPower.set(true);
    // Three announcements, one change: the repeated battery signal and the unchanged low-power
    // signal add neither a callback nor a log line.
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.last(), u"desktop|desktop: energy battery=true lowPower=true reduceMotion=false thermal=nominal"_qs);

    animations.set(true);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(governor->conditions(), (Conditions{true, true, true, Thermal::nominal}));

    // A start with nothing new is silent.
    governor->stop();
    governor->start();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(lines.size(), 3);
}

TEST_F(DesktopLyricsEnergyGovernorTest, StartsAndStopsOnce)
{
    auto governor = make();
    governor->stop();
    EXPECT_EQ(listeners(), 0);
    governor->start();
    // A second start must not connect again, or each announcement would be handled twice.
    governor->start();
    EXPECT_EQ(battery.listeners(), 1);
    EXPECT_EQ(lowPower.listeners(), 1);
    EXPECT_EQ(animations.listeners(), 1);

    governor->stop();
    governor->stop();
    EXPECT_EQ(listeners(), 0);
    // Stopped, the reading keeps its last value.
    lowPower.set(true);
    // The low-power value is not read when conditions() is asked; it waits for a refresh, and a
    // stopped governor makes none. The next start catches up and reports it once.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(governor->conditions().lowPowerMode);

    governor->start();
    EXPECT_EQ(listeners(), 3);
    EXPECT_TRUE(governor->conditions().lowPowerMode);
    EXPECT_EQ(changes, 1);

    // Gone first, it leaves no listener behind.
    governor.reset();
    EXPECT_EQ(listeners(), 0);
}

TEST_F(DesktopLyricsEnergyGovernorTest, WithoutTheDaemonThePowerSourcesAreReadAtEveryAsking)
{
    power.setOnBattery(false);
    auto governor = make();
    governor->start();

    // The power sources announce nothing, yet the next evaluation sees them.
    power.setOnBattery(true);
    // Unlike the other values, the fallback battery reading is taken when asked. Asking reports
    // nothing, so the change count stays at 0.
    EXPECT_TRUE(governor->conditions().onBattery);
    EXPECT_EQ(changes, 0);
    // The next refresh reports the new reading.
    lowPower.set(true);
    // One refresh covers both differences, so the silent battery change and the low-power change
    // share a single report.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lines.last(), u"desktop|desktop: energy battery=true lowPower=true reduceMotion=false thermal=nominal"_qs);

    // Once the daemon answers, it is believed over the power sources.
    battery.set(false);
    // The power sources still say battery here; the daemon's answer replaces theirs.
    EXPECT_FALSE(governor->conditions().onBattery);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace larkspin
