/*
 * Turns a chord's key code and modifier bits into text. Naming a key is a fall-through: the fixed
 * tables first, then the layout's translation, then the bare decimal code, so keyLabel has an
 * answer for any code. Modifier words come from one table, and the key caps, sentence and spoken
 * forms differ in the word column they take and in how they join the pieces. Nothing is remembered
 * between calls.
 */
#include "shortcuts/KeyNamePolicy.h"

#include <array>

namespace larkspin::KeyNamePolicy {

namespace {

struct NamedKey {
    int keyCode;
    const char* label;
};

struct Modifier {
    int bit;
    const char* shown;
    const char* spoken;
};

// In the order they are shown and spoken.
constexpr std::array<Modifier, 4> modifiers{{
    {HotKeyChord::controlModifier, "Ctrl", "Control"},
    {HotKeyChord::optionModifier, "Alt", "Alt"},
    {HotKeyChord::shiftModifier, "Shift", "Shift"},
    {HotKeyChord::commandModifier, "Super", "Super"},
}};

// As printed on PC keyboards.
constexpr std::array<NamedKey, 15> namedKeys{{
    {49, "Space"},
    {123, "Left"},
    {124, "Right"},
    {126, "Up"},
    {125, "Down"},
    {36, "Enter"},
    {76, "Keypad Enter"},
    {48, "Tab"},
    {51, "Backspace"},
    {117, "Delete"},
    {53, "Esc"},
    {115, "Home"},
    {119, "End"},
    {116, "Page Up"},
    {121, "Page Down"},
}};

// The position in this array is the digit: 82 is 0, 89 is 7, 91 is 8. The codes skip 90, so
// keyCode - 82 would name the last two digits wrongly.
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

template <std::size_t N>
std::optional<QString> lookup(const std::array<NamedKey, N>& table, int keyCode)
{
    for (const auto& row : table) {
        if (row.keyCode == keyCode)
            return QString::fromUtf8(row.label);
    }
    return std::nullopt;
}

// Punctuation a screen reader would skip or misread on its own.
QString spokenKey(const QString& label)
{
    // The whole label has to match, so "Keypad ." passes through unchanged.
    if (label == QLatin1String(","))
        return QStringLiteral("comma");
    if (label == QLatin1String("."))
        return QStringLiteral("period");
    return label;
}

} // namespace

QStringList modifierNames(int bits)
{
    QStringList names;
    // Walking the table instead of the bits is what fixes the order. Bits without a row are
    // ignored, and 0 gives an empty list.
    for (const Modifier& m : modifiers) {
        if (bits & m.bit)
            names << QString::fromLatin1(m.shown);
    }
    return names;
}

std::optional<QString> namedKeyLabel(int keyCode)
{
    if (auto label = lookup(namedKeys, keyCode))
        return label;
    const auto functionKeys = HotKeyChord::functionKeyCodes();
    // The label comes from the position, index 0 being F1, so this relies on functionKeyCodes()
    // listing the keys in ascending order.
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

QString keyLabel(int keyCode, const KeyLabelTranslator& translate)
{
    if (auto named = namedKeyLabel(keyCode))
        return *named;
    if (auto translated = HotKeyChord::translatedKeyLabel(keyCode, translate))
        return *translated;
    return QStringLiteral("Key ") + QString::number(keyCode);
}

QStringList keyCaps(const HotKeyChord& chord, const KeyLabelTranslator& translate)
{
    return modifierNames(chord.modifiers) << keyLabel(chord.keyCode, translate);
}

QString sentence(const HotKeyChord& chord, const KeyLabelTranslator& translate)
{
    return sentence(chord.modifiers, keyLabel(chord.keyCode, translate));
}

// The parameter hides the modifiers table inside this function. Without modifier bits the list
// holds just the key, so no "+" is added.
QString sentence(int modifiers, const QString& keyLabel)
{
    return (modifierNames(modifiers) << keyLabel).join(QLatin1Char('+'));
}

QString spoken(const HotKeyChord& chord, const KeyLabelTranslator& translate)
{
    QStringList words;
    // modifierNames would give the shown words here, "Ctrl" instead of "Control", hence a loop of
    // its own.
    for (const Modifier& m : modifiers) {
        if (chord.modifiers & m.bit)
            words << QString::fromLatin1(m.spoken);
    }
    words << spokenKey(keyLabel(chord.keyCode, translate));
    return words.join(QLatin1Char('-'));
}

std::optional<QString> menuShortcut(const HotKeyChord& chord, const KeyLabelTranslator& translate)
{
    // The equivalent is only tested for presence; the text itself comes from sentence().
    if (!chord.menuKeyEquivalent(translate))
        return std::nullopt;
    return sentence(chord, translate);
}

} // namespace larkspin::KeyNamePolicy
