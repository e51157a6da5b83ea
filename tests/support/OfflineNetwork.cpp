#include "tests/support/OfflineNetwork.h"

#include <QNetworkProxyFactory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace larkspin::test {
namespace {

class LoopbackOnlyProxyFactory : public QNetworkProxyFactory {
public:
    explicit LoopbackOnlyProxyFactory(quint16 port)
        : refusing_(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        // Only a connection can leave the machine; a server or a datagram
        // socket binds where the test said. Qt never asks about a loopback
        // peer (localhost, 127.0.0.0/8, ::1): it is always reached directly.
        const bool connection = query.queryType() == QNetworkProxyQuery::UrlRequest
                                || query.queryType() == QNetworkProxyQuery::TcpSocket;
        if (!connection) {
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        }
        return {refusing_};
    }

private:
    const QNetworkProxy refusing_;
};

} // namespace

quint16 refusingProxyPort()
{
    static const quint16 port = [] {
        // Close-on-exec: the children are told the port, the refusal stays
        // this program's.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            qFatal("no loopback port to refuse outside connections on");
        }
        return ntohs(address.sin_port);
    }();
    return port;
}

void keepNetworkOnThisMachine()
{
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnlyProxyFactory(refusingProxyPort()));
}

void keepChildOnThisMachine(QProcessEnvironment& env)
{
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(refusingProxyPort());
    env.insert(QStringLiteral("http_proxy"), proxy);
    env.insert(QStringLiteral("https_proxy"), proxy);
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost,::1"));
}

} // namespace larkspin::test
