/*
 * Checks how a chord is turned into text for people: separate key caps, a sentence joined with
 * plus signs, a spoken form joined with hyphens, and a menu shortcut that may be absent. All four
 * start from the same modifier bits and key code, and the label of an unnamed key comes from the
 * translator passed in. The tables compare the forms side by side, a sweep over the key codes
 * looks for unwanted symbols in three of them, and the last test fixes the table of named keys
 * that takes precedence over the layout.
 */
#include "shortcuts/KeyNamePolicy.h"
#include "tests/shortcuts/ChordModifiers.h"
#include "tests/shortcuts/UsLayout.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// The order of names is fixed and does not follow the bit values: shift and command give Shift
// before Super although command is the lower bit. Bits outside the four modifiers are ignored, so
// a mask made only of them gives an empty list.
TEST(KeyNamePolicy, ModifiersReadCtrlAltShiftSuperInThatOrder)
{
    struct Case {
        const char* name;
        int bits;
        QStringList names;
    };
    const Case cases[] = {
        {"none", 0, {}},
        {"control", ctrl, {"Ctrl"}},
        {"option", opt, {"Alt"}},
        {"shift", shift, {"Shift"}},
        {"command", cmd, {"Super"}},
        {"all four, whatever the bits' values", cmd | shift | opt | ctrl, {"Ctrl", "Alt", "Shift", "Super"}},
        {"shift and command", cmd | shift, {"Shift", "Super"}},
        {"caps lock and other stray bits", 0x400 | 0x1 | 0x10000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyNamePolicy::modifierNames(c.bits), c.names);
    }
}

// Each row follows one chord through all four forms. For key 43 with control and option the layout
// gives ",": the caps and the sentence keep it, the spoken form says "comma", and the menu
// shortcut is "Ctrl+Alt+,". Only the spoken form writes Control in full.
TEST(KeyNamePolicy, ChordsReadAsCapsSentencesSpokenNamesAndMenuShortcuts)
{
    struct Case {
        HotKeyChord chord;
        bool withLayout;
        QStringList caps;
        const char* sentence;
        const char* spoken;
        // Empty when the key has a fixed name or no usable label, even though the other three
        // forms still give text, as with "Key 39".
        std::optional<QString> menu;
    };
    const Case cases[] = {
        // Letters and digits: what the layout prints, upper-cased.
        {{46, ctrl | opt}, true, {"Ctrl", "Alt", "M"}, "Ctrl+Alt+M", "Control-Alt-M", QString("Ctrl+Alt+M")},
        {{15, ctrl | opt | shift}, true, {"Ctrl", "Alt", "Shift", "R"}, "Ctrl+Alt+Shift+R", "Control-Alt-Shift-R",
         QString("Ctrl+Alt+Shift+R")},
        {{0, cmd | shift | opt | ctrl}, true, {"Ctrl", "Alt", "Shift", "Super", "A"}, "Ctrl+Alt+Shift+Super+A",
         "Control-Alt-Shift-Super-A", QString("Ctrl+Alt+Shift+Super+A")},
        {{20, ctrl | opt}, true, {"Ctrl", "Alt", "3"}, "Ctrl+Alt+3", "Control-Alt-3", QString("Ctrl+Alt+3")},
        // Punctuation is spoken by name.
        {{43, ctrl | opt}, true, {"Ctrl", "Alt", ","}, "Ctrl+Alt+,", "Control-Alt-comma", QString("Ctrl+Alt+,")},
        {{47, cmd}, true, {"Super", "."}, "Super+.", "Super-period", QString("Super+.")},
        // Named keys: their PC names win over the layout, and have no menu shortcut.
        {{49, ctrl | opt}, true, {"Ctrl", "Alt", "Space"}, "Ctrl+Alt+Space", "Control-Alt-Space", std::nullopt},
        {{123, ctrl | opt}, true, {"Ctrl", "Alt", "Left"}, "Ctrl+Alt+Left", "Control-Alt-Left", std::nullopt},
        {{124, ctrl | opt}, true, {"Ctrl", "Alt", "Right"}, "Ctrl+Alt+Right", "Control-Alt-Right", std::nullopt},
        {{126, shift}, true, {"Shift", "Up"}, "Shift+Up", "Shift-Up", std::nullopt},
        {{125, shift}, true, {"Shift", "Down"}, "Shift+Down", "Shift-Down", std::nullopt},
        {{36, ctrl}, true, {"Ctrl", "Enter"}, "Ctrl+Enter", "Control-Enter", std::nullopt},
        {{76, ctrl}, true, {"Ctrl", "Keypad Enter"}, "Ctrl+Keypad Enter", "Control-Keypad Enter", std::nullopt},
        {{53, ctrl | opt}, true, {"Ctrl", "Alt", "Esc"}, "Ctrl+Alt+Esc", "Control-Alt-Esc", std::nullopt},
        {{48, opt}, true, {"Alt", "Tab"}, "Alt+Tab", "Alt-Tab", std::nullopt},
        {{51, ctrl}, true, {"Ctrl", "Backspace"}, "Ctrl+Backspace", "Control-Backspace", std::nullopt},
        {{117, shift}, true, {"Shift", "Delete"}, "Shift+Delete", "Shift-Delete", std::nullopt},
        {{115, ctrl}, true, {"Ctrl", "Home"}, "Ctrl+Home", "Control-Home", std::nullopt},
        {{119, ctrl}, true, {"Ctrl", "End"}, "Ctrl+End", "Control-End", std::nullopt},
        {{116, ctrl}, true, {"Ctrl", "Page Up"}, "Ctrl+Page Up", "Control-Page Up", std::nullopt},
        {{121, ctrl}, true, {"Ctrl", "Page Down"}, "Ctrl+Page Down", "Control-Page Down", std::nullopt},
        // Function keys, alone or with modifiers.
        {{122, 0}, true, {"F1"}, "F1", "F1", std::nullopt},
        {{90, cmd}, true, {"Super", "F20"}, "Super+F20", "Super-F20", std::nullopt},
        // Keypad keys keep their fixed labels even where the layout translates them.
        {{83, ctrl}, true, {"Ctrl", "Keypad 1"}, "Ctrl+Keypad 1", "Control-Keypad 1", std::nullopt},
        {{71, ctrl}, true, {"Ctrl", "Keypad Clear"}, "Ctrl+Keypad Clear", "Control-Keypad Clear", std::nullopt},
        // No usable label: a control character, or no layout data at all.
        {{39, ctrl}, true, {"Ctrl", "Key 39"}, "Ctrl+Key 39", "Control-Key 39", std::nullopt},
        {{15, ctrl | opt}, false, {"Ctrl", "Alt", "Key 15"}, "Ctrl+Alt+Key 15", "Control-Alt-Key 15", std::nullopt},
    };
    const KeyLabelTranslator layout = usLayout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Rows without a layout get an empty translator, which leads to the "Key 15" fallback.
        const KeyLabelTranslator& translate = c.withLayout ? layout : KeyLabelTranslator{};
        EXPECT_EQ(KeyNamePolicy::keyCaps(c.chord, translate), c.caps);
        EXPECT_EQ(KeyNamePolicy::sentence(c.chord, translate), QString::fromUtf8(c.sentence));
        EXPECT_EQ(KeyNamePolicy::spoken(c.chord, translate), QString::fromUtf8(c.spoken));
        EXPECT_EQ(KeyNamePolicy::menuShortcut(c.chord, translate), c.menu);
    }
    // A key known by what it types: quick search's source digits.
    EXPECT_EQ(KeyNamePolicy::sentence(ctrl, QStringLiteral("2")), QStringLiteral("Ctrl+2"));
    // With no modifiers the label stands alone, without a leading plus sign. This overload takes a
    // finished label and so needs neither a key code nor a translator.
    EXPECT_EQ(KeyNamePolicy::sentence(0, QStringLiteral("F5")), QStringLiteral("F5"));
}

