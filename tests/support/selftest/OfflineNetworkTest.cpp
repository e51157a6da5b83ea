/*
 * Checks that connections to outside hosts are sent to a loopback proxy port that refuses them,
 * while loopback peers are reached directly. The table test only asks Qt which proxy it would
 * pick; later ones open real connections, where get() turns a request into text that is empty on
 * success and refused() sorts the failures. The OfflineNetwork tests install nothing themselves,
 * so the guard has to be in force before they run. The fixture's test replaces the process-wide
 * proxy factory and environment variables, which TearDown() must put back for whatever test
 * follows.
 */
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/OfflineNetwork.h"
#include "tests/support/RealTimeWait.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {
namespace {

// Long enough for a refusal on a loaded machine, far too short for a
// connection that goes out and waits for an answer.
constexpr int kRefusedWithinMs = 10'000;

// How a GET ends: empty when it succeeds, else the error's words; "timed
// out" when it does not end in time.
QString get(const QUrl& url)
{
    // The manager is the reply's parent and is declared first, so the reply is deleted before it
    // and not twice. A new manager for each call also means that no connection kept open by an
    // earlier GET is reused.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    if (!waitUntil([&] { return reply->isFinished(); }, kRefusedWithinMs)) {
        return QStringLiteral("timed out");
    }
    return reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
}

// Whether a GET ended at the refusing port: plain HTTP reports the proxy's
// refusal as a connection's, a tunnel as the proxy's. Without the guard a
// name fails its lookup instead and an address waits for an answer.
bool refused(const QString& outcome)
{
    // "timed out" does not contain the word, so a request that hangs counts as a failure here and
    // not as a refusal.
    return outcome.contains(QLatin1String("refused"), Qt::CaseInsensitive);
}

QNetworkProxy proxyFor(const QNetworkProxyQuery& query)
{
    // Qt lists proxies in order of preference, and only the first is looked at. An empty list
    // becomes DefaultProxy, whose type is neither HttpProxy nor NoProxy, so the case fails instead
    // of first() being called on nothing.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(query);
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::DefaultProxy) : proxies.first();
}

TEST(OfflineNetwork, EveryConnectionToAnOutsideHostGoesToTheRefusingPort)
{
    const QNetworkProxy refusing(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), refusingProxyPort());
    // NoProxy has an empty host name and port 0, so the same three comparisons below serve both
    // kinds of expectation.
    const QNetworkProxy direct(QNetworkProxy::NoProxy);
    const struct {
        const char* name;
        QNetworkProxyQuery query;
        QNetworkProxy expected;
    } cases[] = {
        {"a name over TLS", QNetworkProxyQuery(QUrl(QStringLiteral("https://outside.invalid/"))), refusing},
        {"an IPv4 address", QNetworkProxyQuery(QUrl(QStringLiteral("http://192.0.2.7:8080/a.mp3"))), refusing},
        {"an IPv6 address", QNetworkProxyQuery(QUrl(QStringLiteral("https://[2001:db8::7]/"))), refusing},
        {"a plain socket to a name", QNetworkProxyQuery(QStringLiteral("outside.invalid"), 443), refusing},
        {"loopback by address", QNetworkProxyQuery(QUrl(QStringLiteral("http://127.0.0.1:4040/rest/ping"))), direct},
        {"loopback anywhere in its block", QNetworkProxyQuery(QUrl(QStringLiteral("http://127.4.5.6/"))), direct},
        {"loopback by name", QNetworkProxyQuery(QUrl(QStringLiteral("http://LOCALHOST:8080/"))), direct},
        {"IPv6 loopback", QNetworkProxyQuery(QUrl(QStringLiteral("http://[::1]:8080/"))), direct},
        {"a plain socket to loopback", QNetworkProxyQuery(QStringLiteral("127.0.0.1"), 5000), direct},
        {"a server on every address", QNetworkProxyQuery(quint16(0), QString(), QNetworkProxyQuery::TcpServer), direct},
        {"a datagram socket", QNetworkProxyQuery(QString(), 0, QString(), QNetworkProxyQuery::UdpSocket), direct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QNetworkProxy proxy = proxyFor(c.query);
        EXPECT_EQ(proxy.type(), c.expected.type());
        EXPECT_EQ(proxy.hostName().toStdString(), c.expected.hostName().toStdString());
        EXPECT_EQ(proxy.port(), c.expected.port());
    }
}

TEST(OfflineNetwork, RequestsToOutsideHostsAreRefusedAtOnce)
{
    // The https address needs a tunnel through the proxy, while the http ones are sent to it as
    // plain requests, so both ways of reporting a refusal are met.
    for (const char* url : {"https://outside.invalid/", "http://outside.invalid:8080/song.mp3", "http://192.0.2.7/"}) {
        SCOPED_TRACE(url);
        const QString outcome = get(QUrl(QString::fromLatin1(url)));
        EXPECT_TRUE(refused(outcome)) << qPrintable(outcome);
    }
}

