// The host's link to the app, against a loopback listener standing in for the
// app, with its waits on a manual clock.
#include "chrome-host/AppBridge.h"

#include "bridge/wire/LengthPrefixedJSON.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// The JSON text goes out with its length in front, four bytes that the table test below skips with
// mid(4). Calling value() makes a framing failure stop the test here instead of sending nothing.
QByteArray frame(const QJsonObject& object)
{
    return LengthPrefixedJSON::frame(QJsonDocument(object).toJson(QJsonDocument::Compact)).value();
}

// Two kinds of time meet in these tests. Sockets run on real time, so traffic is awaited with
// waitUntil(); the bridge's limits and delays run on `clock`, which moves only when a test
// advances it.
class AppBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.listen(QHostAddress::LocalHost));
        AppBridge::Settings settings;
        // The port is known only after listen(), which was given none and so lets the system pick
        // a free one.
        settings.port = app.serverPort();
        settings.token = QStringLiteral("bridge-token");
        bridge = std::make_unique<AppBridge>(settings, clock);
        // Set before a test dials, so that nothing is missed, not even the CONNECTED message the
        // bridge makes itself.
        bridge->onMessage = [this](const QJsonObject& message) { received << message; };
    }

    // The bridge's next dial, accepted; none when it never comes.
    QTcpSocket* accept()
    {
        if (!test::waitUntil([this] { return app.hasPendingConnections(); })) {
            return nullptr;
        }
        QTcpSocket* link = app.nextPendingConnection();
        // The listener can see the connection before the bridge's own socket has reported it.
        // Waiting for both ends means a test can write, or close the link, knowing the bridge
        // counts it as up.
        test::waitUntil([this] { return bridge->isConnected(); });
        return link;
    }
    // Waits until the bridge holds `n` bytes of an incomplete frame.
    bool holds(qsizetype n)
    {
        // Written bytes are still on their way when write() returns. Advancing the clock before
        // the bridge has them would measure the limit from the wrong moment, so the test waits
        // here before each step in time.
        return test::waitUntil([&] { return bridge->partialFrameBytes() == n; });
    }

    // Declared before the bridge that runs on it: members are destroyed in reverse order, so the
    // clock outlives the bridge.
    ManualClock clock;
    QTcpServer app;
    std::unique_ptr<AppBridge> bridge;
    QList<QJsonObject> received;
};

TEST_F(AppBridgeTest, AnIncompleteFrameEndsTheLinkAfterItsLimitEvenWhileBytesDrip)
{
    bridge->connectIfNeeded();
    QTcpSocket* link = accept();
    ASSERT_NE(link, nullptr);
    // The token is the right one, so nothing but the missing bytes can end this link.
    const QByteArray whole = frame(QJsonObject{{QStringLiteral("type"), QStringLiteral("STATE")},
                                               {QStringLiteral("token"), QStringLiteral("bridge-token")}});
    // Four bytes of length and two of JSON: the bridge knows how much to expect but cannot
    // complete the frame.
    link->write(whole.left(6));
    ASSERT_TRUE(holds(6));
    clock.advance(9s);
    link->write(whole.mid(6, 2)); // a drip does not restart the limit
    ASSERT_TRUE(holds(8));
    // The first bytes came at 0 s and the drip at 9 s, so this makes 9.999 s and the link still
    // stands. The next millisecond completes 10 s and ends it within advance() itself, with no
    // wait. Had the drip restarted the limit, the link would have lasted until 19 s.
    clock.advance(999ms);
    EXPECT_TRUE(bridge->isConnected());
    clock.advance(1ms);
    EXPECT_FALSE(bridge->isConnected());
}

TEST_F(AppBridgeTest, ALinkTheAppNeverSpeaksOnRedialsAfterADoubledDelay)
{
    bridge->connectIfNeeded();
    QTcpSocket* first = accept();
    ASSERT_NE(first, nullptr);
    // The app closes without having sent a frame. A connection alone does not count as a success,
    // so the delay stands at its doubled 4000 ms.
    first->close();
    ASSERT_TRUE(test::waitUntil([this] { return !bridge->isConnected(); }));
    EXPECT_EQ(bridge->reconnectDelayMs(), 4000);

    clock.advance(3999ms);
    // That no dial comes can only be shown by letting real time pass: 250 ms is ample for a
    // loopback connection to reach the listener.
    EXPECT_FALSE(test::waitUntil([this] { return app.hasPendingConnections(); }, 250)) << "dialled before its delay";
    // 3999 ms and this one make the full 4000 ms, and the dial is due.
    clock.advance(1ms);
    EXPECT_NE(accept(), nullptr);
}

