/*
 * Registers two notch types with QML once per process: a static flag turns later calls into
 * no-ops, and only NotchCrossing can be created from QML.
 */
#include "ui/notch/NotchTypes.h"

#include "ui/notch/NotchCrossingItem.h"
#include "ui/notch/NotchPlayerViewModel.h"

#include <QtQml/qqml.h>

namespace larkspin {

void registerNotchTypes()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    qmlRegisterUncreatableType<NotchPlayerViewModel>("Larkspin", 1, 0, "NotchPlayerViewModel",
                                                     QStringLiteral("made by the notch controller"));
    qmlRegisterType<NotchCrossingItem>("Larkspin", 1, 0, "NotchCrossing");
}

} // namespace larkspin
