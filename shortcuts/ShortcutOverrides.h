#pragma once

#include "core/async/Result.h"
#include "shortcuts/HotKeyChord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

namespace larkspin {

// The user's custom chords keyed by action raw value, as kept in the settings
// file under "shortcutOverrides". Keys are not checked here: the launch
// clean-up (StoredShortcutsPolicy) drops keys that name no action.
using ShortcutOverrides = QMap<QString, HotKeyChord>;

struct DecodedShortcutOverrides {
    ShortcutOverrides overrides;
    int skipped = 0; // entries whose value is not a chord object
};

// An object of chord objects; an empty map gives {}.
QJsonObject shortcutOverridesToJson(const ShortcutOverrides& overrides);

// Fails when the value is not an object. Inside the object one bad entry never
// rejects the rest: entries that do not decode as a chord are skipped and counted.
Result<DecodedShortcutOverrides> shortcutOverridesFromJson(const QJsonValue& value);

} // namespace larkspin
