#include "shortcuts/HotKeyChord.h"

#include "core/json/JsonRead.h"
#include "core/Text.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>

namespace larkspin {

namespace {

constexpr int cmd = HotKeyChord::commandModifier;
constexpr int shiftCmd = HotKeyChord::shiftModifier | HotKeyChord::commandModifier;

// Matched exactly: a superset such as ⌥⌘Q is not reserved.
constexpr std::array<HotKeyChord, 10> reservedChords{{
    {12, cmd},       // ⌘Q
    {13, cmd},       // ⌘W
    {4, cmd},        // ⌘H
    {48, cmd},       // ⌘Tab
    {49, cmd},       // ⌘Space
    {20, shiftCmd},  // ⇧⌘3
    {21, shiftCmd},  // ⇧⌘4
    {23, shiftCmd},  // ⇧⌘5
    {49, HotKeyChord::controlModifier}, // ⌃Space
    {50, cmd},       // ⌘` (left of 1 on ANSI keyboards)
}};

// F1 ... F20 in order.
constexpr std::array<int, 20> functionKeys{
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

// Command, right command, shift, right shift, option, right option, control,
// right control, caps lock, fn.
constexpr std::array<int, 10> modifierKeys{55, 54, 56, 60, 58, 61, 59, 62, 57, 63};

struct NamedKey {
    int keyCode;
    const char* label;
};

constexpr std::array<NamedKey, 15> namedKeys{{
    {49, "Space"},
    {123, "←"},
    {124, "→"},
    {126, "↑"},
    {125, "↓"},
    {36, "↩"},
    {76, "⌅"},
    {48, "⇥"},
    {51, "⌫"},
    {117, "⌦"},
    {53, "⎋"},
    {115, "↖"},
    {119, "↘"},
    {116, "⇞"},
    {121, "⇟"},
}};

constexpr std::array<int, 10> keypadDigits{82, 83, 84, 85, 86, 87, 88, 89, 91, 92};

constexpr std::array<NamedKey, 7> keypadKeys{{
    {65, "Keypad ."},
    {67, "Keypad *"},
    {69, "Keypad +"},
    {78, "Keypad -"},
    {75, "Keypad /"},
    {81, "Keypad ="},
    {71, "Keypad Clear"},
}};

constexpr std::array<NamedKey, 14> spokenKeys{{
    {123, "Left"},
    {124, "Right"},
    {126, "Up"},
    {125, "Down"},
    {36, "Return"},
    {76, "Enter"},
    {48, "Tab"},
    {51, "Delete"},
    {117, "Forward Delete"},
    {53, "Escape"},
    {115, "Home"},
    {119, "End"},
    {116, "Page Up"},
    {121, "Page Down"},
}};

template <std::size_t N>
std::optional<QString> lookup(const std::array<NamedKey, N>& table, int keyCode)
{
    for (const auto& row : table) {
        if (row.keyCode == keyCode)
            return QString::fromUtf8(row.label);
    }
    return std::nullopt;
}

template <std::size_t N>
bool contains(const std::array<int, N>& codes, int keyCode)
{
    return std::find(codes.begin(), codes.end(), keyCode) != codes.end();
}

// A label must be visible: control, format and white-space characters (line
// breaks included) would draw as nothing on a key cap.
bool hasInvisibleScalar(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        switch (QChar::category(scalar)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
            return true;
        default:
            break;
        }
        if (QChar::isSpace(scalar))
            return true;
    }
    return false;
}

Result<int> integerMember(const QJsonObject& object, QStringView name)
{
    const auto number = JsonRead::int64(object, name);
    if (!number)
        return tl::unexpected(number.error());
    if (!*number)
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("A shortcut chord needs the integer member \"%1\".").arg(name));
    if (**number < INT_MIN || **number > INT_MAX)
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("The shortcut chord member \"%1\" is out of range.").arg(name));
    return static_cast<int>(**number);
}

} // namespace

std::optional<HotKeyChord::Problem> HotKeyChord::validate() const
{
    constexpr int needOne = controlModifier | optionModifier | commandModifier;
    if (!isFunctionKey(keyCode) && (modifiers & needOne) == 0)
        return Problem::needsModifier;
    if (std::find(reservedChords.begin(), reservedChords.end(), *this) != reservedChords.end())
        return Problem::reservedBySystem;
    return std::nullopt;
}

bool HotKeyChord::isRegistrable() const
{
    // A negative code is as unusable as one above 127: the registration takes
    // it as an unsigned number.
    return keyCode >= 0 && keyCode <= maxKeyCode && (modifiers & ~registrableModifiers) == 0
        && !validate().has_value();
}

QString HotKeyChord::glyphs(const KeyLabelTranslator& translate) const
{
    QString text;
    if (modifiers & controlModifier)
        text += QStringLiteral("⌃");
    if (modifiers & optionModifier)
        text += QStringLiteral("⌥");
    if (modifiers & shiftModifier)
        text += QStringLiteral("⇧");
    if (modifiers & commandModifier)
        text += QStringLiteral("⌘");
    return text + keyLabel(keyCode, translatedKeyLabel(keyCode, translate));
}

