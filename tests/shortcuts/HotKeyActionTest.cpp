#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/HotKeyChord.h"
#include "shortcuts/ShortcutOverrides.h"
#include "tests/shortcuts/ChordModifiers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <map>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// What a US layout prints on the keys these tests use (unshifted, lower case).
std::optional<QString> usLayout(int keyCode)
{
    static const std::map<int, QString> keys{
        {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {12, "q"}, {15, "r"}, {20, "3"}, {21, "4"},
        {37, "l"}, {43, ","}, {45, "n"}, {46, "m"}, {47, "."}, {49, " "}, {83, "1"}, {39, "\x1c"},
    };
    const auto it = keys.find(keyCode);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

} // namespace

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
        {HotKeyAction::toggleNowPlayingDisplay, "toggleNowPlayingDisplay", "Menu bar or notch"},
        {HotKeyAction::toggleLayout, "toggleLayout", "Compact or Artwork layout"},
        {HotKeyAction::quickSearch, "quickSearch", "Quick Search"},
        {HotKeyAction::recogniseSong, "recogniseSong", "Recognise song"},
        {HotKeyAction::openSettings, "openSettings", "Settings"},
        {HotKeyAction::toggleDesktopLyrics, "toggleDesktopLyrics", "Show or hide desktop lyrics"},
    };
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
        {HotKeyAction::playPause, "⌃⌥Space"},     {HotKeyAction::next, "⌃⌥→"},
        {HotKeyAction::previous, "⌃⌥←"},          {HotKeyAction::repeatSong, "⌃⌥R"},
        {HotKeyAction::repeatPlaylist, "⌃⌥⇧R"},   {HotKeyAction::shuffle, "⌃⌥S"},
        {HotKeyAction::togglePanel, "⌃⌥M"},       {HotKeyAction::toggleNowPlayingDisplay, "⌃⌥N"},
        {HotKeyAction::toggleLayout, "⌃⌥L"},      {HotKeyAction::quickSearch, "⌃⌥F"},
        {HotKeyAction::recogniseSong, "⌃⌥⇧F"},    {HotKeyAction::openSettings, "⌃⌥,"},
        {HotKeyAction::toggleDesktopLyrics, "⌃⌥D"},
    };
    QSet<HotKeyChord> seen;
    for (const HotKeyAction action : allHotKeyActions()) {
        SCOPED_TRACE(toString(action).toStdString());
        const HotKeyChord chord = defaultHotKeyChord(action);
        EXPECT_EQ(builtInHotKeyBindings()[stableId(action) - 1].action, action);
        EXPECT_TRUE(chord.isRegistrable());
        EXPECT_FALSE(seen.contains(chord));
        seen.insert(chord);
        EXPECT_EQ(chord.glyphs(usLayout), expected.at(action));
    }
    EXPECT_EQ(defaultHotKeyChord(HotKeyAction::playPause), (HotKeyChord{49, 0x1800}));
    EXPECT_EQ(defaultHotKeyChord(HotKeyAction::recogniseSong), (HotKeyChord{3, 0x1A00}));
}

