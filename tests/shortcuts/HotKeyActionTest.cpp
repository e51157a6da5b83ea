/*
 * Pins down the hot-key actions, the chords they use and the JSON form in which chords and
 * overrides are stored. The tests compare literal tables with the enum conversions, the validation
 * rules and the label lookups, so a changed value has to be changed here on purpose. Chords are
 * written as a key code and a bit mask of modifiers, and text that depends on a keyboard layout
 * gets its labels from a translator passed as an argument. The JSON tests go from a single chord
 * up to a map of overrides, where the handling of bad input differs: a bad chord fails as a whole,
 * while a bad entry in the map is skipped and counted. No state is shared between tests, so they
 * can run in any order.
 */
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/HotKeyChord.h"
#include "shortcuts/ShortcutOverrides.h"
#include "shortcuts/KeyNamePolicy.h"
#include "tests/shortcuts/ChordModifiers.h"
#include "tests/shortcuts/UsLayout.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <map>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// QJsonDocument takes only an object or array at the top level, so the text is wrapped in an array
// and its first element returned; that lets samples such as null, 3 or a quoted string be parsed.
// Text that is not valid JSON gives an undefined value and no error, so samples must be well
// formed to test what they are meant to.
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

} // namespace

// Row order is part of the check: row i must sit at index i of both action lists and have the
// stable id i + 1. For example, quickSearch is at index 9 and has id 10. An action inserted in the
// middle would shift the ids of those after it, and this test would fail.
TEST(HotKeyActionTest, RawValuesTitlesAndStableIdsFollowTheFixedOrder)
{
    struct Row {
        HotKeyAction action;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {HotKeyAction::playPause, "playPause", "Play / Pause"},
        {HotKeyAction::next, "next", "Next song"},
        {HotKeyAction::previous, "previous", "Previous song"},
        {HotKeyAction::repeatSong, "repeatSong", "Repeat song"},
        {HotKeyAction::repeatPlaylist, "repeatPlaylist", "Repeat playlist"},
        {HotKeyAction::shuffle, "shuffle", "Shuffle"},
        {HotKeyAction::togglePanel, "togglePanel", "Show or hide Larkspin"},
        {HotKeyAction::toggleNowPlayingDisplay, "toggleNowPlayingDisplay", "Tray or notch"},
        {HotKeyAction::toggleLayout, "toggleLayout", "Compact or Artwork layout"},
        {HotKeyAction::quickSearch, "quickSearch", "Quick Search"},
        {HotKeyAction::recogniseSong, "recogniseSong", "Recognise song"},
        {HotKeyAction::openSettings, "openSettings", "Settings"},
        {HotKeyAction::toggleDesktopLyrics, "toggleDesktopLyrics", "Show or hide desktop lyrics"},
    };
    // Both sizes are asserted, not just expected, because the loop indexes both lists by row
    // number and would read past the end of a shorter one.
    ASSERT_EQ(std::size(rows), allHotKeyActions().size());
    const QList<HotKeyAction> available = availableHotKeyActions();
    ASSERT_EQ(available.size(), qsizetype(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allHotKeyActions()[i], row.action);
        EXPECT_EQ(available[qsizetype(i)], row.action);
        EXPECT_EQ(toString(row.action), QString::fromUtf8(row.raw));
        EXPECT_EQ(title(row.action), QString::fromUtf8(row.title));
        EXPECT_EQ(hotKeyActionFromString(QString::fromUtf8(row.raw)), row.action);
        EXPECT_EQ(stableId(row.action), i + 1);
        EXPECT_EQ(hotKeyActionFromStableId(std::uint32_t(i + 1)), row.action);
    }
}

// Lookup by text is exact: a different case or a space at either end finds nothing. Ids run from 1
// to 13, so 0 and 14 are the nearest values outside the range.
TEST(HotKeyActionTest, TextsAndIdsThatNameNoActionGiveNothing)
{
    for (const char* raw : {"", "PlayPause", "playpause", " next", "next ", "toggleLyrics"})
        EXPECT_FALSE(hotKeyActionFromString(QString::fromUtf8(raw))) << raw;
    EXPECT_FALSE(hotKeyActionFromStableId(0));
    EXPECT_FALSE(hotKeyActionFromStableId(14));
}

