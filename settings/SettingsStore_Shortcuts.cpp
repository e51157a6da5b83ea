// The stored-shortcut operations of the settings store.
#include "settings/SettingsStore.h"

#include "shortcuts/HotKeyBinding.h"

namespace larkspin {

namespace {

// A missing override means the built-in chord, so an action with no entry follows its default even
// if a later build changes that default.
HotKeyChord storedOrDefault(const ShortcutOverrides& overrides, HotKeyAction action)
{
    return overrides.value(toString(action), defaultHotKeyChord(action));
}

} // namespace

// Switching off a single action counts as custom, even when every chord is still the default.
bool SettingsStore::hasCustomShortcuts() const
{
    return !values_.shortcutOverrides.isEmpty() || !values_.disabledShortcuts.isEmpty();
}

std::optional<HotKeyChord> SettingsStore::effectiveShortcut(HotKeyAction action) const
{
    // Tested before the chord lookup because a switched-off action can still have an override
    // stored.
    if (values_.disabledShortcuts.contains(toString(action))) {
        return std::nullopt;
    }
    return storedOrDefault(values_.shortcutOverrides, action);
}

std::optional<HotKeyAction> SettingsStore::clashingAction(const HotKeyChord& chord, HotKeyAction action) const
{
    for (HotKeyAction other : allHotKeyActions()) {
        // Skipping the action itself lets it be given the chord it already has. Switched-off
        // actions hold no claim, so their chords are free to take.
        if (other == action || values_.disabledShortcuts.contains(toString(other))) {
            continue;
        }
        if (storedOrDefault(values_.shortcutOverrides, other) == chord) {
            return other;
        }
    }
    return std::nullopt;
}

// An empty result means success. On a clash it returns before anything is written, so both the old
// chord and the on/off state stay.
std::optional<HotKeyAction> SettingsStore::setShortcut(const HotKeyChord& chord, HotKeyAction action)
{
    if (const std::optional<HotKeyAction> clash = clashingAction(chord, action)) {
        return clash;
    }
    ShortcutOverrides overrides = values_.shortcutOverrides;
    // Only chords that differ from the default are kept.
    if (chord == defaultHotKeyChord(action)) {
        overrides.remove(toString(action));
    } else {
        overrides.insert(toString(action), chord);
    }
    // Skips the write when nothing differs, as when the default is chosen for an action without an
    // override.
    if (overrides != values_.shortcutOverrides) {
        setShortcutOverrides(overrides);
    }
    // Must follow the override write, because switching on tests the stored chord, and the old one
    // might clash. The result can be dropped: this chord has just passed the same test.
    setShortcutEnabled(true, action);
    return std::nullopt;
}

std::optional<HotKeyAction> SettingsStore::setShortcutEnabled(bool enabled, HotKeyAction action)
{
    const QString id = toString(action);
    QStringList disabled = values_.disabledShortcuts;
    if (enabled) {
        if (!disabled.contains(id)) {
            return std::nullopt;
        }
        // The chord may have been taken while the action was off. Say A is off with chord X and B
        // is then set to X: switching A on returns B, and A stays off.
        if (const std::optional<HotKeyAction> clash =
                clashingAction(storedOrDefault(values_.shortcutOverrides, action), action)) {
            return clash;
        }
        disabled.removeAll(id);
    } else {
        if (disabled.contains(id)) {
            return std::nullopt;
        }
        disabled.append(id); // the override stays for when it is switched on again
    }
    setDisabledShortcuts(disabled);
    return std::nullopt;
}

// Leaves every action switched on with its default chord. No clash test runs, so this relies on
// the defaults not colliding with each other.
void SettingsStore::resetShortcuts()
{
    if (!values_.shortcutOverrides.isEmpty()) {
        setShortcutOverrides({});
    }
    if (!values_.disabledShortcuts.isEmpty()) {
        setDisabledShortcuts({});
    }
}

StoredShortcutsPolicy::Sanitised SettingsStore::sanitisedShortcuts(const ShortcutOverrides& overrides,
                                                                   const QStringList& disabled)
{
    // Builds one row per known action from the built-in table and reads no stored values, so it
    // can run on lists that are not yet in the store.
    QList<StoredShortcutsPolicy::Action> rows;
    for (HotKeyAction action : allHotKeyActions()) {
        StoredShortcutsPolicy::Action row;
        row.id = toString(action);
        row.defaultChord = defaultHotKeyChord(action);
        row.isAvailable = true;
        // Its default chord came in a later build than the recorder, so a user
        // may already hold that chord on another action.
        row.defaultArrivedAfterRecording = action == HotKeyAction::toggleDesktopLyrics;
        rows.append(row);
    }
    return StoredShortcutsPolicy::sanitised(overrides, disabled, rows);
}

} // namespace larkspin
