#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace larkspin {

// Answers what the keyboard layout in force prints on a key (macOS virtual key
// code), unshifted and without dead keys, or nothing when no layout data is
// available. The raw text is cleaned by HotKeyChord before KeyNamePolicy
// shows it. The
// platform layer supplies one; an empty function means "no layout data".
using KeyLabelTranslator = std::function<std::optional<QString>(int keyCode)>;

// One key plus modifiers, in the form the stored settings and the system's
// hot-key registration use: a macOS virtual key code and Carbon modifier bits.
// Keep this form: settings files written by earlier builds depend on it.
struct HotKeyChord {
    int keyCode = 0;
    int modifiers = 0;

    static constexpr int commandModifier = 0x100;
    static constexpr int shiftModifier = 0x200;
    static constexpr int optionModifier = 0x800;
    static constexpr int controlModifier = 0x1000;
    // The only bits a registered chord may carry.
    static constexpr int registrableModifiers = 0x1B00;
    // Key codes a hot key can be registered with: 0 ... maxKeyCode.
    static constexpr int maxKeyCode = 127;

    enum class Problem {
        needsModifier,    // not a function key, and none of control, option, command
        reservedBySystem, // one of the chords the system keeps for itself
    };

    bool operator==(const HotKeyChord&) const = default;

    // Nothing when the chord may be used. Looks neither at the key-code range
    // nor at stray modifier bits; isRegistrable() adds those.
    std::optional<Problem> validate() const;

    // Key code within 0 ... 127, no modifier bit outside registrableModifiers,
    // and validate() finds no problem.
    bool isRegistrable() const;

    // The key for a menu item's key equivalent (lower case, one character), or
    // nothing for named keys and keys without a one-character label.
    std::optional<QString> menuKeyEquivalent(const KeyLabelTranslator& translate = {}) const;

    // {"keyCode": int, "modifiers": int}. Reading needs both members as
    // integers; extra members are ignored.
    QJsonObject toJson() const;
    static Result<HotKeyChord> fromJson(const QJsonValue& value);

    // What the layout prints on the key, cleaned for display: nothing when the
    // translator has no answer, answers no text, or any character is a control
    // character or white space; otherwise upper-cased.
    static std::optional<QString> translatedKeyLabel(int keyCode, const KeyLabelTranslator& translate);

    // Carbon bits of the held modifiers: control, option (Alt), shift and
    // command (Meta on Linux keyboards) only; every other flag is ignored.
    static int carbonModifiers(Qt::KeyboardModifiers flags);

    // Fixed tables.
    static std::span<const HotKeyChord> reserved();       // 10 chords
    static std::span<const int> functionKeyCodes();       // F1 ... F20
    static std::span<const int> modifierKeyCodes();       // 10 modifier keys
    static bool isFunctionKey(int keyCode);
    static bool isModifierKey(int keyCode);
};

size_t qHash(const HotKeyChord& chord, size_t seed = 0) noexcept;

} // namespace larkspin

template <>
struct std::hash<larkspin::HotKeyChord> {
    std::size_t operator()(const larkspin::HotKeyChord& chord) const noexcept
    {
        return larkspin::qHash(chord);
    }
};
