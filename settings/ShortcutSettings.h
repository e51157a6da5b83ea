#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/StoredShortcutsPolicy.h"

#include <optional>

namespace larkspin {

class SettingsStore;

// The rules of the stored shortcuts: which chord an action fires, which action
// already holds a chord, and what a launch keeps of what the file holds. The
// chords themselves are the store's shortcutOverrides and disabledShortcuts, so
// every change here is written and announced as any other setting.
class ShortcutSettings {
public:
    explicit ShortcutSettings(SettingsStore& store) : store_(store) {}

    // A chord is "effective" unless the action is switched off.
    std::optional<HotKeyChord> effectiveShortcut(HotKeyAction action) const;
    // Answers the enabled action that already fires `chord` and changes nothing
    // then; otherwise stores the chord and switches the action on.
    std::optional<HotKeyAction> setShortcut(const HotKeyChord& chord, HotKeyAction action);
    // Switching on answers the enabled action that took the chord meanwhile and
    // leaves the action off then.
    std::optional<HotKeyAction> setShortcutEnabled(bool enabled, HotKeyAction action);
    void resetShortcuts();
    // The launch-time clean-up of stored shortcuts against the built-in bindings.
    static StoredShortcutsPolicy::Sanitised sanitisedShortcuts(const ShortcutOverrides& overrides,
                                                               const QStringList& disabled);

private:
    std::optional<HotKeyAction> clashingAction(const HotKeyChord& chord, HotKeyAction action) const;

    SettingsStore& store_;
};

} // namespace larkspin
