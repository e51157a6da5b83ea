#include "platform/linux/XkbKeyLabels.h"
#include "shortcuts/HotKeyChord.h"
#include "shortcuts/KeyNamePolicy.h"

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
        const char* shown;  // the chord Ctrl+Alt + that key as the user reads it
    };
    const Row rows[] = {
        {"us", 0x00, "a", "Ctrl+Alt+A"},
        {"us", 0x2E, "m", "Ctrl+Alt+M"},
        {"us", 0x2B, ",", "Ctrl+Alt+,"},
        {"us", 0x32, "`", "Ctrl+Alt+`"},
        // German: Y and Z trade places, ß beside 0, a dead circumflex left of 1.
        {"de", 0x06, "y", "Ctrl+Alt+Y"},
        {"de", 0x10, "z", "Ctrl+Alt+Z"},
        {"de", 0x1B, "ß", "Ctrl+Alt+SS"},
        {"de", 0x32, "^", "Ctrl+Alt+^"},
        // French: A/Q and Z/W trade places, M sits right of L, digits need shift.
        {"fr", 0x00, "q", "Ctrl+Alt+Q"},
        {"fr", 0x0C, "a", "Ctrl+Alt+A"},
        {"fr", 0x29, "m", "Ctrl+Alt+M"},
        {"fr", 0x2E, ",", "Ctrl+Alt+,"},
        {"fr", 0x12, "&", "Ctrl+Alt+&"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + std::to_string(row.mac));
        const XkbKeyLabels::Translator labels = XkbKeyLabels::forLayout(QString::fromLatin1(row.layout));
        ASSERT_TRUE(labels) << "xkb-data has no layout " << row.layout;
        EXPECT_EQ(labels(row.mac), QString::fromUtf8(row.raw));
        EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{row.mac, ctrlOpt}, labels), QString::fromUtf8(row.shown));
    }
}

TEST(XkbKeyLabelsTest, NamedKeysKeepTheirLabelsAndUnknownKeysFallBack)
{
    const XkbKeyLabels::Translator fr = XkbKeyLabels::forLayout(QStringLiteral("fr"));
    ASSERT_TRUE(fr);
    EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{49, ctrlOpt}, fr), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{0x52, ctrlOpt}, fr), QStringLiteral("Ctrl+Alt+Keypad 0"));
    // No key in the table, or a key the keymap leaves empty.
    EXPECT_FALSE(fr(0x34));
    EXPECT_FALSE(fr(500));
    EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{0x34, ctrlOpt}, fr), QStringLiteral("Ctrl+Alt+Key 52"));
    // Tab's keymap text is a control character: the named label wins anyway.
    EXPECT_EQ(KeyNamePolicy::sentence(HotKeyChord{0x30, ctrlOpt}, fr), QStringLiteral("Ctrl+Alt+Tab"));
}

TEST(XkbKeyLabelsTest, ALayoutXkbDoesNotKnowGivesNoTranslator)
{
    EXPECT_FALSE(XkbKeyLabels::forLayout(QStringLiteral("no-such-layout")));
}