TEST(HotKeyActionTest, DefaultChordsAreUsableDistinctAndDrawnAsOnAUsKeyboard)
{
    const std::map<HotKeyAction, QString> expected{
        {HotKeyAction::playPause, "Ctrl+Alt+Space"},       {HotKeyAction::next, "Ctrl+Alt+Right"},
        {HotKeyAction::previous, "Ctrl+Alt+Left"},         {HotKeyAction::repeatSong, "Ctrl+Alt+R"},
        {HotKeyAction::repeatPlaylist, "Ctrl+Alt+Shift+R"}, {HotKeyAction::shuffle, "Ctrl+Alt+S"},
        {HotKeyAction::togglePanel, "Ctrl+Alt+M"},         {HotKeyAction::toggleNowPlayingDisplay, "Ctrl+Alt+N"},
        {HotKeyAction::toggleLayout, "Ctrl+Alt+L"},        {HotKeyAction::quickSearch, "Ctrl+Alt+F"},
        {HotKeyAction::recogniseSong, "Ctrl+Alt+Shift+F"}, {HotKeyAction::openSettings, "Ctrl+Alt+,"},
        {HotKeyAction::toggleDesktopLyrics, "Ctrl+Alt+D"},
    };
    // Collects the defaults seen so far, so that two actions given the same default chord fail at
    // the second one.
    QSet<HotKeyChord> seen;
    for (const HotKeyAction action : allHotKeyActions()) {
        SCOPED_TRACE(toString(action).toStdString());
        const HotKeyChord chord = defaultHotKeyChord(action);
        // The built-in bindings are indexed by stable id minus one, so their order has to match
        // the ids: id 1 is read from index 0.
        EXPECT_EQ(builtInHotKeyBindings()[stableId(action) - 1].action, action);
        EXPECT_TRUE(chord.isRegistrable());
        EXPECT_FALSE(seen.contains(chord));
        seen.insert(chord);
        EXPECT_EQ(KeyNamePolicy::sentence(chord, usLayout), expected.at(action));
    }
    // These two compare raw numbers, independent of any label. 0x1800 is control (0x1000) plus
    // option (0x800), and 0x1A00 adds shift (0x200).
    EXPECT_EQ(defaultHotKeyChord(HotKeyAction::playPause), (HotKeyChord{49, 0x1800}));
    EXPECT_EQ(defaultHotKeyChord(HotKeyAction::recogniseSong), (HotKeyChord{3, 0x1A00}));
}

// The two answers are separate. A chord with a problem is not registrable in any row, but the
// reverse does not hold: key code 200 or a stray 0x400 bit reports no problem and still cannot be
// registered. Callers that need a usable chord must therefore ask isRegistrable, not just
// validate.
TEST(HotKeyChordTest, ValidateAndRegistrability)
{
    using P = HotKeyChord::Problem;
    struct Case {
        const char* name;
        HotKeyChord chord;
        std::optional<P> problem;
        bool registrable;
    };
    // Reserved chords match on the exact modifier set, so key 12 with cmd is refused while the
    // same key with opt and cmd is accepted. Function keys need no modifier, but a letter needs
    // one besides shift. Key codes are accepted up to 127, and -1 as modifiers fails because it
    // sets every bit.
    const Case cases[] = {
        {"Super+Q", {12, cmd}, P::reservedBySystem, false},
        {"Shift+Super+4", {21, shift | cmd}, P::reservedBySystem, false},
        {"Ctrl+Space", {49, ctrl}, P::reservedBySystem, false},
        {"Super+`", {50, cmd}, P::reservedBySystem, false},
        {"Alt+Super+Q, a superset of a reserved chord", {12, opt | cmd}, std::nullopt, true},
        {"Ctrl+Shift+Space", {49, ctrl | shift}, std::nullopt, true},
        {"Super+3", {20, cmd}, std::nullopt, true},
        {"F5 alone", {96, 0}, std::nullopt, true},
        {"F20 alone", {90, 0}, std::nullopt, true},
        {"F5 with Super", {96, cmd}, std::nullopt, true},
        {"A with Shift alone", {0, shift}, P::needsModifier, false},
        {"A alone", {0, 0}, P::needsModifier, false},
        {"A with Ctrl", {0, ctrl}, std::nullopt, true},
        {"key code 200", {200, ctrl | opt}, std::nullopt, false},
        {"key code 127", {127, ctrl | opt}, std::nullopt, true},
        {"negative key code", {-1, ctrl | opt}, std::nullopt, false},
        {"caps-lock bit", {0, ctrl | 0x400}, std::nullopt, false},
        {"negative modifiers", {0, -1}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.chord.validate(), c.problem);
        EXPECT_EQ(c.chord.isRegistrable(), c.registrable);
    }
}

