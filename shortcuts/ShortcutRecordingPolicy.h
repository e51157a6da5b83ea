#pragma once

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

// Which actions a "restore defaults" may move back to their default chords
// without taking a chord another action keeps. Pure.
namespace larkspin::ShortcutRecordingPolicy {

template <typename A>
struct RestorePlan {
    QList<A> moving;       // restored, in the order asked for
    QHash<A, A> refused;   // action → the action that keeps its default chord
};

// `shown`: the actions to restore (repeats ignored); `all`: every action in
// order; `current`: an action's chord now (nothing when switched off, which
// blocks nobody); `defaultChord`: its default. A refused action keeps its
// chord and so may block another one, which is why the passes repeat.
template <typename A, typename B>
RestorePlan<A> restorePlan(const QList<A>& shown, const QList<A>& all,
                           const std::function<std::optional<B>(A)>& current,
                           const std::function<B(A)>& defaultChord)
{
    QList<A> wanted;
    for (const A& action : shown) {
        if (!wanted.contains(action)) {
            wanted.append(action);
        }
    }
    RestorePlan<A> plan;
    if (wanted.isEmpty()) {
        return plan;
    }
    bool added = true;
    while (added) {
        added = false;
        QList<A> keepers;
        for (const A& action : all) {
            if (!wanted.contains(action) || plan.refused.contains(action)) {
                keepers.append(action);
            }
        }
        for (const A& action : wanted) {
            if (plan.refused.contains(action)) {
                continue;
            }
            const B target = defaultChord(action);
            for (const A& keeper : keepers) {
                const std::optional<B> held = current(keeper);
                if (keeper != action && held && *held == target) {
                    plan.refused.insert(action, keeper);
                    added = true;
                    break;
                }
            }
        }
    }
    for (const A& action : wanted) {
        if (!plan.refused.contains(action)) {
            plan.moving.append(action);
        }
    }
    return plan;
}

} // namespace larkspin::ShortcutRecordingPolicy
