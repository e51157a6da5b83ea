#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace larkspin::test {

// A loopback port that was free a moment ago, for a peer the test starts
// that must be told its port before it listens.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace larkspin::test