TEST_F(AppBridgeTest, AnUnsafeOpenIsRefusedWithAnAcknowledgementStampedByTheClock)
{
    // A fixed time makes the stamp exact: these milliseconds must come back unchanged as
    // timestampMs.
    clock.setNow(Clock::TimePoint(1'700'000'000'000ms));
    bridge->connectIfNeeded();
    QTcpSocket* link = accept();
    ASSERT_NE(link, nullptr);
    link->write(frame(QJsonObject{{QStringLiteral("type"), QStringLiteral("COMMAND")},
                                  {QStringLiteral("token"), QStringLiteral("bridge-token")},
                                  {QStringLiteral("id"), QStringLiteral("c1")},
                                  {QStringLiteral("command"), QStringLiteral("openURL")},
                                  {QStringLiteral("params"),
                                   QJsonObject{{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}}}}));
    // Kept outside the polling lambda, because one read may end in the middle of a frame and the
    // decoder has to hold that part until the next poll.
    FrameDecoder decoder(AppBridge::kMaximumFrameBytes);
    QJsonObject ack;
    ASSERT_TRUE(test::waitUntil([&] {
        decoder.append(link->readAll());
        // Takes out the whole frames received so far and stops at the first result that is not
        // one. Frames of other types, such as the bridge's greeting, are passed over.
        for (auto next = decoder.next(); std::holds_alternative<QByteArray>(next); next = decoder.next()) {
            const QJsonObject object = QJsonDocument::fromJson(std::get<QByteArray>(next)).object();
            if (object.value(QStringLiteral("type")) == QStringLiteral("COMMAND_ACK")) {
                ack = object;
            }
        }
        return !ack.isEmpty();
    }));
    EXPECT_EQ(ack.value(QStringLiteral("timestampMs")).toInteger(), 1'700'000'000'000);
    // The error sits in the nested "ack" object, while the time stamp and the type are at the top
    // level.
    EXPECT_EQ(ack.value(QStringLiteral("ack")).toObject().value(QStringLiteral("error")).toString(),
              QStringLiteral("unsafe-url"));
    // The refused command never reaches the extension.
    for (const QJsonObject& message : received) {
        EXPECT_NE(message.value(QStringLiteral("type")), QStringLiteral("COMMAND"));
    }
}

// What the app sends is read strictly by kind: a value of another kind is
// no value, so a frame passes on, is dropped, or ends the link as the table
// says, and never by a lenient reading of a number or a null.
TEST_F(AppBridgeTest, PassesOnOnlyWhatTheTokenAndTheOpenRuleAdmit)
{
    const QString token = QStringLiteral("bridge-token");
    const QString safe = QStringLiteral("https://www.youtube.com/watch?v=a");
    const QJsonObject open{{QStringLiteral("type"), QStringLiteral("COMMAND")},
                           {QStringLiteral("command"), QStringLiteral("openURL")},
                           {QStringLiteral("token"), token}};
    // The object is taken by value, so `open` stays as it is and rows can be built from the same
    // base. insert() replaces a key that is already there, which is how a row swaps the type or
    // the command.
    const auto with = [](QJsonObject object, const QString& key, const QJsonValue& value) {
        object.insert(key, value);
        return object;
    };
    const auto withUrl = [&](const QJsonValue& url) {
        return with(open, QStringLiteral("params"), QJsonObject{{QStringLiteral("url"), url}});
    };
    // `passed` says whether the frame reaches onMessage. Two passing rows carry a url of 7, which
    // is refused in a real open; they get through because the open rule looks at the url only when
    // type and command are the texts COMMAND and openURL.
    const struct {
        const char* name;
        QByteArray frame;
        bool passed;
    } rows[] = {
        {"not JSON", LengthPrefixedJSON::frame("{\"token\":").value(), false},
        {"an array", LengthPrefixedJSON::frame("[1]").value(), false},
        {"a safe open", frame(withUrl(safe)), true},
        {"a type that is no text is no command", frame(with(withUrl(7), QStringLiteral("type"), 7)), true},
        {"a command that is no text is no open", frame(with(withUrl(7), QStringLiteral("command"), true)), true},
        {"params that are no object", frame(with(open, QStringLiteral("params"), safe)), false},
        {"a url that is null", frame(withUrl(QJsonValue::Null)), false},
        {"a url that is a number", frame(withUrl(7)), false},
        {"a url in an array", frame(withUrl(QJsonArray{safe})), false},
    };
    bridge->connectIfNeeded();
    QTcpSocket* link = accept();
    ASSERT_NE(link, nullptr);
    QStringList expected;
    for (int i = 0; const auto& row : rows) {
        // Each frame carries its row, so what passed can be told apart.
        QByteArray bytes = row.frame;
        // Skips the length to get at the JSON, adds the row number and frames it anew. The first
        // two rows hold no object to tag, so they are sent as they stand.
        if (const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(4)); document.isObject()) {
            bytes = frame(with(document.object(), QStringLiteral("row"), i));
        }
        link->write(bytes);
        if (row.passed) {
            expected << QString::number(i);
        }
        ++i;
    }
    // An end marker. Frames on one link are handled in order, so once this one arrives the rows
    // before it have been decided, and a dropped row needs no timed wait.
    link->write(frame(QJsonObject{{QStringLiteral("type"), QStringLiteral("STATE_UPDATE")},
                                  {QStringLiteral("token"), token},
                                  {QStringLiteral("row"), QStringLiteral("end")}}));
    ASSERT_TRUE(test::waitUntil([this] {
        return !received.isEmpty() && received.constLast().value(QStringLiteral("row")) == QStringLiteral("end");
    }));
    QStringList passed; // the bridge's own CONNECTED carries no row
    // The marker is left out because its "row" is a text: toInt() would turn it into 0 and it
    // would pass for the first row.
    for (const QJsonObject& message : received.mid(0, received.size() - 1)) {
        if (message.contains(QStringLiteral("row"))) {
            passed << QString::number(message.value(QStringLiteral("row")).toInt());
        }
    }
    QStringList names;
    for (const auto& row : rows) {
        names << QString::fromLatin1(row.name);
    }
    // Rows 2, 3 and 4 are the ones expected, in that order.
    EXPECT_EQ(passed, expected) << "rows: " << names.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(bridge->isConnected());

    // A token of another kind is no token: the link ends.
    const QJsonValue badTokens[] = {QJsonValue(7), QJsonValue(QJsonValue::Null), QJsonArray{token}};
    // A fresh bridge for each token: one whose link has ended waits out its delay on the manual
    // clock, which nobody advances here, so it would not dial again.
    for (const QJsonValue& bad : badTokens) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{bad}).toJson().toStdString());
        AppBridge::Settings settings;
        settings.port = app.serverPort();
        settings.token = token;
        bridge = std::make_unique<AppBridge>(settings, clock);
        bridge->connectIfNeeded();
        QTcpSocket* next = accept();
        ASSERT_NE(next, nullptr);
        next->write(frame(QJsonObject{{QStringLiteral("type"), QStringLiteral("STATE_UPDATE")},
                                      {QStringLiteral("token"), bad}}));
        EXPECT_TRUE(test::waitUntil([this] { return !bridge->isConnected(); }));
    }
}

