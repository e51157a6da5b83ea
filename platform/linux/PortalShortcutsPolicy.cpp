/*
 * Translates between the app's shortcuts and the portal's data, without keeping state or calling
 * the bus. In one direction a key code with its modifiers becomes a trigger text; in the other,
 * the portal's shortcut list and session handle are unpacked from their D-Bus types. Input that
 * has no translation or the wrong type gives an empty result, so callers have to check for one.
 */
#include "platform/linux/PortalShortcutsPolicy.h"

#include "platform/HotKeyRegistrar.h"
#include "platform/linux/MacKeyCodes.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include <array>
#include <utility>

namespace larkspin::PortalShortcutsPolicy {

namespace {

using Bits = HotKeyRegistrar;
// The portal's names of the modifiers, in the order its triggers are written.
constexpr std::pair<int, const char*> modifierNames[] = {
    {Bits::controlModifier, "CTRL"},
    {Bits::optionModifier, "ALT"},
    {Bits::shiftModifier, "SHIFT"},
    {Bits::commandModifier, "LOGO"},
};
constexpr int knownModifiers =
    Bits::controlModifier | Bits::optionModifier | Bits::shiftModifier | Bits::commandModifier;

// Keysym names of the keys that are neither letters, digits nor F keys.
constexpr std::pair<int, const char*> keysymNames[] = {
    {Qt::Key_Space, "space"},         {Qt::Key_Return, "Return"},
    {Qt::Key_Enter, "KP_Enter"},      {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backspace, "BackSpace"}, {Qt::Key_Escape, "Escape"},
    {Qt::Key_Delete, "Delete"},       {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},             {Qt::Key_PageUp, "Page_Up"},
    {Qt::Key_PageDown, "Page_Down"},  {Qt::Key_Left, "Left"},
    {Qt::Key_Right, "Right"},         {Qt::Key_Up, "Up"},
    {Qt::Key_Down, "Down"},           {Qt::Key_Help, "Help"},
    {Qt::Key_Comma, "comma"},         {Qt::Key_Period, "period"},
    {Qt::Key_Slash, "slash"},         {Qt::Key_Backslash, "backslash"},
    {Qt::Key_Semicolon, "semicolon"}, {Qt::Key_Apostrophe, "apostrophe"},
    {Qt::Key_BracketLeft, "bracketleft"}, {Qt::Key_BracketRight, "bracketright"},
    {Qt::Key_Minus, "minus"},         {Qt::Key_Equal, "equal"},
    {Qt::Key_QuoteLeft, "grave"},
};

std::optional<QString> keysymName(int qtKey)
{
    // Qt's codes for these keys are their character codes, so Key_A turns into "A". It is lowered
    // because keysym names tell "a" from "A", and shift is written as a modifier of its own.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return QString(QChar(qtKey)).toLower();
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
        // The F keys have consecutive codes, so Key_F5 is 4 above Key_F1 and gives "F5".
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    }
    for (const auto& [key, name] : keysymNames) {
        if (key == qtKey) {
            return QString::fromLatin1(name);
        }
    }
    return std::nullopt;
}

// Gives the text of one entry, taking off a D-Bus variant if there is one around it. A missing
// entry or one that is not text reads as empty, so a shortcut without a trigger description is
// still accepted.
QString textMember(const QVariantMap& map, const QString& key)
{
    QVariant value = map.value(key);
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

std::optional<QString> preferredTrigger(int keyCode, int carbonModifiers)
{
    // An unknown modifier bit gives up the whole trigger; leaving it out would suggest a different
    // chord from the one wanted.
    if ((carbonModifiers & ~knownModifiers) != 0) {
        return std::nullopt;
    }
    const std::optional<int> qtKey = MacKeyCodes::qtKeyFromMac(keyCode);
    const std::optional<QString> key = qtKey ? keysymName(*qtKey) : std::nullopt;
    if (!key) {
        return std::nullopt;
    }
    QStringList parts;
    // Follows the table's order, not the order of the bits, and the key comes last: control and
    // shift with the space key give "CTRL+SHIFT+space".
    for (const auto& [bit, name] : modifierNames) {
        if (carbonModifiers & bit) {
            parts << QString::fromLatin1(name);
        }
    }
    parts << *key;
    return parts.join(QLatin1Char('+'));
}

// Nothing means the value was not a shortcut list, while an empty list means that no shortcut is
// bound; the registrar asks again with ListShortcuts only in the first case.
std::optional<QList<BoundShortcut>> boundShortcuts(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Checked before reading, because the loop below takes the elements apart in exactly this
    // shape: a string and a map for each shortcut.
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) {
        return std::nullopt;
    }
    QList<BoundShortcut> shortcuts;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id;
        QVariantMap details;
        argument.beginStructure();
        argument >> id >> details;
        argument.endStructure();
        // The structure is closed before an entry without an id is skipped, so that the next round
        // starts at the next element.
        if (id.isEmpty()) {
            continue;
        }
        shortcuts.append({id, textMember(details, QStringLiteral("description")),
                          textMember(details, QStringLiteral("trigger_description"))});
    }
    argument.endArray();
    return shortcuts;
}

QString sessionHandle(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    // The handle may also come as plain text. QDBusObjectPath empties itself on an invalid path,
    // so only a valid one compares equal; the slash test then rules out the empty text, which
    // would equal itself.
    if (value.userType() == QMetaType::QString && QDBusObjectPath(value.toString()).path() == value.toString()
        && value.toString().startsWith(QLatin1Char('/'))) {
        return value.toString();
    }
    return {};
}

} // namespace larkspin::PortalShortcutsPolicy
