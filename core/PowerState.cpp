/*
 * Answers true at the first source whose state is exactly the battery text; a missing list, an
 * empty one or no match gives false.
 */
#include "core/PowerState.h"

#include <QVariantMap>

namespace larkspin::PowerState {

bool isOnBattery(const std::optional<QVariantList>& sources)
{
    if (!sources) {
        return false;
    }
    for (const QVariant& source : *sources) {
        if (source.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QVariant state = source.toMap().value(QLatin1String(powerSourceStateKey));
        // Letter case counts in this comparison.
        if (state.typeId() == QMetaType::QString && state.toString() == QLatin1String(batteryPowerValue)) {
            return true;
        }
    }
    return false;
}

} // namespace larkspin::PowerState
