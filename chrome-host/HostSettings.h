#pragma once

#include <QProcessEnvironment>

#include <optional>

namespace larkspin::HostSettings {

// The loopback port the host dials: its own build's environment port. A
// test may point a host at its own listener with LARKSPIN_CHROME_HOST_TEST_PORT
// (a decimal port, 1 to 65535; anything else is ignored).
quint16 bridgePort(const QProcessEnvironment& environment);

} // namespace larkspin::HostSettings
