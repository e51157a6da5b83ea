/*
 * Runs the built host as a child process and checks what crosses its pipes and its link to the
 * app. The test stands at both ends: a loopback listener takes the host's dial, while standard
 * input and output play the browser. Lengths are big-endian on the link and little-endian on the
 * pipes, and each direction read has its own buffer for a frame that one read cut short. A new
 * link opens with the host's HELLO, which tests read before they look for anything else. End of
 * input ends the host, and the listener must go on taking and closing links until the process is
 * gone.
 */
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "chrome-host/NativeMessaging.h"
#include "tests/support/RealTimeWait.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// A frame as the app's bridge writes it.
QByteArray appFrame(const QJsonObject& o)
{
    return LengthPrefixedJSON::frame(QJsonDocument(o).toJson(QJsonDocument::Compact)).value();
}

// The host started as the browser starts it, against a fake app listening on
// loopback; the test is the extension on the other end of the pipes.
class ChromeHostProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening comes before the start, because the host learns the port from its environment
        // and dials without being asked.
        ASSERT_TRUE(app.listen(QHostAddress::LocalHost, 0));
        auto env = QProcessEnvironment::systemEnvironment();
        // The variable points the host at this listener, away from any real app running on the
        // same machine.
        env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::number(app.serverPort()));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(LARKSPIN_CHROME_HOST_PATH), {});
        ASSERT_TRUE(host.waitForStarted(5000));
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test early with the host still running; it must not live on
        // into the next test.
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    QTcpSocket* acceptLink()
    {
        if (!app.waitForNewConnection(5000)) {
            return nullptr;
        }
        return app.nextPendingConnection();
    }

    // Reads frames the host writes to the app until `count` have arrived.
    QList<QJsonObject> appReads(QTcpSocket* link, int count)
    {
        // Gives up after 5 s and returns what it has, so callers check the size before they index.
        // It can also return more than `count`: whole frames already in the buffer are all taken,
        // and a size check for exactly one therefore catches an unexpected second.
        QList<QJsonObject> out;
        QElapsedTimer t;
        t.start();
        while (out.size() < count && t.elapsed() < 5000) {
            while (buffer.size() >= 4) {
                const quint32 n = qFromBigEndian<quint32>(buffer.constData());
                // A length of 10 needs 14 bytes; with 12 in the buffer the loop stops and the
                // bytes stay for the next read. The cast widens the sum, since adding 4 to a huge
                // quint32 would wrap round to a small number.
                if (buffer.size() < 4 + qsizetype(n)) {
                    break;
                }
                out.append(QJsonDocument::fromJson(buffer.mid(4, n)).object());
                buffer.remove(0, 4 + n);
            }
            // Waits only while frames are lacking, and in short steps so that the 5 s limit is
            // looked at in between.
            if (out.size() < count && link->waitForReadyRead(200)) {
                buffer += link->readAll();
            }
        }
        return out;
    }

    // Native messages the host wrote to standard output until one matches.
    std::optional<QJsonObject> extensionReads(const std::function<bool(const QJsonObject&)>& match)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            while (stdoutBuffer.size() >= 4) {
                const quint32 n = qFromLittleEndian<quint32>(stdoutBuffer.constData());
                if (stdoutBuffer.size() < 4 + qsizetype(n)) {
                    break;
                }
                const QJsonObject o = QJsonDocument::fromJson(stdoutBuffer.mid(4, n)).object();
                // Removed before it is matched, so a message that does not match is gone for good.
                // Waiting for COMMAND, for instance, discards a CONNECTED ahead of it; messages
                // behind the match stay in the buffer for the next call.
                stdoutBuffer.remove(0, 4 + n);
                if (match(o)) {
                    return o;
                }
            }
            if (host.waitForReadyRead(200)) {
                stdoutBuffer += host.readAllStandardOutput();
            }
        }
        // Reached only after the full 5 s, so a caller can also use it to show that a message did
        // not come.
        return std::nullopt;
    }

    // Waits for the host to end while the fake app behaves as the real one:
    // it takes every link and closes it once the host has closed its side.
    bool hostEnds(int timeoutMs = 10000)
    {
        // waitForFinished() would not do: it blocks on the process alone and leaves new links
        // untaken and unclosed while the host is winding up.
        return test::waitUntil(
            [this] {
                while (app.hasPendingConnections()) {
                    app.nextPendingConnection(); // owned by the server; closes at end of input
                }
                return host.state() == QProcess::NotRunning;
            },
            timeoutMs);
    }

    void extensionSends(const QJsonObject& o)
    {
        host.write(NativeMessaging::encode(o));
        // Pushes the bytes out now. The tests next wait on the app's socket, and that wait does
        // not drive the pipe to the process.
        host.waitForBytesWritten(2000);
    }

    QTcpServer app;
    QProcess host;
    // Bytes from the app link that do not yet make a whole frame. They belong to one link, so
    // tests that go through several clear it: a leftover would be read as the length of the next
    // frame.
    QByteArray buffer;
    QByteArray stdoutBuffer;
};

bool isType(const QJsonObject& o, const char* type)
{
    return o.value("type").toString() == QLatin1String(type);
}

} // namespace

