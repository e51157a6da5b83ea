#pragma once

#include <QProcessEnvironment>
#include <QtGlobal>

// Tests never reach outside the machine: the peers they talk to are their
// own, on loopback. A request to any other host fails at once with a proxy
// error, before a name is looked up or a packet leaves.
namespace larkspin::test {

// A loopback port this program holds bound for its whole run and never
// listens on: every connection to it is refused, and no peer of a test can
// be given the same port.
quint16 refusingProxyPort();

// Called by every test main: loopback hosts are reached directly, every
// other host through an HTTP proxy on the refusing port. Listening and
// datagram sockets are left alone.
void keepNetworkOnThisMachine();

// The same for a program a test starts (the real app, which honours the
// desktop's proxy variables): its outside requests go to the refusing port,
// loopback stays direct.
void keepChildOnThisMachine(QProcessEnvironment& env);

} // namespace larkspin::test
