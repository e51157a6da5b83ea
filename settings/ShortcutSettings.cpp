/*
 * Resolves, changes and resets shortcuts through a reference to the store, keeping no copy between
 * calls. An action's chord is its override if one exists, otherwise its default, and an id in the
 * disabled list switches the action off. Setting a chord and switching an action on both pass
 * through clashingAction, so an enabled action's chord is not given out twice by these calls. The
 * launch clean-up stands apart: it works on the lists passed to it and leaves the store alone.
 */
#include "settings/ShortcutSettings.h"

#include "settings/SettingsStore.h"

#include "shortcuts/HotKeyBinding.h"

namespace larkspin {

namespace {

// Overrides are keyed by the action's text id, so changing what toString returns would orphan the
// stored entries and bring the defaults back.
HotKeyChord storedOrDefault(const ShortcutOverrides& overrides, HotKeyAction action)
{
    return overrides.value(toString(action), defaultHotKeyChord(action));
}

} // namespace

std::optional<HotKeyChord> ShortcutSettings::effectiveShortcut(HotKeyAction action) const
{
    if (store_.disabledShortcuts().contains(toString(action))) {
        return std::nullopt;
    }
    return storedOrDefault(store_.shortcutOverrides(), action);
}

std::optional<HotKeyAction> ShortcutSettings::clashingAction(const HotKeyChord& chord, HotKeyAction action) const
{
    // The first match in allHotKeyActions order is the one returned; if several enabled actions
    // shared the chord, the later ones would go unreported.
    for (HotKeyAction other : allHotKeyActions()) {
        if (other == action || store_.disabledShortcuts().contains(toString(other))) {
            continue;
        }
        if (storedOrDefault(store_.shortcutOverrides(), other) == chord) {
            return other;
        }
    }
    return std::nullopt;
}

std::optional<HotKeyAction> ShortcutSettings::setShortcut(const HotKeyChord& chord, HotKeyAction action)
{
    if (const std::optional<HotKeyAction> clash = clashingAction(chord, action)) {
        return clash;
    }
    // Edits a copy so that the store receives one finished map, and so that the old and new maps
    // can be compared below.
    ShortcutOverrides overrides = store_.shortcutOverrides();
    // Only chords that differ from the default are kept.
    if (chord == defaultHotKeyChord(action)) {
        overrides.remove(toString(action));
    } else {
        overrides.insert(toString(action), chord);
    }
    if (overrides != store_.shortcutOverrides()) {
        store_.setShortcutOverrides(overrides);
    }
    setShortcutEnabled(true, action);
    return std::nullopt;
}

// Switching off cannot clash and always returns empty. Asking for the state the action already has
// returns empty as well, without a write.
std::optional<HotKeyAction> ShortcutSettings::setShortcutEnabled(bool enabled, HotKeyAction action)
{
    const QString id = toString(action);
    QStringList disabled = store_.disabledShortcuts();
    if (enabled) {
        if (!disabled.contains(id)) {
            return std::nullopt;
        }
        if (const std::optional<HotKeyAction> clash =
                clashingAction(storedOrDefault(store_.shortcutOverrides(), action), action)) {
            return clash;
        }
        // Drops every occurrence, so an id stored twice does not keep the action off.
        disabled.removeAll(id);
    } else {
        if (disabled.contains(id)) {
            return std::nullopt;
        }
        disabled.append(id); // the override stays for when it is switched on again
    }
    store_.setDisabledShortcuts(disabled);
    return std::nullopt;
}

void ShortcutSettings::resetShortcuts()
{
    // Each list has its own check, so a reset with only disabled actions writes just that list,
    // and one with nothing custom writes neither.
    if (!store_.shortcutOverrides().isEmpty()) {
        store_.setShortcutOverrides({});
    }
    if (!store_.disabledShortcuts().isEmpty()) {
        store_.setDisabledShortcuts({});
    }
}

StoredShortcutsPolicy::Sanitised ShortcutSettings::sanitisedShortcuts(const ShortcutOverrides& overrides,
                                                                   const QStringList& disabled)
{
    QList<StoredShortcutsPolicy::Action> rows;
    for (HotKeyAction action : allHotKeyActions()) {
        StoredShortcutsPolicy::Action row;
        row.id = toString(action);
        row.defaultChord = defaultHotKeyChord(action);
        // Set for every row, so the policy is never told here that an action is unavailable.
        row.isAvailable = true;
        // Its default chord came in a later build than the recorder, so a user
        // may already hold that chord on another action.
        row.defaultArrivedAfterRecording = action == HotKeyAction::toggleDesktopLyrics;
        rows.append(row);
    }
    return StoredShortcutsPolicy::sanitised(overrides, disabled, rows);
}

} // namespace larkspin
