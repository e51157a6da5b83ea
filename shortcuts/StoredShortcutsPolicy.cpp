/*
 * Filters the stored overrides and the disabled list against the known actions, then settles
 * chords that two enabled actions share. One Cleaning object carries the work: its id index is
 * filled first because find() depends on it, the two keep steps build the result, and the clash
 * passes edit that result in place. The disabled list has to be complete before a clash pass,
 * since a switched-off action claims no chord.
 */
#include "shortcuts/StoredShortcutsPolicy.h"

#include "shortcuts/KeyNamePolicy.h"

#include <QHash>

namespace larkspin::StoredShortcutsPolicy {

namespace {

// Refers to the caller's action list and translator, so it must not outlive the sanitised() call.
// The pointers from find() point into that list.
struct Cleaning {
    const QList<Action>& actions;
    QHash<QString, qsizetype> indexById;
    const KeyLabelTranslator& translate;
    Sanitised result;

    const Action* find(const QString& id) const
    {
        const auto it = indexById.constFind(id);
        return it == indexById.constEnd() ? nullptr : &actions[*it];
    }

    void keepOverrides(const ShortcutOverrides& overrides)
    {
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
            const QString& id = it.key();
            const HotKeyChord& chord = it.value();
            const Action* action = find(id);
            if (!action) {
                result.notes << id + QStringLiteral(": unknown action");
            } else if (!chord.isRegistrable()) {
                result.notes << id + QStringLiteral(": ") + QString::number(chord.keyCode) + QLatin1Char('/')
                        + QString::number(chord.modifiers) + QStringLiteral(" is not a usable chord");
            } else if (chord == action->defaultChord) {
                // Dropping it changes no chord, as effectiveChord falls back to the same default.
                // Keeping it would make clashPass treat the action as having a recorded chord.
                result.notes << id + QStringLiteral(": equal to the default");
            } else {
                result.overrides.insert(id, chord);
            }
        }
    }

    void keepDisabled(const QStringList& disabled)
    {
        for (const QString& id : disabled) {
            if (!find(id))
                result.notes << id + QStringLiteral(": unknown action in the disabled list");
            else if (!result.disabled.contains(id))
                result.disabled << id;
        }
    }

    HotKeyChord effectiveChord(const Action& action) const
    {
        // Reads the result as it stands now, so an override dropped earlier is already gone.
        return result.overrides.value(action.id, action.defaultChord);
    }

    // A chord the user recorded beats a built-in default only when that
    // default arrived after the recording; otherwise the default wins. Between
    // two recorded chords the earlier action keeps it.
    void clashPass()
    {
        // Maps a chord to the action holding it so far. Each pass starts empty and claims the
        // chords again in action order.
        QHash<HotKeyChord, const Action*> owners;
        for (const Action& action : actions) {
            if (!action.isAvailable || result.disabled.contains(action.id))
                continue;
            const HotKeyChord chord = effectiveChord(action);
            // A reference into the hash, null for a chord seen for the first time. Assigning to it
            // below changes who owns the chord for the actions that follow.
            const Action*& owner = owners[chord];
            if (!owner) {
                owner = &action;
                continue;
            }
            const bool ownerCustom = result.overrides.contains(owner->id);
            const bool thisCustom = result.overrides.contains(action.id);
            if (ownerCustom == thisCustom) {
                if (thisCustom)
                    dropOverride(action, chord, QStringLiteral(" already fires ") + owner->id);
                // Two built-in defaults never coincide; nothing to settle.
            } else if (ownerCustom) {
                // Say A recorded a chord that is also the default of B, a later action. If B's
                // default arrived after the recording, B is switched off; otherwise A loses its
                // override and B becomes the owner.
                if (action.defaultArrivedAfterRecording) {
                    switchOff(action, chord, *owner);
                } else {
                    dropOverride(*owner, chord, QStringLiteral(" is the default for ") + action.id);
                    owner = &action;
                }
            } else if (owner->defaultArrivedAfterRecording) {
                // The mirrored case: the owner holds the chord by default and the current action
                // recorded it.
                switchOff(*owner, chord, action);
                owner = &action;
            } else {
                dropOverride(action, chord, QStringLiteral(" already fires ") + owner->id);
            }
        }
    }

    void dropOverride(const Action& loser, const HotKeyChord& chord, const QString& tail)
    {
        // The default that the loser falls back to is not claimed in owners during this pass.
        result.overrides.remove(loser.id);
        result.notes << loser.id + QStringLiteral(": ") + KeyNamePolicy::sentence(chord, translate) + tail;
    }

    void switchOff(const Action& loser, const HotKeyChord& chord, const Action& keeper)
    {
        // No duplicate can arise, because clashPass skips actions already disabled. The loser
        // holds its chord by default here, so no recorded chord is lost.
        result.disabled << loser.id;
        result.notes << loser.id + QStringLiteral(": switched off, ") + KeyNamePolicy::sentence(chord, translate)
                + QStringLiteral(" is the chord recorded for ") + keeper.id;
    }
};

} // namespace

Sanitised sanitised(const ShortcutOverrides& overrides, const QStringList& disabled,
                    const QList<Action>& actions, const KeyLabelTranslator& translate)
{
    Cleaning cleaning{actions, {}, translate, {}};
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The first action with an id wins; a plain insert would let a later duplicate replace it.
        if (!cleaning.indexById.contains(actions[i].id))
            cleaning.indexById.insert(actions[i].id, i);
    }

    cleaning.keepOverrides(overrides);
    cleaning.keepDisabled(disabled);
    // A dropped custom chord falls back to its default, which can clash anew;
    // the second pass settles that. Longer chains are left to the hot-key
    // registration, which reports them as clashes.
    cleaning.clashPass();
    cleaning.clashPass();
    // A member of a local object is not moved implicitly on return, so without std::move the
    // result would be copied.
    return std::move(cleaning.result);
}

} // namespace larkspin::StoredShortcutsPolicy