TEST(KeyNamePolicy, NoChordIsNamedWithAnotherKeyboardsSymbols)
{
    // The modifier and key symbols of another system's keyboards.
    const QString foreign = QStringLiteral("⌃⌥⇧⌘↩⌅⇥⌫⌦⎋↖↘⇞⇟");
    const KeyLabelTranslator layout = usLayout;
    // Runs through every key code up to the maximum, including codes that no other table lists, so
    // a symbol in a rarely used label is found too.
    for (int code = 0; code <= HotKeyChord::maxKeyCode; ++code) {
        // No modifier, each one alone and all four together are enough, since the names are simply
        // put side by side.
        for (const int bits : {0, ctrl, opt, shift, cmd, ctrl | opt | shift | cmd}) {
            const HotKeyChord chord{code, bits};
            // The three forms are joined into one string so that a single search covers them. The
            // menu shortcut is left out.
            const QString shown = KeyNamePolicy::keyCaps(chord, layout).join(u' ') + KeyNamePolicy::sentence(chord, layout)
                + KeyNamePolicy::spoken(chord, layout);
            for (const QChar c : foreign)
                ASSERT_FALSE(shown.contains(c)) << code << " " << bits << " " << shown.toStdString();
        }
    }
}

// A named key keeps its label on any layout; an empty answer means the label has to come from the
// translator.
TEST(KeyNamePolicy, NamedKeysTable)
{
    int named = 0;
    // has_value() adds 0 or 1 for each code from 0 to 127, so the sum is the number of named keys.
    // Naming another key means raising the expected count.
    for (int code = 0; code < 128; ++code)
        named += KeyNamePolicy::namedKeyLabel(code).has_value();
    EXPECT_EQ(named, 52);
    EXPECT_EQ(KeyNamePolicy::namedKeyLabel(80), QString("F19"));
    EXPECT_EQ(KeyNamePolicy::namedKeyLabel(92), QString("Keypad 9"));
    EXPECT_EQ(KeyNamePolicy::namedKeyLabel(46), std::nullopt) << "a letter is the layout's";
}

} // namespace
