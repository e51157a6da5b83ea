/*
 * Tests the clean-up of stored shortcuts, which takes recorded overrides, a list of switched-off
 * actions and the known action rows, and returns cleaned versions with a note for what it changed.
 * The first test covers entries that are wrong by themselves, the others chords claimed by two
 * actions. A dropped override puts its action back on the default, which can cause a new clash, so
 * the settling works in passes, and the last test shows where they stop. Row order matters
 * throughout, since it decides between two recordings.
 */
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/StoredShortcutsPolicy.h"

#include <gtest/gtest.h>

#include <map>

using namespace larkspin;
using StoredShortcutsPolicy::Action;

namespace {

// Equals 0x1800, or 6144 in decimal, which is the number seen in notes such as "200/6144 is not a
// usable chord".
constexpr int ctrlOpt = HotKeyChord::controlModifier | HotKeyChord::optionModifier;

// Knows just the letters that the expected notes print; any other key gives no label.
std::optional<QString> usLetters(int keyCode)
{
    static const std::map<int, QString> keys{
        {0, "a"}, {1, "s"}, {2, "d"}, {3, "f"}, {7, "x"}, {8, "c"}, {11, "b"}, {15, "r"}, {46, "m"},
    };
    const auto it = keys.find(keyCode);
    return it == keys.end() ? std::nullopt : std::optional<QString>(it->second);
}

// The rows as the settings store builds them: every action, its built-in
// default, and only the desktop-lyrics default counted as newer than recordings.
QList<Action> builtInRows()
{
    // The third value of a row says whether the action is available, the fourth whether its
    // default came later than existing recordings and so gives way to them.
    QList<Action> rows;
    for (const HotKeyAction action : allHotKeyActions())
        rows.append(Action{toString(action), defaultHotKeyChord(action), true,
                           action == HotKeyAction::toggleDesktopLyrics});
    return rows;
}

HotKeyChord co(int keyCode) // control + option + key
{
    return HotKeyChord{keyCode, ctrlOpt};
}

// The first two containers are the input, the rest the expected result. The notes are compared as
// a list, so their order counts too.
struct SanitiseCase {
    const char* name;
    ShortcutOverrides overrides;
    QStringList disabled;
    ShortcutOverrides cleanOverrides;
    QStringList cleanDisabled;
    QStringList notes;
};

void expectSanitised(const SanitiseCase& c, const QList<Action>& rows)
{
    SCOPED_TRACE(c.name);
    const auto result = StoredShortcutsPolicy::sanitised(c.overrides, c.disabled, rows, usLetters);
    EXPECT_EQ(result.overrides, c.cleanOverrides);
    EXPECT_EQ(result.disabled, c.cleanDisabled);
    EXPECT_EQ(result.notes, c.notes);
}

} // namespace

TEST(StoredShortcutsPolicyTest, DropsEntriesThatNoLongerMakeSense)
{
    // An override equal to the default is removed as redundant: key 124 with control and option is
    // already the default of next. Repeats in the disabled list keep the position of their first
    // appearance, so shuffle stays ahead of next.
    const SanitiseCase cases[] = {
        {"empty in, empty out", {}, {}, {}, {}, {}},
        {"a plain custom chord stays", {{"next", co(7)}}, {}, {{"next", co(7)}}, {}, {}},
        {"unknown action names, in key order",
         {{"zzz", co(7)}, {"Next", co(8)}, {"next", co(11)}},
         {},
         {{"next", co(11)}},
         {},
         {"Next: unknown action", "zzz: unknown action"}},
        {"equal to the default", {{"next", co(124)}}, {}, {}, {}, {"next: equal to the default"}},
        {"key code above 127", {{"next", co(200)}}, {}, {}, {}, {"next: 200/6144 is not a usable chord"}},
        {"negative key code", {{"next", co(-5)}}, {}, {}, {}, {"next: -5/6144 is not a usable chord"}},
        {"shift alone on a letter", {{"next", {0, 0x200}}}, {}, {}, {}, {"next: 0/512 is not a usable chord"}},
        {"reserved by the system", {{"next", {12, 0x100}}}, {}, {}, {}, {"next: 12/256 is not a usable chord"}},
        {"stray caps-lock bit", {{"next", {0, 0x1C00}}}, {}, {}, {}, {"next: 0/7168 is not a usable chord"}},
        {"disabled list: unknown ids noted, repeats vanish silently",
         {},
         {"shuffle", "bogus", "next", "shuffle", "next"},
         {},
         {"shuffle", "next"},
         {"bogus: unknown action in the disabled list"}},
    };
    for (const SanitiseCase& c : cases)
        expectSanitised(c, builtInRows());
}