// The result depends on the key alone: key 15 with shift held still gives a lower-case "r", since
// the modifiers are not folded into the character. Keys with a fixed name, such as 49 or 123, give
// nothing even though a layout is supplied.
TEST(HotKeyChordTest, MenuEquivalentsAreOneLowerCaseCharacterOfUnnamedKeys)
{
    struct Case {
        HotKeyChord chord;
        bool withLayout;
        std::optional<QString> menuKey;
    };
    const Case cases[] = {
        {{49, ctrl | opt}, true, std::nullopt},
        {{15, ctrl | opt | shift}, true, QString("r")},
        {{43, ctrl | opt}, true, QString(",")},
        {{47, cmd}, true, QString(".")},
        {{123, ctrl | opt}, true, std::nullopt},
        {{117, shift}, true, std::nullopt},
        {{0, cmd | shift | opt | ctrl}, true, QString("a")},
        {{122, 0}, true, std::nullopt},
        {{90, cmd}, true, std::nullopt},
        // Keypad keys keep their fixed labels even where the layout translates them.
        {{83, ctrl}, true, std::nullopt},
        {{71, ctrl}, true, std::nullopt},
        // No usable translation: a control character, or no layout data at all.
        {{39, ctrl}, true, std::nullopt},
        {{15, ctrl | opt}, false, std::nullopt},
    };
    const KeyLabelTranslator layout = usLayout;
    for (const Case& c : cases) {
        SCOPED_TRACE(KeyNamePolicy::sentence(c.chord, layout).toStdString());
        // A default-constructed translator stands for having no layout data. The conditional
        // yields a temporary, and binding it to a const reference keeps it alive until the end of
        // the iteration.
        const KeyLabelTranslator& translate = c.withLayout ? layout : KeyLabelTranslator{};
        EXPECT_EQ(c.chord.menuKeyEquivalent(translate), c.menuKey);
    }
}

// The translator's raw answer is filtered before it becomes a label. One invisible character is
// enough to reject it, even next to a visible one, as the "a" with a zero-width joiner shows.
TEST(HotKeyChordTest, TranslatedLabelsMustBeVisible)
{
    struct Case {
        const char* name;
        std::optional<QString> raw;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"letter upper-cased", QString("é"), QString("É")},
        {"punctuation unchanged", QString(";"), QString(";")},
        {"no answer", std::nullopt, std::nullopt},
        {"empty", QString(""), std::nullopt},
        {"control character", QString("\x10"), std::nullopt},
        {"space", QString(" "), std::nullopt},
        {"newline", QString("\r"), std::nullopt},
        {"no-break space", QString(QChar(0x00A0)), std::nullopt},
        {"zero-width joiner inside", QString("a") + QChar(0x200D), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto raw = c.raw;
        const KeyLabelTranslator translate = [raw](int) { return raw; };
        EXPECT_EQ(HotKeyChord::translatedKeyLabel(41, translate), c.label);
        // A rejected label falls back to the key number: the raw text "\x10" leads to "Ctrl+Key
        // 41" and "Control-Key 41". For the semicolon both forms keep the character itself.
        const QString shown = c.label.value_or(QStringLiteral("Key 41"));
        EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{41, ctrl}, translate), QStringLiteral("Ctrl+") + shown);
        EXPECT_EQ(KeyNamePolicy::spoken(HotKeyChord{41, ctrl}, translate), QStringLiteral("Control-") + shown);
    }
    // A label of more than one character has no menu equivalent.
    const KeyLabelTranslator twoChars = [](int) { return QString("ab"); };
    EXPECT_FALSE((HotKeyChord{41, ctrl}).menuKeyEquivalent(twoChars));
}

// The sizes make an entry added to or removed from these tables a deliberate change. Key 63 counts
// as a modifier key, while key 0 is the ordinary letter A.
TEST(HotKeyChordTest, FixedTables)
{
    EXPECT_EQ(HotKeyChord::reserved().size(), 10u);
    EXPECT_EQ(HotKeyChord::functionKeyCodes().size(), 20u);
    EXPECT_EQ(HotKeyChord::modifierKeyCodes().size(), 10u);
    EXPECT_TRUE(HotKeyChord::isModifierKey(63));
    EXPECT_FALSE(HotKeyChord::isModifierKey(0));
}