TEST_F(ChromeHostProcess, RelaysBothWaysBehindItsHello)
{
    QTcpSocket* link = acceptLink();
    ASSERT_NE(link, nullptr);
    const auto hello = appReads(link, 1);
    ASSERT_EQ(hello.size(), 1);
    EXPECT_EQ(hello[0].value("type").toString(), QStringLiteral("HELLO"));
    EXPECT_EQ(hello[0].value("token").toString(), YouTubeBridgeConstants::token());
    EXPECT_EQ(hello[0].value("source").toString(), QStringLiteral("chrome"));
    EXPECT_EQ(hello[0].value("version").toString(), QStringLiteral("1.0.0"));
    EXPECT_FALSE(hello[0].contains("browser")) << "a test runner is no browser";
    ASSERT_TRUE(extensionReads([](const QJsonObject& o) { return isType(o, "CONNECTED") && o.value("connected").toBool(); }));

    const QJsonObject state{{"type", "STATE_UPDATE"}, {"token", YouTubeBridgeConstants::token()}, {"n", 1}};
    extensionSends(state);
    const auto relayed = appReads(link, 1);
    ASSERT_EQ(relayed.size(), 1);
    // The whole object is compared, token and the unknown field "n" included: the host relays a
    // message without changing it.
    EXPECT_EQ(relayed[0], state);

    const QJsonObject command{{"type", "COMMAND"}, {"token", YouTubeBridgeConstants::token()}, {"id", "c1"},
                              {"command", "play"}};
    link->write(appFrame(command));
    link->waitForBytesWritten(2000);
    const auto delivered = extensionReads([](const QJsonObject& o) { return isType(o, "COMMAND"); });
    ASSERT_TRUE(delivered);
    EXPECT_EQ(*delivered, command);

    // Closing standard input is how the browser tells the host that the extension is gone.
    host.closeWriteChannel();
    ASSERT_TRUE(hostEnds());
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_TRUE(host.readAllStandardError().contains("stdin closed (Chrome disconnected)"));
}

TEST_F(ChromeHostProcess, RefusesAppFramesThatBreakTheRules)
{
    struct Case {
        const char* name;
        QByteArray frame;
        bool linkDropped;
    };
    const QString token = YouTubeBridgeConstants::token();
    // Only a length is sent and no body follows, so the host has to refuse on the announced size
    // of 1,000,001 bytes alone.
    QByteArray oversized(4, Qt::Uninitialized);
    qToBigEndian<quint32>(1'000'001, oversized.data());
    // A bad token or size costs the link, while a refused URL is answered and the link stays. The
    // last row shows that a URL is judged as it was sent: the spaces around an otherwise good
    // address are not trimmed away.
    const Case cases[] = {
        {"wrong token", appFrame({{"type", "COMMAND"}, {"token", token.left(20) + "x"}, {"command", "play"}}), true},
        {"no token", appFrame({{"type", "COMMAND"}, {"command", "play"}}), true},
        {"oversized frame", oversized, true},
        {"unsafe openURL", appFrame({{"type", "COMMAND"}, {"token", token}, {"id", "u1"}, {"command", "openURL"},
                                     {"params", QJsonObject{{"url", "http://example.com/"}}}}), false},
        {"openURL with a port", appFrame({{"type", "COMMAND"}, {"token", token}, {"id", "u1"}, {"command", "openURL"},
                                          {"params", QJsonObject{{"url", "https://www.youtube.com:8443/watch?v=a"}}}}),
         false},
        {"padded openURL", appFrame({{"type", "COMMAND"}, {"token", token}, {"id", "u1"}, {"command", "openURL"},
                                     {"params", QJsonObject{{"url", " https://www.youtube.com/watch?v=a "}}}}),
         false},
    };
    // One host process serves the whole table and dials again after each case, so its back-off has
    // to fit within the 5 s that acceptLink() waits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket* link = acceptLink();
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(appReads(link, 1).size(), 1); // HELLO
        buffer.clear();
        link->write(c.frame);
        link->flush();
        if (c.linkDropped) {
            // The state is looked at first because waitForDisconnected() returns false on a socket
            // that has already disconnected.
            EXPECT_TRUE(link->state() == QAbstractSocket::UnconnectedState || link->waitForDisconnected(5000));
            // The host dials again after its back-off; keep the fixture's
            // accept loop going for the next case.
        } else {
            const auto ack = appReads(link, 1);
            ASSERT_EQ(ack.size(), 1);
            EXPECT_EQ(ack[0].value("type").toString(), QStringLiteral("COMMAND_ACK"));
            EXPECT_EQ(ack[0].value("ack").toObject().value("error").toString(), QStringLiteral("unsafe-url"));
            EXPECT_EQ(ack[0].value("ack").toObject().value("commandId").toString(), QStringLiteral("u1"));
            // The host keeps this link after a refusal, so the test has to end it to get a new
            // dial for the next case.
            link->abort();
        }
        delete link;
    }
    // None of the refused frames reached the extension.
    EXPECT_FALSE(extensionReads([](const QJsonObject& o) { return isType(o, "COMMAND"); }));
}

