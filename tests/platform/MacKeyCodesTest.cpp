/*
 * Checks the translation between Mac key codes, Linux evdev codes and X11 key codes, and the
 * fallback from Qt keys when an event has no usable scan code. A table pins individual keys, then
 * a sweep checks that known codes survive the way there and back. Codes without a counterpart must
 * give an empty optional and not a number, which matters because 0 is a real Mac code, that of A.
 */
#include "platform/linux/MacKeyCodes.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

using namespace larkspin;

TEST(MacKeyCodesTest, KeysMapByPositionBothWays)
{
    struct Row {
        const char* key;
        int mac;
        int evdev;
    };
    const Row rows[] = {
        {"A", 0x00, 30},      {"Z", 0x06, 44},        {"Q", 0x0C, 16},       {"M", 0x2E, 50},
        {"1", 0x12, 2},       {"0", 0x1D, 11},        {"comma", 0x2B, 51},   {"grave", 0x32, 41},
        {"Space", 0x31, 57},  {"Return", 0x24, 28},   {"Backspace", 0x33, 14}, {"Escape", 0x35, 1},
        {"F1", 0x7A, 59},     {"F12", 0x6F, 88},      {"F13", 0x69, 183},    {"F20", 0x5A, 190},
        {"Left", 0x7B, 105},  {"Up", 0x7E, 103},      {"Forward Delete", 0x75, 111},
        {"keypad 0", 0x52, 82}, {"keypad Enter", 0x4C, 96}, {"ISO section", 0x0A, 86},
        {"left Super", 0x37, 125}, {"right Alt", 0x3D, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(MacKeyCodes::evdevFromMac(row.mac), row.evdev);
        EXPECT_EQ(MacKeyCodes::macFromEvdev(row.evdev), row.mac);
        // X11 key codes are evdev codes plus 8, so A is 30 in evdev and 38 in X11.
        EXPECT_EQ(MacKeyCodes::xKeycodeFromMac(row.mac), row.evdev + 8);
        EXPECT_EQ(MacKeyCodes::macFromXKeycode(row.evdev + 8), row.mac);
    }
}

TEST(MacKeyCodesTest, EveryKnownKeyRoundTripsAndUnknownCodesAnswerNoKey)
{
    int known = 0;
    // The sweep starts below zero and runs well past the table, so out-of-range lookups are
    // exercised too. Two Mac codes sharing one evdev code would fail here, as the way back can
    // return only one of them.
    for (int mac = -5; mac < 300; ++mac) {
        const std::optional<int> evdev = MacKeyCodes::evdevFromMac(mac);
        if (!evdev) {
            continue;
        }
        ++known;
        EXPECT_EQ(MacKeyCodes::macFromEvdev(*evdev), mac) << "mac " << mac;
    }
    // Without this, a table that knew no keys would pass, since the loop skips unknown codes.
    EXPECT_GT(known, 100);

    // Codes no key has: gaps of the Mac table, out of range, negative.
    for (const int mac : {0x34, 0x42, 0x44, 0x46, 0x6C, 0x6E, 0x70, 0x7F, 128, 200, -1}) {
        EXPECT_FALSE(MacKeyCodes::evdevFromMac(mac)) << "mac " << mac;
        EXPECT_FALSE(MacKeyCodes::xKeycodeFromMac(mac)) << "mac " << mac;
    }
    for (const int evdev : {0, 84, 999, -8}) {
        EXPECT_FALSE(MacKeyCodes::macFromEvdev(evdev)) << "evdev " << evdev;
    }
    // X11 key codes run 8 ... 255: below is nothing, and fn (evdev 464) has none.
    for (const int xKeycode : {0, 7, 256, 472}) {
        EXPECT_FALSE(MacKeyCodes::macFromXKeycode(xKeycode)) << "X " << xKeycode;
    }
    // This key has an evdev code but no X11 one: 464 + 8 = 472 is above 255.
    EXPECT_TRUE(MacKeyCodes::evdevFromMac(0x3F));
    EXPECT_FALSE(MacKeyCodes::xKeycodeFromMac(0x3F));
}

TEST(MacKeyCodesTest, KeyEventsWithoutAScanCodeFallBackToTheirQtKey)
{
    struct Row {
        Qt::Key key;
        std::optional<int> mac;
    };
    const Row rows[] = {
        {Qt::Key_M, 0x2E},        {Qt::Key_A, 0x00},     {Qt::Key_Space, 0x31}, {Qt::Key_Comma, 0x2B},
        {Qt::Key_F1, 0x7A},       {Qt::Key_F6, 0x61},    {Qt::Key_F20, 0x5A},   {Qt::Key_Escape, 0x35},
        {Qt::Key_Backspace, 0x33}, {Qt::Key_Delete, 0x75}, {Qt::Key_Left, 0x7B}, {Qt::Key_Control, 0x3B},
        {Qt::Key_Shift, 0x38},    {Qt::Key_Alt, 0x3A},   {Qt::Key_Meta, 0x37},  {Qt::Key_VolumeUp, std::nullopt},
        {Qt::Key_unknown, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(MacKeyCodes::macFromQtKey(row.key), row.mac);
        // No GUI platform runs here: the event's own scan code is not used.
        const QKeyEvent event(QEvent::KeyPress, row.key, Qt::ControlModifier, 58, 0, 0);
        EXPECT_EQ(MacKeyCodes::macFromKeyEvent(event), row.mac);
    }
}
