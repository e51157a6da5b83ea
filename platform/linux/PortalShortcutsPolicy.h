#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The desktop portal's global shortcuts as this app speaks to them: the
// trigger it prefers for a chord, in the portal's text form, and what the
// portal's answers say was bound.
namespace larkspin::PortalShortcutsPolicy {

// The trigger text the portal takes for a stored chord (Mac key code and
// Carbon bits): the modifiers "CTRL", "ALT", "SHIFT" and "LOGO" joined to
// the key's keysym name by "+", as in "CTRL+ALT+space". Nothing for a key
// with no keysym name here, or modifier bits beyond those four: the
// shortcut is then offered without a preferred trigger and the desktop
// picks.
std::optional<QString> preferredTrigger(int keyCode, int carbonModifiers);

// One shortcut as the portal lists it.
struct BoundShortcut {
    QString id;
    QString description;
    // The desktop's words for the keys it bound ("Ctrl+Alt+Space"); empty
    // when it bound none yet.
    QString triggerDescription;

    bool operator==(const BoundShortcut&) const = default;
};

// The `shortcuts` list (a(sa{sv})) of a BindShortcuts or ListShortcuts
// answer or a ShortcutsChanged signal. Nothing when the value is not such
// a list; entries without an id, and members of the wrong type, are left out.
std::optional<QList<BoundShortcut>> boundShortcuts(const QVariant& value);

// The session a CreateSession answer names (an object path, or a string
// that is one, as older portals send it); empty when it names none.
QString sessionHandle(const QVariant& value);

} // namespace larkspin::PortalShortcutsPolicy
