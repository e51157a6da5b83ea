/*
 * Sorts an object's properties by their NOTIFY signal once, at construction, then compares
 * readings taken before and after a change to decide which signals to send. Bit g of a mask stands
 * for signals_[g] and properties_[g], so both lists keep the same order.
 */
#include "ui/chrome/PropertyGroups.h"

namespace larkspin {

PropertyGroups::PropertyGroups(QObject& object, std::vector<QMetaMethod> groupSignals)
    : object_(object), signals_(std::move(groupSignals)), properties_(signals_.size())
{
    const QMetaObject* meta = object_.metaObject();
    for (std::size_t g = 0; g < signals_.size(); ++g) {
        // Starting at propertyOffset() leaves out inherited properties; only those the object's
        // most derived class declares can join.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            if (meta->property(i).notifySignalIndex() == signals_[g].methodIndex()) {
                properties_[g].push_back(meta->property(i));
            }
        }
    }
}

std::vector<QVariantList> PropertyGroups::read(unsigned groups) const
{
    std::vector<QVariantList> readings(signals_.size());
    for (std::size_t g = 0; g < signals_.size(); ++g) {
        if ((groups & (1u << g)) == 0) {
            continue;
        }
        for (const QMetaProperty& property : properties_[g]) {
            readings[g].append(property.read(&object_));
        }
    }
    return readings;
}

void PropertyGroups::emitChanged(const std::vector<QVariantList>& before, unsigned groups)
{
    // The mask must be the one `before` was read with, since groups outside it read as empty
    // lists.
    const std::vector<QVariantList> after = read(groups);
    for (std::size_t g = 0; g < signals_.size(); ++g) {
        if ((groups & (1u << g)) != 0 && after[g] != before[g]) {
            signals_[g].invoke(&object_, Qt::DirectConnection);
        }
    }
}

} // namespace larkspin
