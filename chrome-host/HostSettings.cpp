/*
 * Chooses the port to dial: a valid test override from the environment, otherwise the build's own
 * loopback port.
 */
#include "chrome-host/HostSettings.h"

#include "bridge/wire/YouTubeBridgeConstants.h"

#include <QRegularExpression>

namespace larkspin::HostSettings {

quint16 bridgePort(const QProcessEnvironment& environment)
{
    const QString override = environment.value(QStringLiteral("LARKSPIN_CHROME_HOST_TEST_PORT"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (digits.match(override).hasMatch()) {
        // Five digits cannot overflow an int but can exceed the range: 70000 and 0 both fall
        // through.
        const int port = override.toInt();
        if (port >= 1 && port <= 65535) {
            return static_cast<quint16>(port);
        }
    }
    return YouTubeBridgeConstants::loopbackPort();
}

} // namespace larkspin::HostSettings
