/*
 * Peels the variants off a bus value one layer per pass, whether Qt has already demarshalled the
 * layer or still holds it as a QDBusArgument. A plain value ends the loop.
 */
#include "platform/linux/DBusVariant.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace larkspin {

QVariant unwrapDBusVariant(QVariant value)
{
    // Bounds the work on nested input: after four layers the value is returned as it then stands.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) {
                return {};
            }
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace larkspin
