#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// Who is at the other end of a connection this process holds, as the kernel
// tells it: a peer's own word (a token, a name) can be copied, its user id
// cannot.
namespace larkspin::PeerOwner {

// The user id that owns the other end of a loopback TCP connection this
// process holds (ours: ourAddress:ourPort, theirs: peerAddress:peerPort), from
// the kernel's socket tables under `procNet`; none when it is not found.
std::optional<uint> ofLoopbackPeer(const QHostAddress& ourAddress, quint16 ourPort, const QHostAddress& peerAddress,
                                   quint16 peerPort, const QString& procNet = QStringLiteral("/proc/net"));

// The user id of the process at the other end of a connected local (Unix
// domain) socket, from the credentials the kernel recorded when it connected
// or listened; none when the descriptor is no such socket.
std::optional<uint> ofLocalPeer(qintptr descriptor);

// Whether `owner` is this process's effective user; an unknown owner is not.
bool isOurUser(const std::optional<uint>& owner);

} // namespace larkspin::PeerOwner