TEST(OfflineNetwork, APlainSocketToAnOutsideHostIsRefusedToo)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("outside.invalid"), 443);
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kRefusedWithinMs));
    // The exact error matters: a socket that skipped the proxy would also end unconnected, but
    // with HostNotFoundError from the failed lookup.
    EXPECT_EQ(socket.error(), QAbstractSocket::ProxyConnectionRefusedError);
}

TEST(OfflineNetwork, LoopbackPeersAndListeningSocketsAreLeftAlone)
{
    LoopbackHttpServer server;
    server.on(QStringLiteral("/ping"), LoopbackHttpServer::Reply{.body = "pong"});
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const QString outcome = get(QUrl(QStringLiteral("http://%1:%2/ping").arg(QLatin1String(host)).arg(server.port())));
        EXPECT_TRUE(outcome.isEmpty()) << qPrintable(outcome);
    }
    // Servers a test starts may listen on every address.
    QTcpServer listening;
    // An HTTP proxy can neither listen for clients nor carry datagrams, so this call and the bind
    // below would fail if the guard gave them one. Port 0 lets the system choose a free port.
    EXPECT_TRUE(listening.listen(QHostAddress::Any, 0)) << qPrintable(listening.errorString());
    QUdpSocket datagrams;
    EXPECT_TRUE(datagrams.bind(QHostAddress::Any, 0)) << qPrintable(datagrams.errorString());
}

// The real program takes its proxy from the desktop: what a launched copy
// sees when its environment names the refusing port.
class ProgramProxySettings : public ::testing::Test {
protected:
    // Runs after a failed assertion too. useEnvironment() has displaced the application's proxy
    // factory, so restoring the variables alone would not be enough.
    void TearDown() override
    {
        for (const char* name : kVariables) {
            restore(name);
        }
        keepNetworkOnThisMachine();
    }

    // Makes this process see the proxy variables as a program started with env would. A variable
    // that env lacks is unset, so neither the machine's own settings nor the previous case's
    // no_proxy leak into the next one.
    void useEnvironment(const QProcessEnvironment& env)
    {
        for (const char* name : kVariables) {
            const QString value = env.value(QLatin1String(name));
            if (env.contains(QLatin1String(name))) {
                qputenv(name, value.toUtf8());
            } else {
                qunsetenv(name);
            }
        }
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }

private:
    // Names are case-sensitive on Linux, so both spellings are listed. Only these are copied and
    // restored: a proxy variable missing here would neither reach the test nor be put back.
    static constexpr const char* kVariables[] = {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY",
                                                 "HTTPS_PROXY", "NO_PROXY", "all_proxy", "ALL_PROXY"};

    void restore(const char* name)
    {
        // contains() decides, not the value, so a variable that was set but empty comes back empty
        // instead of being unset.
        if (const QByteArray value = saved_.value(QLatin1String(name)).toUtf8(); saved_.contains(QLatin1String(name))) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }

    // Taken when the fixture is constructed, before the test body changes anything; GoogleTest
    // makes a new fixture for each test.
    const QProcessEnvironment saved_ = QProcessEnvironment::systemEnvironment();
};

TEST_F(ProgramProxySettings, OutsideRequestsGoToTheNamedProxyAndLoopbackOnesNever)
{
    // Starts empty, so it holds just what keepChildOnThisMachine() puts in.
    QProcessEnvironment launched;
    keepChildOnThisMachine(launched);
    QProcessEnvironment withoutExceptions;
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(refusingProxyPort());
    // With no no_proxy beside it, this case shows that loopback is reached directly even when the
    // environment names no exceptions.
    withoutExceptions.insert(QStringLiteral("http_proxy"), proxy);
    withoutExceptions.insert(QStringLiteral("https_proxy"), proxy);
    LoopbackHttpServer server;
    server.on(QStringLiteral("/rest/ping"), LoopbackHttpServer::Reply{.body = "ok"});
    const struct {
        const char* name;
        QProcessEnvironment env;
    } cases[] = {{"as a test launches the program", launched}, {"a proxy without no_proxy", withoutExceptions}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useEnvironment(c.env);
        for (const char* url : {"https://outside.invalid/", "http://outside.invalid/"}) {
            SCOPED_TRACE(url);
            const QString outcome = get(QUrl(QString::fromLatin1(url)));
            EXPECT_TRUE(refused(outcome)) << qPrintable(outcome);
        }
        for (const char* host : {"127.0.0.1", "localhost"}) {
            SCOPED_TRACE(host);
            const QString outcome =
                get(QUrl(QStringLiteral("http://%1:%2/rest/ping").arg(QLatin1String(host)).arg(server.port())));
            // Success proves that the proxy was bypassed, since its port would have refused the
            // request.
            EXPECT_TRUE(outcome.isEmpty()) << qPrintable(outcome);
        }
    }
}

} // namespace
} // namespace larkspin::test
