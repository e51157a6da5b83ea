#include "platform/linux/MacKeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <utility>

namespace larkspin::MacKeyCodes {

namespace {

struct Row {
    int mac;
    int evdev;
};

// Mac virtual key code (kVK_…) ↔ evdev code (KEY_…).
constexpr Row rows[] = {
    // Letters, by ANSI position.
    {0x00, 30},  // A
    {0x01, 31},  // S
    {0x02, 32},  // D
    {0x03, 33},  // F
    {0x04, 35},  // H
    {0x05, 34},  // G
    {0x06, 44},  // Z
    {0x07, 45},  // X
    {0x08, 46},  // C
    {0x09, 47},  // V
    {0x0A, 86},  // ISO section (KEY_102ND)
    {0x0B, 48},  // B
    {0x0C, 16},  // Q
    {0x0D, 17},  // W
    {0x0E, 18},  // E
    {0x0F, 19},  // R
    {0x10, 21},  // Y
    {0x11, 20},  // T
    {0x12, 2},   // 1
    {0x13, 3},   // 2
    {0x14, 4},   // 3
    {0x15, 5},   // 4
    {0x16, 7},   // 6
    {0x17, 6},   // 5
    {0x18, 13},  // =
    {0x19, 10},  // 9
    {0x1A, 8},   // 7
    {0x1B, 12},  // -
    {0x1C, 9},   // 8
    {0x1D, 11},  // 0
    {0x1E, 27},  // ]
    {0x1F, 24},  // O
    {0x20, 22},  // U
    {0x21, 26},  // [
    {0x22, 23},  // I
    {0x23, 25},  // P
    {0x24, 28},  // Return
    {0x25, 38},  // L
    {0x26, 36},  // J
    {0x27, 40},  // '
    {0x28, 37},  // K
    {0x29, 39},  // ;
    {0x2A, 43},  // backslash
    {0x2B, 51},  // ,
    {0x2C, 53},  // /
    {0x2D, 49},  // N
    {0x2E, 50},  // M
    {0x2F, 52},  // .
    {0x30, 15},  // Tab
    {0x31, 57},  // Space
    {0x32, 41},  // `
    {0x33, 14},  // Delete (backspace)
    {0x35, 1},   // Escape
    {0x36, 126}, // right command (right Super)
    {0x37, 125}, // command (Super)
    {0x38, 42},  // shift
    {0x39, 58},  // caps lock
    {0x3A, 56},  // option (Alt)
    {0x3B, 29},  // control
    {0x3C, 54},  // right shift
    {0x3D, 100}, // right option
    {0x3E, 97},  // right control
    {0x3F, 464}, // fn (beyond X11's key codes)
    {0x40, 187}, // F17
    {0x41, 83},  // keypad .
    {0x43, 55},  // keypad *
    {0x45, 78},  // keypad +
    {0x48, 115}, // volume up
    {0x49, 114}, // volume down
    {0x4A, 113}, // mute
    {0x4B, 98},  // keypad /
    {0x4C, 96},  // keypad Enter
    {0x4E, 74},  // keypad -
    {0x4F, 188}, // F18
    {0x50, 189}, // F19
    {0x51, 117}, // keypad =
    {0x52, 82},  // keypad 0
    {0x53, 79},  // keypad 1
    {0x54, 80},  // keypad 2
    {0x55, 81},  // keypad 3
    {0x56, 75},  // keypad 4
    {0x57, 76},  // keypad 5
    {0x58, 77},  // keypad 6
    {0x59, 71},  // keypad 7
    {0x5A, 190}, // F20
    {0x5B, 72},  // keypad 8
    {0x5C, 73},  // keypad 9
    {0x5D, 124}, // JIS yen
    {0x5E, 89},  // JIS underscore (KEY_RO)
    {0x5F, 121}, // JIS keypad comma
    {0x60, 63},  // F5
    {0x61, 64},  // F6
    {0x62, 65},  // F7
    {0x63, 61},  // F3
    {0x64, 66},  // F8
    {0x65, 67},  // F9
    {0x66, 123}, // JIS Eisu (KEY_HANJA)
    {0x67, 87},  // F11
    {0x68, 122}, // JIS Kana (KEY_HANGEUL)
    {0x69, 183}, // F13
    {0x6A, 186}, // F16
    {0x6B, 184}, // F14
    {0x6D, 68},  // F10
    {0x6F, 88},  // F12
    {0x71, 185}, // F15
    {0x72, 110}, // Help, where PC keyboards have Insert
    {0x73, 102}, // Home
    {0x74, 104}, // Page Up
    {0x75, 111}, // Forward Delete
    {0x76, 62},  // F4
    {0x77, 107}, // End
    {0x78, 60},  // F2
    {0x79, 109}, // Page Down
    {0x7A, 59},  // F1
    {0x7B, 105}, // Left
    {0x7C, 106}, // Right
    {0x7D, 108}, // Down
    {0x7E, 103}, // Up
};

template <typename Pick, typename Give>
std::optional<int> find(int code, Pick pick, Give give)
{
    for (const Row& row : rows) {
        if (pick(row) == code) {
            return give(row);
        }
    }
    return std::nullopt;
}

constexpr int xKeycodeOffset = 8;
constexpr int maxXKeycode = 255;

struct QtRow {
    int qtKey;
    int mac;
};

// Qt keys of a US layout and the named keys.
constexpr QtRow qtRows[] = {
    {Qt::Key_A, 0x00}, {Qt::Key_S, 0x01}, {Qt::Key_D, 0x02}, {Qt::Key_F, 0x03}, {Qt::Key_H, 0x04},
    {Qt::Key_G, 0x05}, {Qt::Key_Z, 0x06}, {Qt::Key_X, 0x07}, {Qt::Key_C, 0x08}, {Qt::Key_V, 0x09},
    {Qt::Key_B, 0x0B}, {Qt::Key_Q, 0x0C}, {Qt::Key_W, 0x0D}, {Qt::Key_E, 0x0E}, {Qt::Key_R, 0x0F},
    {Qt::Key_Y, 0x10}, {Qt::Key_T, 0x11}, {Qt::Key_1, 0x12}, {Qt::Key_2, 0x13}, {Qt::Key_3, 0x14},
    {Qt::Key_4, 0x15}, {Qt::Key_6, 0x16}, {Qt::Key_5, 0x17}, {Qt::Key_Equal, 0x18}, {Qt::Key_9, 0x19},
    {Qt::Key_7, 0x1A}, {Qt::Key_Minus, 0x1B}, {Qt::Key_8, 0x1C}, {Qt::Key_0, 0x1D},
    {Qt::Key_BracketRight, 0x1E}, {Qt::Key_O, 0x1F}, {Qt::Key_U, 0x20}, {Qt::Key_BracketLeft, 0x21},
    {Qt::Key_I, 0x22}, {Qt::Key_P, 0x23}, {Qt::Key_Return, 0x24}, {Qt::Key_L, 0x25}, {Qt::Key_J, 0x26},
    {Qt::Key_Apostrophe, 0x27}, {Qt::Key_K, 0x28}, {Qt::Key_Semicolon, 0x29}, {Qt::Key_Backslash, 0x2A},
    {Qt::Key_Comma, 0x2B}, {Qt::Key_Slash, 0x2C}, {Qt::Key_N, 0x2D}, {Qt::Key_M, 0x2E},
    {Qt::Key_Period, 0x2F}, {Qt::Key_Tab, 0x30}, {Qt::Key_Space, 0x31}, {Qt::Key_QuoteLeft, 0x32},
    {Qt::Key_Backspace, 0x33}, {Qt::Key_Escape, 0x35}, {Qt::Key_Meta, 0x37}, {Qt::Key_Shift, 0x38},
    {Qt::Key_CapsLock, 0x39}, {Qt::Key_Alt, 0x3A}, {Qt::Key_Control, 0x3B}, {Qt::Key_Enter, 0x4C},
    {Qt::Key_Home, 0x73}, {Qt::Key_PageUp, 0x74}, {Qt::Key_Delete, 0x75}, {Qt::Key_End, 0x77},
    {Qt::Key_PageDown, 0x79}, {Qt::Key_Super_L, 0x37}, {Qt::Key_Left, 0x7B}, {Qt::Key_Right, 0x7C},
    {Qt::Key_Down, 0x7D}, {Qt::Key_Up, 0x7E}, {Qt::Key_Super_R, 0x36}, {Qt::Key_AltGr, 0x3D},
    {Qt::Key_Help, 0x72},
};


// F1 ... F20 as Mac key codes.
constexpr std::array<int, 20> macFunctionKeys{
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

} // namespace

std::optional<int> evdevFromMac(int macKeyCode)
{
    return find(macKeyCode, [](const Row& r) { return r.mac; }, [](const Row& r) { return r.evdev; });
}

std::optional<int> macFromEvdev(int evdevCode)
{
    return find(evdevCode, [](const Row& r) { return r.evdev; }, [](const Row& r) { return r.mac; });
}

std::optional<int> xKeycodeFromMac(int macKeyCode)
{
    const std::optional<int> evdev = evdevFromMac(macKeyCode);
    if (!evdev || *evdev + xKeycodeOffset > maxXKeycode) {
        return std::nullopt;
    }
    return *evdev + xKeycodeOffset;
}

std::optional<int> macFromXKeycode(int xKeycode)
{
    if (xKeycode < xKeycodeOffset || xKeycode > maxXKeycode) {
        return std::nullopt;
    }
    return macFromEvdev(xKeycode - xKeycodeOffset);
}

std::optional<int> macFromQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
        return macFunctionKeys[std::size_t(qtKey - Qt::Key_F1)];
    }
    for (const QtRow& row : qtRows) {
        if (row.qtKey == qtKey) {
            return row.mac;
        }
    }
    return std::nullopt;
}

std::optional<int> qtKeyFromMac(int macKeyCode)
{
    for (std::size_t i = 0; i < macFunctionKeys.size(); ++i) {
        if (macFunctionKeys[i] == macKeyCode) {
            return Qt::Key_F1 + int(i);
        }
    }
    for (const QtRow& row : qtRows) {
        if (row.mac == macKeyCode) {
            return row.qtKey;
        }
    }
    return std::nullopt;
}

std::optional<int> macFromKeyEvent(const QKeyEvent& event)
{
    const QString platform = QGuiApplication::platformName();
    const bool xkbKeycodes = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    if (xkbKeycodes && event.nativeScanCode() != 0) {
        return macFromXKeycode(int(event.nativeScanCode()));
    }
    return macFromQtKey(event.key());
}

} // namespace larkspin::MacKeyCodes
