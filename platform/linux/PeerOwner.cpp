/*
 * Finds the user id behind the other end of a connection, either from a TCP peer's row in the
 * kernel's socket tables or from the credentials a Unix socket holds. A failed lookup gives an
 * empty optional, which isOurUser turns into false, so an unknown peer never counts as ours.
 */
#include "platform/linux/PeerOwner.h"

#include "platform/linux/ProcNetTcpPolicy.h"

#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

namespace larkspin::PeerOwner {

std::optional<uint> ofLoopbackPeer(const QHostAddress& ourAddress, quint16 ourPort, const QHostAddress& peerAddress,
                                   quint16 peerPort, const QString& procNet)
{
    // The peer's row is the one whose own end is the peer's: our own socket
    // has the mirrored row, owned by us.
    for (const char* table : {"/tcp", "/tcp6"}) {
        QFile file(procNet + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly)) {
            // A table that cannot be opened is skipped, so the other one can still answer.
            continue;
        }
        if (auto owner = ProcNetTcpPolicy::ownerOf(file.readAll(), peerAddress, peerPort, ourAddress, ourPort)) {
            return owner;
        }
    }
    return std::nullopt;
}

std::optional<uint> ofLocalPeer(qintptr descriptor)
{
    ucred credentials{};
    // getsockopt overwrites size with the bytes it filled in. A short answer is refused, since uid
    // could otherwise still hold its initial 0, which is root's id.
    socklen_t size = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials) {
        return std::nullopt;
    }
    return static_cast<uint>(credentials.uid);
}

bool isOurUser(const std::optional<uint>& owner)
{
    return owner && *owner == static_cast<uint>(::geteuid());
}

} // namespace larkspin::PeerOwner
