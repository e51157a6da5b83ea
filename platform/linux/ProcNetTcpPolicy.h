#pragma once

#include <QByteArrayView>
#include <QHostAddress>

#include <optional>

// Reading the kernel's TCP socket tables (/proc/net/tcp and tcp6): one row
// per socket, its two ends in hexadecimal and the user id that owns it.
namespace larkspin::ProcNetTcpPolicy {

// The owner of the socket whose own end is local:localPort and whose other
// end is remote:remotePort; none when no row matches. IPv4 ends match their
// IPv4-mapped IPv6 form.
std::optional<uint> ownerOf(QByteArrayView table, const QHostAddress& local, quint16 localPort,
                            const QHostAddress& remote, quint16 remotePort);

} // namespace larkspin::ProcNetTcpPolicy