TEST_F(ChromeHostProcess, MalformedNativeInputEndsTheProgram)
{
    struct Case {
        QByteArray input;
        const char* line;
    };
    QByteArray tooLong(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(10'000'000, tooLong.data());
    // A single byte "1", correctly framed: the length is fine, but the body is a bare number and
    // no object.
    QByteArray notObject(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(1, notObject.data());
    notObject += "1";
    // The last input is half a length field, which becomes an end of input once the pipe is
    // closed.
    const Case cases[] = {
        {tooLong, "Invalid message length: 10000000"},
        {notObject, "JSON parse error"},
        {QByteArray::fromHex("0500"), "stdin closed (Chrome disconnected)"},
    };
    for (const auto& c : cases) {
        // The case before has ended the host. The restart keeps the environment from SetUp(), and
        // with it the port.
        if (host.state() == QProcess::NotRunning) {
            host.start(QStringLiteral(LARKSPIN_CHROME_HOST_PATH), {});
            ASSERT_TRUE(host.waitForStarted(5000));
        }
        host.write(c.input);
        // Only the cut-off length needs the pipe closed. The other two must end the host while its
        // input is still open.
        if (QByteArray(c.line).startsWith("stdin")) {
            host.closeWriteChannel();
        }
        ASSERT_TRUE(hostEnds()) << c.line;
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        // Malformed input is an orderly end: no crash, and exit code 0.
        EXPECT_EQ(host.exitCode(), 0);
        const QByteArray err = host.readAllStandardError();
        EXPECT_TRUE(err.contains(c.line)) << err.constData();
        EXPECT_TRUE(err.contains("[larkspin-chrome-host] stdin closed (Chrome disconnected)"));
    }
}

TEST_F(ChromeHostProcess, WhatWasReadBeforeEndOfInputReachesTheAppBeforeTheHostEnds)
{
    struct Case {
        const char* name;
        int count;
        int padBytes;
        QByteArray tail; // after the messages, before end of input
    };
    // Announces 100 bytes but brings only 8, so this message can never be completed.
    QByteArray truncated(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(100, truncated.data());
    truncated += "{\"type\":";
    // The rows strain different things: 2.7 MB in three messages, 10 MB in a hundred, and a large
    // number of tiny frames. The last expects the complete message to arrive and the broken one
    // behind it to vanish.
    const Case cases[] = {
        {"three large", 3, 900'000, {}},
        {"a hundred medium", 100, 100'000, {}},
        {"ten thousand small", 10'000, 0, {}},
        {"one before a truncated one", 1, 0, truncated},
    };
    const QString token = YouTubeBridgeConstants::token();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.state() == QProcess::NotRunning) {
            host.start(QStringLiteral(LARKSPIN_CHROME_HOST_PATH), {});
            ASSERT_TRUE(host.waitForStarted(5000));
        }
        QTcpSocket* link = acceptLink();
        ASSERT_NE(link, nullptr);
        buffer.clear();
        ASSERT_EQ(appReads(link, 1).size(), 1); // HELLO: the link is up before the burst
        QByteArray arrived = buffer;
        // Reads as bytes come in, so the host never stalls on a full socket. Deleting `link` at
        // the end of the round cuts this connection before `arrived` goes out of scope.
        QObject::connect(link, &QTcpSocket::readyRead, link, [&arrived, link] { arrived += link->readAll(); });

        const QString pad(c.padBytes, QLatin1Char('x'));
        QByteArray burst;
        for (int i = 0; i < c.count; ++i) {
            burst += NativeMessaging::encode({{"type", "STATE_UPDATE"}, {"token", token}, {"n", i}, {"pad", pad}});
        }
        host.write(burst + c.tail);
        // QProcess closes the pipe only after the queued bytes are written, so the host sees the
        // whole burst and then end of input.
        host.closeWriteChannel();
        // The app closes when the host has closed its side, as the real bridge does.
        ASSERT_TRUE(test::waitUntil([link] { return link->state() == QAbstractSocket::UnconnectedState; }, 30'000));
        // Picks up what was still unread when the link closed.
        arrived += link->readAll();

        QList<int> numbers;
        FrameDecoder decoder(YouTubeBridgeConstants::kMaximumFrameBytes);
        decoder.append(arrived);
        for (auto next = decoder.next(); std::holds_alternative<QByteArray>(next); next = decoder.next()) {
            const QJsonObject o = QJsonDocument::fromJson(std::get<QByteArray>(next)).object();
            if (isType(o, "STATE_UPDATE")) {
                numbers.append(o.value("n").toInt());
            }
        }
        ASSERT_EQ(numbers.size(), c.count);
        for (int i = 0; i < c.count; ++i) {
            // "n" counts up from 0, so together with the size check a lost, repeated or reordered
            // message shows.
            ASSERT_EQ(numbers[i], i);
        }
        ASSERT_TRUE(hostEnds());
        EXPECT_EQ(host.exitCode(), 0);
        const QByteArray err = host.readAllStandardError();
        // The host prints this when it drops messages it could not deliver.
        EXPECT_FALSE(err.contains("Gave up")) << err.constData();
        delete link;
    }
}
