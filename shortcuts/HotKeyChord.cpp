/*
 * Decides which pairs of key and modifiers may serve as hot keys, and converts chords to and from
 * JSON, Qt modifier flags and key labels. validate() applies the usage rules against the fixed
 * tables, and isRegistrable() adds the numeric limits. Reading from JSON checks only the shape of
 * the data, so a loaded chord still has to pass isRegistrable() before it is registered.
 */
#include "shortcuts/HotKeyChord.h"

#include "core/json/JsonRead.h"
#include "core/Text.h"
#include "shortcuts/KeyNamePolicy.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <climits>

namespace larkspin {

namespace {

constexpr int cmd = HotKeyChord::commandModifier;
constexpr int shiftCmd = HotKeyChord::shiftModifier | HotKeyChord::commandModifier;

// Matched exactly: a superset such as Alt+Super+Q is not reserved.
constexpr std::array<HotKeyChord, 10> reservedChords{{
    {12, cmd},       // Super+Q
    {13, cmd},       // Super+W
    {4, cmd},        // Super+H
    {48, cmd},       // Super+Tab
    {49, cmd},       // Super+Space
    {20, shiftCmd},  // Shift+Super+3
    {21, shiftCmd},  // Shift+Super+4
    {23, shiftCmd},  // Shift+Super+5
    {49, HotKeyChord::controlModifier}, // Ctrl+Space
    {50, cmd},       // Super+` (left of 1 on ANSI keyboards)
}};

// F1 ... F20 in order.
constexpr std::array<int, 20> functionKeys{
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

// Command, right command, shift, right shift, option, right option, control,
// right control, caps lock, fn.
constexpr std::array<int, 10> modifierKeys{55, 54, 56, 60, 58, 61, 59, 62, 57, 63};

template <std::size_t N>
bool contains(const std::array<int, N>& codes, int keyCode)
{
    return std::find(codes.begin(), codes.end(), keyCode) != codes.end();
}

// A label must be visible: control, format and white-space characters (line
// breaks included) would draw as nothing on a key cap.
bool hasInvisibleScalar(const QString& text)
{
    // Goes by whole code points, so a character stored as a surrogate pair is judged as one and
    // not as two halves.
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

// Passes on a read error, and gives errors of its own for an absent value and for one that does
// not fit an int.
Result<int> integerMember(const QJsonObject& object, QStringView name)
{
    const auto number = JsonRead::int64(object, name);
    if (!number)
        return tl::unexpected(number.error());
    if (!*number)
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("A shortcut chord needs the integer member \"%1\".").arg(name));
    // Must come before the cast: 2147483648 is refused here instead of turning into a different
    // number.
    if (**number < INT_MIN || **number > INT_MAX)
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("The shortcut chord member \"%1\" is out of range.").arg(name));
    return static_cast<int>(**number);
}

} // namespace

std::optional<HotKeyChord::Problem> HotKeyChord::validate() const
{
    // Shift is left out on purpose of the mask, 0x1900. Shift with key 15 has modifiers 0x200,
    // shares no bit with it and needs another modifier, while F1 (122) passes with none.
    constexpr int needOne = controlModifier | optionModifier | commandModifier;
    if (!isFunctionKey(keyCode) && (modifiers & needOne) == 0)
        return Problem::needsModifier;
    // Reached only by chords that passed the modifier rule, so a chord failing both reports
    // needsModifier.
    if (std::find(reservedChords.begin(), reservedChords.end(), *this) != reservedChords.end())
        return Problem::reservedBySystem;
    return std::nullopt;
}

// Key 15 with 0x1800 passes. With 0x1C00 it fails, because bit 0x400 lies outside 0x1B00, and key
// 200 fails on range whatever its modifiers.
bool HotKeyChord::isRegistrable() const
{
    // A negative code is as unusable as one above 127: the registration takes
    // it as an unsigned number.
    return keyCode >= 0 && keyCode <= maxKeyCode && (modifiers & ~registrableModifiers) == 0
        && !validate().has_value();
}

// The label arrives upper-cased from translatedKeyLabel() and is lowered again: a layout answering
// "r" gives "R" there and "r" here. Without a translator the result is nothing for every key.
std::optional<QString> HotKeyChord::menuKeyEquivalent(const KeyLabelTranslator& translate) const
{
    if (KeyNamePolicy::namedKeyLabel(keyCode))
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

// The key code is read first, so when both members are bad its error is the one returned. A key
// code of 200 is accepted here and refused later by isRegistrable().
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

std::optional<QString> HotKeyChord::translatedKeyLabel(int keyCode, const KeyLabelTranslator& translate)
{
    // Calling an empty std::function would throw, so this test has to come first.
    if (!translate)
        return std::nullopt;
    const std::optional<QString> raw = translate(keyCode);
    // One invisible character rejects the whole label; it is not stripped out.
    if (!raw || raw->isEmpty() || hasInvisibleScalar(*raw))
        return std::nullopt;
    return raw->toUpper();
}

int HotKeyChord::carbonModifiers(Qt::KeyboardModifiers flags)
{
#ifdef Q_OS_MACOS
    // Qt reports the Command key as ControlModifier and Control as MetaModifier there.
    constexpr Qt::KeyboardModifier controlKey = Qt::MetaModifier;
    constexpr Qt::KeyboardModifier commandKey = Qt::ControlModifier;
#else
    // Elsewhere Qt's names match the keys, with Meta standing for command.
    constexpr Qt::KeyboardModifier controlKey = Qt::ControlModifier;
    constexpr Qt::KeyboardModifier commandKey = Qt::MetaModifier;
#endif
    // Each flag adds its own bit at most once, so adding equals combining with or. Ctrl+Alt
    // outside macOS gives 0x1000 + 0x800 = 0x1800.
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

// The span views a constant table that lives as long as the program, so callers may keep it.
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

// Membership here also frees a key from the modifier rule in validate().
bool HotKeyChord::isFunctionKey(int keyCode)
{
    return contains(functionKeys, keyCode);
}

bool HotKeyChord::isModifierKey(int keyCode)
{
    return contains(modifierKeys, keyCode);
}

// Hashes the same two fields that equality compares, so equal chords get equal hashes for the same
// seed; a new field must be added here to count.
size_t qHash(const HotKeyChord& chord, size_t seed) noexcept
{
    return qHashMulti(seed, chord.keyCode, chord.modifiers);
}

} // namespace larkspin
