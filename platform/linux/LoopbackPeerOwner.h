#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace larkspin::LoopbackPeerOwner {

// The user id that owns the other end of a loopback TCP connection this
// process holds (ours: ourAddress:ourPort, theirs: peerAddress:peerPort), from
// the kernel's socket tables under `procNet`; none when it is not found.
std::optional<uint> ownerOfPeer(const QHostAddress& ourAddress, quint16 ourPort, const QHostAddress& peerAddress,
                                quint16 peerPort, const QString& procNet = QStringLiteral("/proc/net"));

} // namespace larkspin::LoopbackPeerOwner
