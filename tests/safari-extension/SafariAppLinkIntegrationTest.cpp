// The extension's link against an app peer on 127.0.0.1 that sends what it
// should not: frames with a wrong or no token and unknown commands are
// dropped with the link kept; frames that do not decode end the link and the
// extension dials again; a stalled body holds nothing else up.

#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/SafariHandlerCore.h"
#include "tests/support/FakeSafariExtensionHost.h"
#include "tests/support/LockedManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <mutex>

using namespace larkspin;
using std::chrono::milliseconds;
using test::waitUntil;

namespace {

QByteArray framed(const QByteArray& body)
{
    // The result is dereferenced unchecked, so the body must be one that frame() accepts. Lengths
    // it might refuse are built with header() instead.
    return *LengthPrefixedJSON::frame(body);
}

QByteArray framed(const QJsonObject& object)
{
    return framed(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A bare length prefix, four bytes with the highest first, and no body. It lets a test announce a
// length it never delivers: 0xFFFFFFF0 goes out as FF FF FF F0.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// The id comes back in the PONG, so a test can tell the answer to this ping from the answer to an
// earlier one.
QJsonObject ping(const QString& id)
{
    return {{"type", "PING"}, {"token", YouTubeBridgeConstants::token()}, {"id", id}};
}

// The app's end: takes the extension's connections and keeps what each sends.
class AppPeer {
public:
    AppPeer()
    {
        // Port 0 lets the system pick a free port, which port() then reports to the extension's
        // settings.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto link = std::make_shared<Link>();
                link->socket = socket;
                // The socket is the context object, so the connection ends with it. The lambda and
                // m_links share the Link, which therefore outlives the socket and keeps the
                // received frames readable after a disconnect.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [link] {
                    link->decoder.append(link->socket->readAll());
                    // One readyRead may bring part of a frame or several at once. The loop takes
                    // out each whole body and stops at the first result that is not one, such as
                    // an unfinished frame, to go on when more bytes arrive.
                    for (auto next = link->decoder.next(); std::holds_alternative<QByteArray>(next);
                         next = link->decoder.next()) {
                        link->frames.append(QJsonDocument::fromJson(std::get<QByteArray>(next)).object());
                    }
                });
                m_links.append(link);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    qsizetype linkCount() const { return m_links.size(); }
    // Null once the socket has been deleted, because the Link holds a QPointer and does not own
    // it. The index must be below linkCount().
    QTcpSocket* socket(qsizetype i) const { return m_links[i]->socket; }
    qsizetype framesOfType(qsizetype i, const QString& type) const
    {
        return std::count_if(m_links[i]->frames.cbegin(), m_links[i]->frames.cend(),
                             [&](const QJsonObject& f) { return f.value("type").toString() == type; });
    }
    bool saidHello(qsizetype i) const
    {
        // Looks at the first frame alone, so a HELLO that came after another frame would not
        // count.
        return !m_links[i]->frames.isEmpty() && m_links[i]->frames.first().value("type") == "HELLO";
    }
    bool answeredPing(qsizetype i, const QString& id) const
    {
        return std::any_of(m_links[i]->frames.cbegin(), m_links[i]->frames.cend(), [&](const QJsonObject& f) {
            return f.value("type") == "PONG" && f.value("id") == id;
        });
    }
    void send(qsizetype i, const QByteArray& bytes) { m_links[i]->socket->write(bytes); }
    // The app stops reading link `i`: what the extension sends fills the
    // system's buffers and then waits on the extension's side.
    void stopReading(qsizetype i)
    {
        // With Qt's default unlimited buffer the socket would go on taking bytes from the system
        // even with nobody reading them. A one-byte buffer that is never emptied makes it stop, so
        // the back pressure reaches the sender.
        m_links[i]->socket->setReadBufferSize(1);
        QObject::disconnect(m_links[i]->socket, &QTcpSocket::readyRead, nullptr, nullptr);
    }

private:
    struct Link {
        QPointer<QTcpSocket> socket;
        FrameDecoder decoder{YouTubeBridgeConstants::kMaximumFrameBytes};
        QList<QJsonObject> frames;
    };
    QTcpServer m_server;
    QList<std::shared_ptr<Link>> m_links;
};

// One extension handler, one fake page and one app peer, wired together over loopback. The handler
// is built in the constructor body because it needs the peer's port, and its timers follow the
// manual clock while the sockets run in real time.
struct LinkWorld {
    LinkWorld()
    {
        host.setWindows({{test::FakeSafariExtensionHost::Tab{{page}, nullptr}}});
        handler = std::make_unique<SafariExtensionHandler>(
            host, clock, SafariExtensionHandler::Settings{.port = peer.port(), .token = {}, .log = [this](const QString& line) {
                // The test reads lines while the handler may be logging from another thread, so
                // both sides take the mutex.
                const std::lock_guard lock(mutex);
                lines << line;
            }});
    }
    // The handler goes first: its log callback uses mutex and lines, and it was given references
    // to host and clock.
    ~LinkWorld() { handler.reset(); }

    bool connected()
    {
        bool ready = false;
        // The result is read right after the call, which relies on inspect() running the callback
        // before it returns.
        handler->inspect([&](const SafariHandlerCore& core) { ready = core.isAppConnected(); });
        return ready;
    }
    // Link `i` is up and has said HELLO, and the extension counts it as its link.
    bool linkUp(qsizetype i)
    {
        // The count is checked first because saidHello() indexes the list of links, and the link
        // may not have been accepted yet.
        return waitUntil([&] { return peer.linkCount() > i && peer.saidHello(i) && connected(); });
    }
    // A round trip that also serves as a fence: TCP keeps the order, so once the PONG is back the
    // extension has got past whatever was sent on this link before the ping.
    bool pingAnswered(qsizetype i, const QString& id)
    {
        peer.send(i, framed(ping(id)));
        return waitUntil([&] { return peer.answeredPing(i, id); });
    }
    // A page says hello, and the extension dials the app for it.
    bool pageLinked()
    {
        handler->messageReceived("LK_PAGE_HELLO", page,
                                 QVariantMap{{"uuid", "tab-A"}, {"url", "https://www.youtube.com/watch?v=abcdefghijk"}});
        return linkUp(0);
    }
    int logged(const QString& text)
    {
        const std::lock_guard lock(mutex);
        // filter() matches a substring, so a short text also counts longer lines that contain it.
        return int(lines.filter(text).size());
    }
    void pageSays(const QString& name, const QVariantMap& data) { handler->messageReceived(name, page, data); }

    AppPeer peer;
    std::mutex mutex;
    QStringList lines;
    test::LockedManualClock clock;
    test::FakeSafariExtensionHost host;
    std::shared_ptr<test::FakeSafariPage> page = std::make_shared<test::FakeSafariPage>();
    std::unique_ptr<SafariExtensionHandler> handler;
};

TEST(SafariAppLink, FramesThatDoNotDecodeEndTheLinkAndTheExtensionDialsAgain)
{
    const QString token = YouTubeBridgeConstants::token();
    // Where a row carries a token as a string it is the right one, so the link ends because of the
    // malformed part and not because of a token mismatch.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"unknown type", framed(QJsonObject{{"type", "LAUNCH"}, {"token", token}})},
        {"no type", framed(QJsonObject{{"token", token}, {"id", "x"}})},
        {"type of the wrong kind", framed(QJsonObject{{"type", 7}, {"token", token}})},
        {"token of the wrong kind", framed(QJsonObject{{"type", "PING"}, {"token", 42}, {"id", "x"}})},
        {"not JSON", framed(QByteArray("{\"type\":\"PING\""))},
        {"not an object", framed(QByteArray("[\"PING\"]"))},
        {"zero length", header(0)},
        {"length just over the maximum", header(quint32(YouTubeBridgeConstants::kMaximumFrameBytes) + 1)},
        {"length near 4 GB", header(0xFFFFFFF0u) + QByteArray(64, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row starts the link indexes, the log counts and the page's
        // messages from zero.
        LinkWorld world;
        ASSERT_TRUE(world.pageLinked());
        // Past the dial spacing, so the redial is the next dial.
        world.clock.advance(milliseconds(1000));

        world.peer.send(0, c.bytes);
        // An ASSERT, since the redial steps below mean nothing while the first link is still up.
        ASSERT_TRUE(waitUntil([&] { return !world.connected(); }));
        EXPECT_EQ(world.logged("app receive failed; disconnecting"), 1);
        ASSERT_TRUE(waitUntil([&] {
            // Either form counts as closed: the socket object is already deleted, or it is still
            // there but unconnected.
            return !world.peer.socket(0) || world.peer.socket(0)->state() == QAbstractSocket::UnconnectedState;
        })) << "the extension closes the link it gave up on";
        EXPECT_TRUE(waitUntil([&] {
            const auto told = world.page->messagesNamed("LK_CONNECTED");
            // Waiting for the third message as well as its value keeps an earlier report from
            // satisfying the check.
            return told.size() == 3 && told.last().userInfo->value("connected") == false;
        })) << "the page is told the link is down";

        // An empty inspect() waits until the handler has worked through what was posted before it.
        // The redial timer must be set before the clock moves, or the advance would pass without
        // firing it.
        world.handler->inspect([](const SafariHandlerCore&) {});
        world.clock.advance(milliseconds(SafariHandlerCore::kRedialDelayMs));
        ASSERT_TRUE(world.linkUp(1));
        EXPECT_TRUE(world.pingAnswered(1, "after"));
        // Exactly two links: the first and one redial. A third would mean that the handler dialed
        // more than once for one failure.
        EXPECT_EQ(world.peer.linkCount(), 2);
    }
}

TEST(SafariAppLink, FramesNotForTheExtensionAreDroppedAndTheLinkStays)
{
    const QString token = YouTubeBridgeConstants::token();
    // These frames all decode, which is what sets them apart from the table above. A token that is
    // a different string or absent costs the frame, while one of the wrong JSON kind costs the
    // link.
    const struct {
        const char* name;
        QJsonObject frame;
    } cases[] = {
        {"wrong token", {{"type", "COMMAND"}, {"token", "not-the-bridge-token!"}, {"id", "c1"}, {"command", "pause"}}},
        {"no token", {{"type", "COMMAND"}, {"id", "c1"}, {"command", "pause"}}},
        {"unknown command", {{"type", "COMMAND"}, {"token", token}, {"id", "c1"}, {"command", "launch"}}},
        {"a frame the app sends, not the extension", {{"type", "STATE_UPDATE"}, {"token", token}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkWorld world;
        ASSERT_TRUE(world.pageLinked());

        world.peer.send(0, framed(c.frame));
        // The checks that nothing happened need a point in time to hold at. The PONG gives it: the
        // frame sent before this ping has been handled by then.
        ASSERT_TRUE(world.pingAnswered(0, "after"));
        EXPECT_EQ(world.peer.framesOfType(0, "PONG"), 1) << "nothing answered the dropped frame";
        EXPECT_TRUE(world.page->messagesNamed("LK_COMMAND").isEmpty());
        // No watchdog was started for it either.
        world.clock.advance(milliseconds(SafariHandlerCore::kPendingAckTimeoutMs + 1));
        world.handler->inspect([](const SafariHandlerCore&) {});
        // A late COMMAND_ACK from a timer would travel ahead of this second PONG on the same link,
        // so the count of zero below is taken after it could have arrived.
        EXPECT_TRUE(world.pingAnswered(0, "later"));
        EXPECT_EQ(world.peer.framesOfType(0, "COMMAND_ACK"), 0);
        EXPECT_EQ(world.peer.linkCount(), 1);
        EXPECT_EQ(world.logged("app receive failed"), 0);
    }
}

TEST(SafariAppLink, AStalledBodyHoldsNothingElseUpAndTheLinkRecovers)
{
    LinkWorld world;
    ASSERT_TRUE(world.pageLinked());

    // A PING padded to just under the maximum, whose body stops part way.
    QByteArray body = QJsonDocument(ping("stalled")).toJson(QJsonDocument::Compact);
    // Trailing spaces are valid JSON whitespace, so the padded body still parses as the same PING
    // at one byte under the maximum.
    body += QByteArray(YouTubeBridgeConstants::kMaximumFrameBytes - 1 - body.size(), ' ');
    const QByteArray whole = framed(body);
    // The cut counts the four-byte prefix, so 599,996 bytes of the body are delivered and the
    // decoder is left waiting for the rest.
    world.peer.send(0, whole.left(600'000));
    // Twelve steps of 5 seconds make a minute on the manual clock. The inspect() after each step
    // lets the work that came due run before the next one.
    for (int i = 0; i < 12; ++i) {
        world.clock.advance(milliseconds(5000));
        world.handler->inspect([](const SafariHandlerCore&) {});
    }
    // The extension's own frames still go out while it waits for the rest.
    world.pageSays("LK_STATE", {{"uuid", "tab-A"},
                                {"url", "https://www.youtube.com/watch?v=abcdefghijk"},
                                {"title", "Still here"},
                                {"playing", true},
                                {"seq", 1}});
    ASSERT_TRUE(waitUntil([&] { return world.peer.framesOfType(0, "STATE_UPDATE") == 1; }));
    EXPECT_TRUE(world.connected());
    EXPECT_EQ(world.peer.linkCount(), 1);

    // The rest of the body arrives: the frame is read as any other.
    world.peer.send(0, whole.mid(600'000));
    ASSERT_TRUE(waitUntil([&] { return world.peer.answeredPing(0, "stalled"); }));

    // A stall the app gives up on: it closes, and the extension dials again.
    world.clock.advance(milliseconds(1000));
    // Ten bytes are the four-byte prefix and six bytes of the body, enough to leave the extension
    // inside a frame.
    world.peer.send(0, whole.left(10));
    // abort() throws away bytes still waiting to be written. Without this wait the link could
    // close before the partial frame had left, and the test would cover a plain disconnect
    // instead.
    ASSERT_TRUE(waitUntil([&] { return world.peer.socket(0)->bytesToWrite() == 0; }));
    world.peer.socket(0)->abort();
    ASSERT_TRUE(waitUntil([&] { return !world.connected(); }));
    EXPECT_EQ(world.logged("receive failed"), 1);
    world.handler->inspect([](const SafariHandlerCore&) {});
    world.clock.advance(milliseconds(SafariHandlerCore::kRedialDelayMs));
    ASSERT_TRUE(world.linkUp(1));
    EXPECT_TRUE(world.pingAnswered(1, "after"));
}

TEST(SafariAppLink, AnAppThatSendsButNeverReadsLosesTheLinkInsteadOfGrowingIt)
{
    LinkWorld world;
    ASSERT_TRUE(world.pageLinked());
    world.peer.stopReading(0);

    // Each PING is answered with a PONG that echoes its long id; none is read.
    const QString padding(60'000, QLatin1Char('p'));
    // The bound applies to what the extension has queued and the peer has not taken. The system's
    // buffers fill first, so the test must ask for much more than the bound before the drop can be
    // expected.
    const qint64 unsentBound = SafariHandlerCore::kMaximumUnsentBytes;
    int sent = 0;
    const bool dropped = waitUntil(
        [&] {
            // The log is checked before more pings are written, so the flood ends as soon as the
            // extension gives up.
            if (world.logged("app does not read its frames") > 0) {
                return true;
            }
            // Keep the pings coming until far more than the bound and the
            // system's buffers were asked for.
            if (qint64(sent) * padding.size() < 40 * unsentBound) {
                for (int k = 0; k < 20; ++k) {
                    world.peer.send(0, framed(ping(padding + QString::number(sent++))));
                }
            }
            return false;
        },
        60000);
    ASSERT_TRUE(dropped) << "sent " << sent << " pings and the link was kept";
    EXPECT_TRUE(waitUntil([&] { return !world.connected(); }));
    // Once and no more: the frames still queued when the link is dropped must not each report it
    // again.
    EXPECT_EQ(world.logged("app does not read its frames"), 1);
}

} // namespace