TEST(StoredShortcutsPolicyTest, SettlesChordsThatTwoEnabledActionsShare)
{
    // In the last row repeatSong loses key 1 to the default of shuffle and returns to its own
    // default, key 15. That is the chord recorded for togglePanel, which comes later in the list
    // and so loses its recording in turn.
    const SanitiseCase cases[] = {
        {"a late default loses to the chord recorded earlier: that action is switched off",
         {{"openSettings", co(2)}},
         {},
         {{"openSettings", co(2)}},
         {"toggleDesktopLyrics"},
         {"toggleDesktopLyrics: switched off, Ctrl+Alt+D is the chord recorded for openSettings"}},
        {"an older default beats a recording of it by a later action",
         {{"openSettings", co(46)}},
         {},
         {},
         {},
         {"openSettings: Ctrl+Alt+M already fires togglePanel"}},
        {"an older default beats a recording of it by an earlier action",
         {{"repeatSong", co(1)}},
         {},
         {},
         {},
         {"repeatSong: Ctrl+Alt+S is the default for shuffle"}},
        {"between two recordings the earlier action keeps the chord",
         {{"next", co(7)}, {"previous", co(7)}},
         {},
         {{"next", co(7)}},
         {},
         {"previous: Ctrl+Alt+X already fires next"}},
        {"a switched-off action takes no part and keeps its custom chord",
         {{"shuffle", co(15)}, {"openSettings", co(46)}},
         {"shuffle", "togglePanel"},
         {{"shuffle", co(15)}, {"openSettings", co(46)}},
         {"shuffle", "togglePanel"},
         {}},
        {"a chord dropped in the first pass falls back and is settled in the second",
         {{"repeatSong", co(1)}, {"togglePanel", co(15)}},
         {},
         {},
         {},
         {"repeatSong: Ctrl+Alt+S is the default for shuffle", "togglePanel: Ctrl+Alt+R already fires repeatSong"}},
    };
    for (const SanitiseCase& c : cases)
        expectSanitised(c, builtInRows());
}

TEST(StoredShortcutsPolicyTest, LateDefaultEarlierInTheListIsSwitchedOffAndUnavailableRowsStandAside)
{
    // The late row comes first here, to show that a late default gives way to a recording wherever
    // it stands in the list. The hidden row is unavailable, so its default on key 8 is free for
    // recorder to use.
    const QList<Action> rows{
        {"late", co(0), true, true},
        {"hidden", co(8), false, false},
        {"recorder", co(11), true, false},
    };
    const SanitiseCase cases[] = {
        {"the late default is the owner",
         {{"recorder", co(0)}},
         {},
         {{"recorder", co(0)}},
         {"late"},
         {"late: switched off, Ctrl+Alt+A is the chord recorded for recorder"}},
        {"an unavailable row's default blocks nothing", {{"recorder", co(8)}}, {}, {{"recorder", co(8)}}, {}, {}},
    };
    for (const SanitiseCase& c : cases)
        expectSanitised(c, rows);
}

TEST(StoredShortcutsPolicyTest, AChainLongerThanTwoPassesCanLeaveAClash)
{
    // Each step sets off the next: "one" gives up C to the default of "three" and returns to A,
    // which pushes "two" off A and back to B.
    const QList<Action> rows{
        {"one", co(0), true, false},   // default A
        {"two", co(11), true, false},  // default B
        {"three", co(8), true, false}, // default C
        {"four", co(3), true, false},  // default F
    };
    const auto result = StoredShortcutsPolicy::sanitised(
        {{"one", co(8)}, {"two", co(0)}, {"four", co(11)}}, {}, rows, usLetters);
    EXPECT_EQ(result.notes, (QStringList{"one: Ctrl+Alt+C is the default for three", "two: Ctrl+Alt+A already fires one"}));
    // "two" is back on its default B, which "four" recorded: the hot-key
    // registration reports that one as a clash.
    EXPECT_EQ(result.overrides, (ShortcutOverrides{{"four", co(11)}}));
    EXPECT_TRUE(result.disabled.isEmpty());
}
