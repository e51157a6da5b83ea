/*
 * Passes a valid address to Qt's desktop services; an invalid one fails beforehand.
 */
#include "platform/linux/DesktopOpener.h"

#include <QDesktopServices>

namespace larkspin {

bool DesktopOpener::open(const QUrl& address)
{
    return address.isValid() && QDesktopServices::openUrl(address);
}

} // namespace larkspin
