/*
 * Checks the framing that carries JSON messages: a 4-byte big-endian length, then the body. The
 * fixture sends bytes through a real loopback connection, and pull() feeds what arrives to a
 * FrameDecoder until it yields a frame or an error, or the socket has no more to give. Other tests
 * feed the decoder directly, parse bodies that hold the wrong JSON, and try to send a message that
 * cannot be written as JSON.
 */
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace larkspin;
using LengthPrefixedJSON::FrameError;
using LengthPrefixedJSON::FrameErrorKind;

namespace {

QByteArray header(quint32 n)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(n, h.data());
    return h;
}

// A connected loopback pair: the test writes on `writer` and reads what
// arrives on `reader` into a decoder, as the bridge does.
class LoopbackPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        writer.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(server.waitForNewConnection(5000));
        // The server is this socket's QObject parent too. Since reader is declared after server,
        // it is deleted first and leaves the parent's list, which avoids a double delete.
        reader.reset(server.nextPendingConnection());
        ASSERT_TRUE(writer.waitForConnected(5000));
    }

    void push(const QByteArray& bytes)
    {
        writer.write(bytes);
        writer.flush();
        writer.waitForBytesWritten(2000);
    }

    // Pumps the socket until the decoder answers something other than "more".
    FrameDecoder::Next pull(FrameDecoder& decoder, int timeoutMs = 3000)
    {
        for (;;) {
            // Asked before the socket is read, since one read may have brought several frames.
            auto next = decoder.next();
            if (!std::holds_alternative<std::monostate>(next)) {
                return next;
            }
            // Nothing more came, by timeout or by closing: finish() tells a stream cut inside a
            // frame from one that ended between frames.
            if (!reader->waitForReadyRead(timeoutMs)) {
                if (auto end = decoder.finish()) {
                    return *end;
                }
                return std::monostate{};
            }
            decoder.append(reader->readAll());
        }
    }

    QTcpServer server;
    QTcpSocket writer;
    std::unique_ptr<QTcpSocket> reader;
};

} // namespace

TEST(LengthPrefixedJSONCodec, EncodeWritesBigEndianLengthThenCompactJson)
{
    YouTubeBridgeMessage ping;
    ping.type = YouTubeBridgeMessageType::ping;
    ping.id = QStringLiteral("1");
    const auto frame = LengthPrefixedJSON::encode(ping);
    ASSERT_TRUE(frame);
    // Keys come out sorted and without spaces. The body is 24 bytes, so the header is 00 00 00 18.
    const QByteArray body = R"({"id":"1","type":"PING"})";
    EXPECT_EQ(*frame, header(static_cast<quint32>(body.size())) + body);

    FrameDecoder d(1'000'000);
    // 0x00000100 is 256; read in the wrong byte order it would be 65536, and the 256 bytes below
    // would not complete a frame.
    d.append(QByteArray::fromHex("00000100"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d.next()));
    d.append(QByteArray(256, 'x'));
    EXPECT_EQ(std::get<QByteArray>(d.next()).size(), 256);
}

TEST_F(LoopbackPair, HeaderErrorsFailAtOnceWithoutReadingTheBody)
{
    FrameDecoder zero(1'000'000);
    push(header(0));
    EXPECT_EQ(std::get<FrameError>(pull(zero)), (FrameError{FrameErrorKind::invalidLength, 0}));

    FrameDecoder big(1'000'000);
    // One byte over the limit. The error carries the announced length, and no body was sent.
    push(header(1'000'001));
    EXPECT_EQ(std::get<FrameError>(pull(big)), (FrameError{FrameErrorKind::exceedsMaximum, 1'000'001}));
    big.append("more");
    EXPECT_TRUE(std::holds_alternative<FrameError>(big.next())) << "a failed stream stays failed";
}

TEST_F(LoopbackPair, MaximumFrameSplitHeaderAndBackToBackFrames)
{
    FrameDecoder d(1'000'000);
    QByteArray body(1'000'000, ' ');
    body[0] = '{';
    body[body.size() - 1] = '}';
    const QByteArray first = header(static_cast<quint32>(body.size())) + body;
    // Header split 1 + 3, body in many pieces, then two small frames in one write.
    push(first.left(1));
    push(first.mid(1, 3));
    // Starts behind the header; a body of 1,000,000 bytes, exactly the limit, takes 16 writes, the
    // last of 17,185 bytes.
    for (qsizetype at = 4; at < first.size(); at += 65'521) {
        push(first.mid(at, 65'521));
    }
    push(header(2) + "{}" + header(7) + R"({"a":1})");

    EXPECT_EQ(std::get<QByteArray>(pull(d)), body);
    EXPECT_EQ(std::get<QByteArray>(pull(d)), QByteArray("{}"));
    EXPECT_EQ(std::get<QByteArray>(pull(d)), QByteArray(R"({"a":1})"));
}

TEST_F(LoopbackPair, PeerClosingMidFrameIsNoDataAfterAWholeFrameIsNot)
{
    FrameDecoder whole(1'000'000);
    push(header(2) + "{}");
    writer.disconnectFromHost();
    EXPECT_EQ(std::get<QByteArray>(pull(whole)), QByteArray("{}"));
    reader->waitForDisconnected(2000);
    whole.append(reader->readAll());
    EXPECT_FALSE(whole.finish());

    FrameDecoder partial(1'000'000);
    // Ten bytes are announced and four are there, so next() wants more and finish() reports the
    // cut.
    partial.append(header(10) + "{\"a\"");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(partial.next()));
    EXPECT_EQ(partial.finish(), (FrameError{FrameErrorKind::noData, 0}));
    FrameDecoder halfHeader(1'000'000);
    // Two of the four header bytes already count as a frame begun.
    halfHeader.append(QByteArray::fromHex("0000"));
    EXPECT_EQ(halfHeader.finish(), (FrameError{FrameErrorKind::noData, 0}));
}

TEST(LengthPrefixedJSONCodec, BadBodiesAreTheDecodersError)
{
    // The message parser refuses these, not the framing: no JSON, no object, and a type that is
    // not a string.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray("[1]"), QByteArray(R"({"type":7})")}) {
        const auto decoded = YouTubeBridgeMessage::fromJsonBytes(body);
        ASSERT_FALSE(decoded) << body.constData();
        EXPECT_EQ(decoded.error().code, QStringLiteral("wire_decoding_error"));
    }
}

TEST(LengthPrefixedJSONCodec, SendOfAnUnencodableValueWritesNothing)
{
    QByteArray sink;
    QBuffer device(&sink);
    device.open(QIODevice::WriteOnly);
    YouTubeBridgeMessage bad;
    bad.type = YouTubeBridgeMessageType::command;
    bad.params = YouTubeBridgeCommandParams{};
    // JSON has no infinity. The failure must come before the header is written, or the peer would
    // wait for a body that does not follow.
    bad.params->volume = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(LengthPrefixedJSON::send(bad, device));
    EXPECT_TRUE(sink.isEmpty());
}
