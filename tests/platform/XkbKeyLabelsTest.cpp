#include "platform/linux/XkbKeyLabels.h"
#include "shortcuts/HotKeyChord.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

constexpr int ctrlOpt = HotKeyChord::controlModifier | HotKeyChord::optionModifier;

} // namespace

TEST(XkbKeyLabelsTest, LabelsFollowTheLayoutInForce)
{
    struct Row {
        const char* layout;
        int mac;
        const char* raw;    // what the keymap prints
        const char* glyphs; // the chord ⌃⌥ + that key as drawn on caps
    };
    const Row rows[] = {
        {"us", 0x00, "a", "⌃⌥A"},
        {"us", 0x2E, "m", "⌃⌥M"},
        {"us", 0x2B, ",", "⌃⌥,"},
        {"us", 0x32, "`", "⌃⌥`"},
        // German: Y and Z trade places, ß beside 0, a dead circumflex left of 1.
        {"de", 0x06, "y", "⌃⌥Y"},
        {"de", 0x10, "z", "⌃⌥Z"},
        {"de", 0x1B, "ß", "⌃⌥SS"},
        {"de", 0x32, "^", "⌃⌥^"},
        // French: A/Q and Z/W trade places, M sits right of L, digits need shift.
        {"fr", 0x00, "q", "⌃⌥Q"},
        {"fr", 0x0C, "a", "⌃⌥A"},
        {"fr", 0x29, "m", "⌃⌥M"},
        {"fr", 0x2E, ",", "⌃⌥,"},
        {"fr", 0x12, "&", "⌃⌥&"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + std::to_string(row.mac));
        const XkbKeyLabels::Translator labels = XkbKeyLabels::forLayout(QString::fromLatin1(row.layout));
        ASSERT_TRUE(labels) << "xkb-data has no layout " << row.layout;
        EXPECT_EQ(labels(row.mac), QString::fromUtf8(row.raw));
        EXPECT_EQ((HotKeyChord{row.mac, ctrlOpt}.glyphs(labels)), QString::fromUtf8(row.glyphs));
    }
}

TEST(XkbKeyLabelsTest, NamedKeysKeepTheirLabelsAndUnknownKeysFallBack)
{
    const XkbKeyLabels::Translator fr = XkbKeyLabels::forLayout(QStringLiteral("fr"));
    ASSERT_TRUE(fr);
    EXPECT_EQ((HotKeyChord{49, ctrlOpt}.glyphs(fr)), QStringLiteral("⌃⌥Space"));
    EXPECT_EQ((HotKeyChord{0x52, ctrlOpt}.glyphs(fr)), QStringLiteral("⌃⌥Keypad 0"));
    // No key in the table, or a key the keymap leaves empty.
    EXPECT_FALSE(fr(0x34));
    EXPECT_FALSE(fr(500));
    EXPECT_EQ((HotKeyChord{0x34, ctrlOpt}.glyphs(fr)), QStringLiteral("⌃⌥Key 52"));
    // Tab's keymap text is a control character: the named label wins anyway.
    EXPECT_EQ((HotKeyChord{0x30, ctrlOpt}.glyphs(fr)), QStringLiteral("⌃⌥⇥"));
}

TEST(XkbKeyLabelsTest, ALayoutXkbDoesNotKnowGivesNoTranslator)
{
    EXPECT_FALSE(XkbKeyLabels::forLayout(QStringLiteral("no-such-layout")));
}
