#include "platform/linux/LoopbackPeerOwner.h"

#include "platform/linux/ProcNetTcpPolicy.h"

#include <QFile>

namespace larkspin::LoopbackPeerOwner {

std::optional<uint> ownerOfPeer(const QHostAddress& ourAddress, quint16 ourPort, const QHostAddress& peerAddress,
                                quint16 peerPort, const QString& procNet)
{
    // The peer's row is the one whose own end is the peer's: our own socket
    // has the mirrored row, owned by us.
    for (const char* table : {"/tcp", "/tcp6"}) {
        QFile file(procNet + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        if (auto owner = ProcNetTcpPolicy::ownerOf(file.readAll(), peerAddress, peerPort, ourAddress, ourPort)) {
            return owner;
        }
    }
    return std::nullopt;
}

} // namespace larkspin::LoopbackPeerOwner
