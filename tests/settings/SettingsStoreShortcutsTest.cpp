/*
 * Checks how recorded and switched-off shortcuts pass from the store's shortcut calls into its
 * override map and disabled list, and from there into the settings file. Each test opens a store
 * through the fixture, changes it or starts from a prepared file, then compares the effective
 * chords with what is stored. The tests that count writes or read the file back call settle()
 * before they look.
 */
#include "tests/settings/SettingsStoreFixture.h"

#include "shortcuts/HotKeyBinding.h"

namespace larkspin::test {
namespace {

using SettingsShortcuts = SettingsStoreFixture;

// No action may have this chord as its default: the tests record it expecting no clash, and a
// clash would leave the old shortcut in place.
const HotKeyChord kSpare{5, HotKeyChord::controlModifier | HotKeyChord::commandModifier};

TEST_F(SettingsShortcuts, RecordingAnotherActionsChordAnswersThatAction)
{
    SettingsStore& store = open();
    const HotKeyChord nextDefault = defaultHotKeyChord(HotKeyAction::next);
    // A clash is answered with the action that holds the chord, and nothing is stored. An answer
    // of nullopt, as below, means the chord was taken.
    EXPECT_EQ(store.shortcuts().setShortcut(nextDefault, HotKeyAction::shuffle), HotKeyAction::next);
    EXPECT_TRUE(store.shortcutOverrides().isEmpty());

    // Switching next off frees its chord, so the same request now succeeds.
    store.shortcuts().setShortcutEnabled(false, HotKeyAction::next);
    EXPECT_EQ(store.shortcuts().setShortcut(nextDefault, HotKeyAction::shuffle), std::nullopt);
    EXPECT_EQ(store.shortcuts().effectiveShortcut(HotKeyAction::shuffle), nextDefault);
    EXPECT_EQ(store.shortcuts().effectiveShortcut(HotKeyAction::next), std::nullopt);

    // next's own chord is taken now, so it cannot come back on.
    EXPECT_EQ(store.shortcuts().setShortcutEnabled(true, HotKeyAction::next), HotKeyAction::shuffle);
    EXPECT_EQ(store.disabledShortcuts(), QStringList{"next"});
}

TEST_F(SettingsShortcuts, RecordingTheDefaultRemovesTheOverride)
{
    SettingsStore& store = open();
    EXPECT_FALSE(store.hasCustomShortcuts());
    store.shortcuts().setShortcut(kSpare, HotKeyAction::shuffle);
    EXPECT_TRUE(store.hasCustomShortcuts());
    // Recording the default is how a single action goes back: the override is removed, not stored
    // as a copy of the default.
    store.shortcuts().setShortcut(defaultHotKeyChord(HotKeyAction::shuffle), HotKeyAction::shuffle);
    EXPECT_TRUE(store.shortcutOverrides().isEmpty());
    EXPECT_FALSE(store.hasCustomShortcuts());
}

TEST_F(SettingsShortcuts, RecordingForASwitchedOffActionSwitchesItOn)
{
    SettingsStore& store = open();
    store.shortcuts().setShortcutEnabled(false, HotKeyAction::quickSearch);
    store.shortcuts().setShortcut(kSpare, HotKeyAction::quickSearch);
    EXPECT_TRUE(store.disabledShortcuts().isEmpty());
    EXPECT_EQ(store.shortcuts().effectiveShortcut(HotKeyAction::quickSearch), kSpare);

    // Switching off keeps the override for later.
    store.shortcuts().setShortcutEnabled(false, HotKeyAction::quickSearch);
    EXPECT_EQ(store.shortcuts().effectiveShortcut(HotKeyAction::quickSearch), std::nullopt);
    store.shortcuts().setShortcutEnabled(true, HotKeyAction::quickSearch);
    EXPECT_EQ(store.shortcuts().effectiveShortcut(HotKeyAction::quickSearch), kSpare);
}

TEST_F(SettingsShortcuts, OperationsThatChangeNothingWriteNothing)
{
    SettingsStore& store = open();
    // Nothing is overridden and playPause is already on, so neither call may cause a write.
    store.shortcuts().resetShortcuts();
    store.shortcuts().setShortcutEnabled(true, HotKeyAction::playPause);
    settle();
    EXPECT_EQ(store.writeCount(), 0u);

    store.shortcuts().setShortcutEnabled(false, HotKeyAction::playPause);
    settle();
    EXPECT_EQ(store.writeCount(), 1u);
    store.shortcuts().setShortcutEnabled(false, HotKeyAction::playPause);
    settle();
    EXPECT_EQ(store.writeCount(), 1u);

    // The switched-off list is all that is left to reset here, hence the second write.
    store.shortcuts().resetShortcuts();
    settle();
    EXPECT_EQ(store.writeCount(), 2u);
    EXPECT_TRUE(fileSettings().disabledShortcuts.isEmpty());
}

TEST_F(SettingsShortcuts, StoredClashesAreSettledAtLaunchAndLogged)
{
    const HotKeyChord nextDefault = defaultHotKeyChord(HotKeyAction::next);
    // The file must be in place before open(), which settles it. Shuffle is given next's default
    // chord and the second entry names no known action, which makes the two corrections logged
    // below.
    writeSettings(QStringLiteral(R"({"shortcutOverrides":{"shuffle":{"keyCode":%1,"modifiers":%2},
                                     "noSuchAction":{"keyCode":1,"modifiers":4096}}})")
                      .arg(nextDefault.keyCode)
                      .arg(nextDefault.modifiers)
                      .toUtf8());
    SettingsStore& store = open();
    int holders = 0;
    for (HotKeyAction action : allHotKeyActions()) {
        // An action without an effective chord answers nullopt, which compares unequal and adds 0.
        holders += store.shortcuts().effectiveShortcut(action) == nextDefault ? 1 : 0;
    }
    EXPECT_EQ(holders, 1);
    EXPECT_FALSE(store.shortcutOverrides().contains(QStringLiteral("noSuchAction")));
    EXPECT_EQ(countLines(QStringLiteral("hotkey"), QStringLiteral("shortcut setting changed at launch: ")), 2);
    settle();
    EXPECT_EQ(store.writeCount(), 1u) << "cleaned shortcuts are written back";
    EXPECT_EQ(fileSettings().shortcutOverrides, store.shortcutOverrides());
}

} // namespace
} // namespace larkspin::test
