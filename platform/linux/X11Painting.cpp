#include "platform/linux/X11Painting.h"

#include <QByteArray>
#include <QtGlobal>

namespace larkspin {

namespace {
// Qt's X11 platform sends painted regions over the connection when this is set.
constexpr char kWithoutSharedMemory[] = "QT_XCB_NO_MITSHM";
} // namespace

void X11Painting::prepareBeforeApplication()
{
    if (!qEnvironmentVariableIsSet(kWithoutSharedMemory)) {
        qputenv(kWithoutSharedMemory, "1");
        setHere_ = true;
    }
}

void X11Painting::connected()
{
    if (setHere_) {
        qunsetenv(kWithoutSharedMemory);
        setHere_ = false;
    }
}

} // namespace larkspin