TEST_F(AppBridgeTest, FinishingGivesUpOnAnAppThatTakesNothingAfterItsLimitAndCountsTheLoss)
{
    bridge->connectIfNeeded();
    QTcpSocket* link = accept();
    ASSERT_NE(link, nullptr);
    // The app never reads: more than the kernel's buffers hold stays with the socket.
    link->setReadBufferSize(1024);
    const QJsonObject big{{QStringLiteral("type"), QStringLiteral("STATE_UPDATE")},
                          {QStringLiteral("pad"), QString(900'000, QLatin1Char('x'))}};
    // 40 messages of 900,000 characters come to about 36 MB, far beyond what the socket buffers of
    // a loopback link take in, so the bridge is left with bytes it cannot hand over.
    for (int i = 0; i < 40; ++i) {
        bridge->send(big);
    }
    bool done = false;
    bridge->finish([&done] { done = true; });
    // Runs the queued sends and finish(); then the app holds the first bytes.
    QCoreApplication::processEvents();
    // Some bytes did arrive, so what follows is a stalled app and not a link that never worked.
    ASSERT_TRUE(test::waitUntil([link] { return link->bytesAvailable() > 0; }));
    testing::internal::CaptureStderr();
    // 4999 ms is still within the limit; one more makes 5 s, and the callback runs inside
    // advance().
    clock.advance(4999ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    EXPECT_TRUE(done);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Gave up relaying"), std::string::npos) << err;
}

TEST_F(AppBridgeTest, FinishingWithNoAppEndsAtOnceAndCountsWhatWasHeld)
{
    // Read while the listener is still open, since a closed one has no port to report.
    const quint16 port = app.serverPort();
    app.close(); // nothing listens any more: the dial is refused
    AppBridge::Settings settings;
    settings.port = port;
    settings.token = QStringLiteral("bridge-token");
    AppBridge lonely(settings, clock);
    // No connectIfNeeded() here: the dial that gets refused is started by the bridge's own
    // handling of send() or finish(), and the three messages are held meanwhile.
    for (int i = 0; i < 3; ++i) {
        lonely.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("STATE_UPDATE")}});
    }
    bool done = false;
    testing::internal::CaptureStderr();
    lonely.finish([&done] { done = true; });
    const bool ended = test::waitUntil([&done] { return done; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended) << "no clock advance: a refused dial ends the wait";
    // The number must match the three sends exactly, with nothing the bridge itself would add
    // counted in.
    EXPECT_NE(err.find("Gave up relaying 3 message(s)"), std::string::npos) << err;
}

} // namespace
