#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QVariantList>

#include <vector>

namespace larkspin {

// An object's change signals for groups of its properties: a property is in
// the group whose signal is its NOTIFY, so it joins by its declaration
// alone. A change reads its groups before and after and sends the signal of
// each group that reads differently, so that a position tick, say, wakes
// only the bindings of its own group. Groups are named by bits, in the order
// of their signals. Main thread.
class PropertyGroups {
public:
    PropertyGroups(QObject& object, std::vector<QMetaMethod> groupSignals);

    // Runs `change`, then sends the signal of each group of `groups` whose
    // properties read differently than before it.
    template <typename Change>
    void change(unsigned groups, Change&& change)
    {
        const std::vector<QVariantList> before = read(groups);
        change();
        emitChanged(before, groups);
    }

private:
    // The values of the properties of `groups`, the others left empty.
    std::vector<QVariantList> read(unsigned groups) const;
    void emitChanged(const std::vector<QVariantList>& before, unsigned groups);

    QObject& object_;
    std::vector<QMetaMethod> signals_;
    // Each group's properties, in the order of the signals.
    std::vector<std::vector<QMetaProperty>> properties_;
};

} // namespace larkspin