TEST(HotKeyChordTest, ValidateAndRegistrability)
{
    using P = HotKeyChord::Problem;
    struct Case {
        const char* name;
        HotKeyChord chord;
        std::optional<P> problem;
        bool registrable;
    };
    const Case cases[] = {
        {"⌘Q", {12, cmd}, P::reservedBySystem, false},
        {"⇧⌘4", {21, shift | cmd}, P::reservedBySystem, false},
        {"⌃Space", {49, ctrl}, P::reservedBySystem, false},
        {"⌘`", {50, cmd}, P::reservedBySystem, false},
        {"⌥⌘Q, a superset of a reserved chord", {12, opt | cmd}, std::nullopt, true},
        {"⌃⇧Space", {49, ctrl | shift}, std::nullopt, true},
        {"⌘3", {20, cmd}, std::nullopt, true},
        {"F5 alone", {96, 0}, std::nullopt, true},
        {"F20 alone", {90, 0}, std::nullopt, true},
        {"F5 with ⌘", {96, cmd}, std::nullopt, true},
        {"A with ⇧ alone", {0, shift}, P::needsModifier, false},
        {"A alone", {0, 0}, P::needsModifier, false},
        {"A with ⌃", {0, ctrl}, std::nullopt, true},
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

TEST(HotKeyChordTest, GlyphsSpokenNamesAndMenuEquivalents)
{
    struct Case {
        HotKeyChord chord;
        bool withLayout;
        const char* glyphs;
        const char* longName;
        std::optional<QString> menuKey;
    };
    const Case cases[] = {
        {{49, ctrl | opt}, true, "⌃⌥Space", "Control-Option-Space", std::nullopt},
        {{15, ctrl | opt | shift}, true, "⌃⌥⇧R", "Control-Option-Shift-R", QString("r")},
        {{43, ctrl | opt}, true, "⌃⌥,", "Control-Option-comma", QString(",")},
        {{47, cmd}, true, "⌘.", "Command-period", QString(".")},
        {{123, ctrl | opt}, true, "⌃⌥←", "Control-Option-Left", std::nullopt},
        {{117, shift}, true, "⇧⌦", "Shift-Forward Delete", std::nullopt},
        // Modifier glyphs always in the order ⌃⌥⇧⌘, whatever the bits' values.
        {{0, cmd | shift | opt | ctrl}, true, "⌃⌥⇧⌘A", "Control-Option-Shift-Command-A", QString("a")},
        {{122, 0}, true, "F1", "F1", std::nullopt},
        {{90, cmd}, true, "⌘F20", "Command-F20", std::nullopt},
        // Keypad keys keep their fixed labels even where the layout translates them.
        {{83, ctrl}, true, "⌃Keypad 1", "Control-Keypad 1", std::nullopt},
        {{71, ctrl}, true, "⌃Keypad Clear", "Control-Keypad Clear", std::nullopt},
        // No usable translation: a control character, or no layout data at all.
        {{39, ctrl}, true, "⌃Key 39", "Control-Key 39", std::nullopt},
        {{15, ctrl | opt}, false, "⌃⌥Key 15", "Control-Option-Key 15", std::nullopt},
    };
    const KeyLabelTranslator layout = usLayout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        const KeyLabelTranslator& translate = c.withLayout ? layout : KeyLabelTranslator{};
        EXPECT_EQ(c.chord.glyphs(translate), QString::fromUtf8(c.glyphs));
        EXPECT_EQ(c.chord.longName(translate), QString::fromUtf8(c.longName));
        EXPECT_EQ(c.chord.menuKeyEquivalent(translate), c.menuKey);
    }
}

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
        const QString shown = c.label.value_or(QStringLiteral("Key 41"));
        EXPECT_EQ((HotKeyChord{41, ctrl}).glyphs(translate), QStringLiteral("⌃") + shown);
        EXPECT_EQ((HotKeyChord{41, ctrl}).longName(translate), QStringLiteral("Control-") + shown);
    }
    // A label of more than one character has no menu equivalent.
    const KeyLabelTranslator twoChars = [](int) { return QString("ab"); };
    EXPECT_FALSE((HotKeyChord{41, ctrl}).menuKeyEquivalent(twoChars));
}

TEST(HotKeyChordTest, FixedTables)
{
    EXPECT_EQ(HotKeyChord::reserved().size(), 10u);
    EXPECT_EQ(HotKeyChord::functionKeyCodes().size(), 20u);
    EXPECT_EQ(HotKeyChord::modifierKeyCodes().size(), 10u);
    int named = 0;
    for (int code = 0; code < 128; ++code)
        named += HotKeyChord::namedKeyLabel(code).has_value();
    EXPECT_EQ(named, 52);
    EXPECT_EQ(HotKeyChord::namedKeyLabel(80), QString("F19"));
    EXPECT_EQ(HotKeyChord::namedKeyLabel(92), QString("Keypad 9"));
    EXPECT_TRUE(HotKeyChord::isModifierKey(63));
    EXPECT_FALSE(HotKeyChord::isModifierKey(0));
}

TEST(HotKeyChordTest, CarbonModifiersKeepOnlyTheFourChordModifiers)
{
#ifdef Q_OS_MACOS
    const Qt::KeyboardModifiers controlKey = Qt::MetaModifier, commandKey = Qt::ControlModifier;
#else
    const Qt::KeyboardModifiers controlKey = Qt::ControlModifier, commandKey = Qt::MetaModifier;
#endif
    EXPECT_EQ(HotKeyChord::carbonModifiers(controlKey | Qt::AltModifier), 0x1800);
    EXPECT_EQ(HotKeyChord::carbonModifiers(controlKey | Qt::AltModifier | Qt::ShiftModifier | commandKey), 0x1B00);
    EXPECT_EQ(HotKeyChord::carbonModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0);
    EXPECT_EQ(HotKeyChord::carbonModifiers(commandKey | Qt::KeypadModifier), 0x100);
}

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

    for (const char* json : {R"([])", R"("next")", R"(null)", R"(3)"})
        EXPECT_FALSE(shortcutOverridesFromJson(parse(json)).has_value()) << json;
}