QString HotKeyChord::longName(const KeyLabelTranslator& translate) const
{
    QStringList words;
    if (modifiers & controlModifier)
        words << QStringLiteral("Control");
    if (modifiers & optionModifier)
        words << QStringLiteral("Option");
    if (modifiers & shiftModifier)
        words << QStringLiteral("Shift");
    if (modifiers & commandModifier)
        words << QStringLiteral("Command");
    words << spokenName(keyCode, keyLabel(keyCode, translatedKeyLabel(keyCode, translate)));
    return words.join(QLatin1Char('-'));
}

std::optional<QString> HotKeyChord::menuKeyEquivalent(const KeyLabelTranslator& translate) const
{
    if (namedKeyLabel(keyCode))
        return std::nullopt;
    const auto label = translatedKeyLabel(keyCode, translate);
    if (!label || Text::graphemeCount(*label) != 1)
        return std::nullopt;
    return label->toLower();
}

QJsonObject HotKeyChord::toJson() const
{
    return QJsonObject{{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("modifiers"), modifiers}};
}

Result<HotKeyChord> HotKeyChord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return fail(JsonRead::kDecodingError, QStringLiteral("A shortcut chord must be a JSON object."));
    const QJsonObject object = value.toObject();
    const auto code = integerMember(object, u"keyCode");
    if (!code)
        return tl::unexpected(code.error());
    const auto flags = integerMember(object, u"modifiers");
    if (!flags)
        return tl::unexpected(flags.error());
    return HotKeyChord{*code, *flags};
}

QString HotKeyChord::keyLabel(int keyCode, const std::optional<QString>& translated)
{
    if (auto named = namedKeyLabel(keyCode))
        return *named;
    if (translated)
        return *translated;
    return QStringLiteral("Key ") + QString::number(keyCode);
}

std::optional<QString> HotKeyChord::translatedKeyLabel(int keyCode, const KeyLabelTranslator& translate)
{
    if (!translate)
        return std::nullopt;
    const std::optional<QString> raw = translate(keyCode);
    if (!raw || raw->isEmpty() || hasInvisibleScalar(*raw))
        return std::nullopt;
    return raw->toUpper();
}

QString HotKeyChord::spokenName(int keyCode, const QString& label)
{
    if (auto spoken = spokenKeyName(keyCode))
        return *spoken;
    if (label == QLatin1String(","))
        return QStringLiteral("comma");
    if (label == QLatin1String("."))
        return QStringLiteral("period");
    return label;
}

int HotKeyChord::carbonModifiers(Qt::KeyboardModifiers flags)
{
#ifdef Q_OS_MACOS
    // Qt reports the Command key as ControlModifier and Control as MetaModifier there.
    constexpr Qt::KeyboardModifier controlKey = Qt::MetaModifier;
    constexpr Qt::KeyboardModifier commandKey = Qt::ControlModifier;
#else
    constexpr Qt::KeyboardModifier controlKey = Qt::ControlModifier;
    constexpr Qt::KeyboardModifier commandKey = Qt::MetaModifier;
#endif
    int bits = 0;
    if (flags.testFlag(controlKey))
        bits += controlModifier;
    if (flags.testFlag(Qt::AltModifier))
        bits += optionModifier;
    if (flags.testFlag(Qt::ShiftModifier))
        bits += shiftModifier;
    if (flags.testFlag(commandKey))
        bits += commandModifier;
    return bits;
}

std::span<const HotKeyChord> HotKeyChord::reserved()
{
    return reservedChords;
}

std::span<const int> HotKeyChord::functionKeyCodes()
{
    return functionKeys;
}

std::span<const int> HotKeyChord::modifierKeyCodes()
{
    return modifierKeys;
}

std::optional<QString> HotKeyChord::namedKeyLabel(int keyCode)
{
    if (auto label = lookup(namedKeys, keyCode))
        return label;
    for (std::size_t i = 0; i < functionKeys.size(); ++i) {
        if (functionKeys[i] == keyCode)
            return QStringLiteral("F") + QString::number(i + 1);
    }
    for (std::size_t i = 0; i < keypadDigits.size(); ++i) {
        if (keypadDigits[i] == keyCode)
            return QStringLiteral("Keypad ") + QString::number(i);
    }
    return lookup(keypadKeys, keyCode);
}

std::optional<QString> HotKeyChord::spokenKeyName(int keyCode)
{
    return lookup(spokenKeys, keyCode);
}

bool HotKeyChord::isFunctionKey(int keyCode)
{
    return contains(functionKeys, keyCode);
}

bool HotKeyChord::isModifierKey(int keyCode)
{
    return contains(modifierKeys, keyCode);
}

size_t qHash(const HotKeyChord& chord, size_t seed) noexcept
{
    return qHashMulti(seed, chord.keyCode, chord.modifiers);
}

} // namespace larkspin