// Qt swaps two modifiers on macOS, where ControlModifier means the Command key and MetaModifier
// the Control key. The two constants undo that, so the same expected bits hold on each platform.
TEST(HotKeyChordTest, CarbonModifiersKeepOnlyTheFourChordModifiers)
{
#ifdef Q_OS_MACOS
    const Qt::KeyboardModifiers controlKey = Qt::MetaModifier, commandKey = Qt::ControlModifier;
#else
    const Qt::KeyboardModifiers controlKey = Qt::ControlModifier, commandKey = Qt::MetaModifier;
#endif
    EXPECT_EQ(HotKeyChord::carbonModifiers(controlKey | Qt::AltModifier), 0x1800);
    EXPECT_EQ(HotKeyChord::carbonModifiers(controlKey | Qt::AltModifier | Qt::ShiftModifier | commandKey), 0x1B00);
    // Modifiers outside the four add no bits, so a mask made only of them gives 0 and a mixed one
    // keeps just the chord part.
    EXPECT_EQ(HotKeyChord::carbonModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0);
    EXPECT_EQ(HotKeyChord::carbonModifiers(commandKey | Qt::KeypadModifier), 0x100);
}

// Writing and reading do not validate. {200, 0x400} is not registrable but comes back unchanged,
// so whoever loads stored chords has to check them separately.
TEST(HotKeyChordTest, JsonRoundTrip)
{
    for (const HotKeyChord chord : {HotKeyChord{49, 0x1800}, HotKeyChord{0, 0}, HotKeyChord{200, 0x400}}) {
        const QJsonObject json = chord.toJson();
        EXPECT_EQ(json.keys(), (QStringList{"keyCode", "modifiers"}));
        EXPECT_EQ(HotKeyChord::fromJson(json), chord);
    }
    EXPECT_EQ(QJsonDocument((HotKeyChord{15, 6144}).toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"keyCode":15,"modifiers":6144})"));
}

// Covers a missing member, a wrong type, a fraction, numbers too large for a 32-bit int
// (4294967296 is 2 to the power 32) and values that are not objects at all. Each gives the same
// error code.
TEST(HotKeyChordTest, MalformedJsonFailsTheWholeChord)
{
    const char* bad[] = {
        R"({"keyCode": 15})",
        R"({"modifiers": 6144})",
        R"({"keyCode": "15", "modifiers": 6144})",
        R"({"keyCode": 15, "modifiers": null})",
        R"({"keyCode": 15.5, "modifiers": 6144})",
        R"({"keyCode": 15, "modifiers": true})",
        R"({"keyCode": 15, "modifiers": 1e20})",
        R"({"keyCode": 4294967296, "modifiers": 6144})",
        R"([15, 6144])",
        R"("⌃⌥R")",
        R"(null)",
    };
    for (const char* json : bad) {
        const auto chord = HotKeyChord::fromJson(parse(json));
        // Asserted because the next line reads error(), which may be used only when there is no
        // value.
        ASSERT_FALSE(chord.has_value()) << json;
        EXPECT_EQ(chord.error().code, "decoding_error") << json;
    }
    // Extra members are ignored; a whole number written with a fraction is still whole.
    EXPECT_EQ(HotKeyChord::fromJson(parse(R"({"keyCode": 15.0, "modifiers": 6144, "label": "R"})")),
              (HotKeyChord{15, 6144}));
}

TEST(ShortcutOverridesJsonTest, RoundTripsAndSkipsOnlyTheBadEntries)
{
    const ShortcutOverrides overrides{{"next", {2, 0x1800}}, {"shuffle", {96, 0}}};
    const auto back = shortcutOverridesFromJson(shortcutOverridesToJson(overrides));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->overrides, overrides);
    EXPECT_EQ(back->skipped, 0);
    EXPECT_EQ(shortcutOverridesToJson({}), QJsonObject());

    // Two of the four entries are bad: "shuffle" has no modifiers and "previous" is a number. They
    // are dropped and counted while the other two survive, with 6144 read back as 0x1800.
    const auto mixed = shortcutOverridesFromJson(parse(R"({
        "next": {"keyCode": 2, "modifiers": 6144},
        "shuffle": {"keyCode": 1},
        "previous": 7,
        "someFutureAction": {"keyCode": 3, "modifiers": 6144}
    })"));
    ASSERT_TRUE(mixed.has_value());
    // Keys are kept as stored: the launch clean-up judges unknown action names.
    EXPECT_EQ(mixed->overrides,
              (ShortcutOverrides{{"next", {2, 0x1800}}, {"someFutureAction", {3, 0x1800}}}));
    EXPECT_EQ(mixed->skipped, 2);

    // Skipping applies only inside an object. If the container itself is anything else, the whole
    // read fails, so the caller can tell that from an empty set of overrides.
    for (const char* json : {R"([])", R"("next")", R"(null)", R"(3)"})
        EXPECT_FALSE(shortcutOverridesFromJson(parse(json)).has_value()) << json;
}
