/*
 * Builds small copies of the kernel's power supply folder in a temporary directory and checks what
 * SysfsPowerStatus makes of them. A case lists its supplies as folders and their attributes as
 * files; the fixture writes them, and new readers on the same root give the list of states and the
 * battery flag. The folder is emptied between cases, so none sees another's supplies.
 */
#include "platform/linux/SysfsPowerStatus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace larkspin {
namespace {

class SysfsPowerStatusTest : public ::testing::Test {
protected:
    QTemporaryDir root;

    // Writes one supply, a file for each attribute, ending in a newline as in sysfs, so the reader
    // has to trim it. An empty map leaves a bare folder, which is the supply without a readable
    // type.
    void supply(const QString& name, const std::map<QString, QString>& attributes)
    {
        const QString folder = root.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const auto& [attribute, value] : attributes) {
            QFile f(folder + "/" + attribute);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(value.toUtf8() + "\n");
        }
    }

    // Missing information and an empty list both come out empty here; the last test tells them
    // apart.
    QStringList states() const
    {
        QStringList out;
        const auto sources = SysfsPowerStatus(root.path()).powerSources();
        for (const QVariant& s : sources.value_or(QVariantList{})) {
            out << s.toMap().value(PowerState::powerSourceStateKey).toString();
        }
        return out;
    }
};

TEST_F(SysfsPowerStatusTest, MapsSuppliesToPowerSourceStates)
{
    struct Case {
        const char* name;
        std::map<QString, std::map<QString, QString>> supplies;
        QStringList states;
        bool onBattery;
    };
    // Only a battery that says Discharging counts as battery power; Charging, Full and Unknown
    // count as AC. A mains supply that is offline adds no entry, and one discharging battery is
    // enough for onBattery.
    const Case cases[] = {
        {"no supplies (a desktop)", {}, {}, false},
        {"discharging battery", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, {"Battery Power"}, true},
        {"charging battery with mains online",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}},
         {"AC Power", "AC Power"},
         false},
        {"full battery, mains offline",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Full"}}}},
         {"AC Power"},
         false},
        {"second battery discharging",
         {{"BAT0", {{"type", "Battery"}, {"status", "Unknown"}}},
          {"BAT1", {{"type", "Battery"}, {"status", "Discharging"}}}},
         {"AC Power", "Battery Power"},
         true},
        {"a mouse battery is not the machine's",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}}},
         {"AC Power"},
         false},
        {"USB supply online", {{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}}}, {"AC Power"}, false},
        {"unreadable type skipped", {{"odd", {}}}, {}, false},
    };
    for (const Case& c : cases) {
        // Removes the root itself too, so it has to be made again before the supplies are written.
        ASSERT_TRUE(QDir(root.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root.path()));
        for (const auto& [name, attributes] : c.supplies) {
            supply(name, attributes);
        }
        // Compares the order as well: the AC folder comes before BAT0, and BAT0 before BAT1.
        EXPECT_EQ(states(), c.states) << c.name;
        EXPECT_EQ(SysfsPowerStatus(root.path()).isOnBattery(), c.onBattery) << c.name;
    }
}

TEST_F(SysfsPowerStatusTest, MissingFolderMeansNoPowerSourceInformation)
{
    const SysfsPowerStatus status(root.filePath("absent"));
    // No value at all, unlike the desktop case above, where the folder exists and the list is
    // merely empty.
    EXPECT_FALSE(status.powerSources().has_value());
    EXPECT_FALSE(status.isOnBattery());
}

} // namespace
} // namespace larkspin
