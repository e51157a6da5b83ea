#pragma once

#include "shortcuts/HotKeyChord.h"
#include "shortcuts/ShortcutOverrides.h"

#include <QList>
#include <QString>
#include <QStringList>

// Cleans the stored shortcut settings once at launch, before any hot key is
// registered: drops entries that no longer make sense and settles chords that
// two enabled actions would share. Pure: the caller stores the result and
// logs the notes.
namespace larkspin::StoredShortcutsPolicy {

struct Action {
    QString id;                  // the action's raw value
    HotKeyChord defaultChord;
    bool isAvailable = true;     // unavailable actions take no part in clashes
    // The default chord was introduced after users could already have
    // recorded that chord for another action.
    bool defaultArrivedAfterRecording = false;
};

struct Sanitised {
    ShortcutOverrides overrides;
    QStringList disabled; // first-occurrence order, no duplicates
    QStringList notes;    // one line per dropped or changed entry, in order
};

// `actions` in action order. `translate` only shapes the chords named in the notes.
Sanitised sanitised(const ShortcutOverrides& overrides, const QStringList& disabled,
                    const QList<Action>& actions, const KeyLabelTranslator& translate = {});

} // namespace larkspin::StoredShortcutsPolicy
