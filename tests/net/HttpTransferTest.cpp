/*
 * Runs HTTP transfers against a loopback server and checks how each ends, with an answer or with
 * one kind of failure. The network traffic is real, but the time limits run on a clock that the
 * test moves by hand, so a 30 s limit passes in an instant. Each request runs in a coroutine that
 * stores its outcome in an optional, and the test waits for that to fill. Time may be moved only
 * once the server holds the request or the transfer has taken in a part; otherwise a limit would
 * pass at a different stage from the one meant.
 */
#include "core/async/ManualClock.h"
#include "net/HttpTransfer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtWarnings.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using Kind = HttpFailure::Kind;

constexpr qint64 kCap = 1000;

// Runs one request in the background, so the test can act while it waits.
class Running {
public:
    // The request starts inside the constructor: a QCoro task runs at once up to its first
    // suspension, so the result may already be set when the constructor returns. The task is not
    // kept, and it writes into this object later, so the object must stay in place until the
    // result arrives.
    Running(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock, HttpOptions options,
            std::optional<std::stop_token> token = std::nullopt)
    {
        // With a token from outside, the stop source of this object is not connected to the
        // request, and stopping it has no effect.
        run(network, std::move(request), clock, options, token.value_or(stop.get_token()));
    }
    std::stop_source stop;
    std::optional<HttpResult> result;

private:
    // The request, options and token are taken by value because the coroutine outlives the call
    // that started it. The network manager and the clock are only referenced and must outlive the
    // request.
    QCoro::Task<> run(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock, HttpOptions options,
                      std::stop_token token)
    {
        result = co_await Http::get(network, std::move(request), clock, std::move(token), std::move(options));
    }
};

struct Row {
    const char* name;
    std::function<void(LoopbackHttpServer&)> serve;
    // What the test does once the server holds the request (held rows only).
    enum class Then { nothing, passIdle, passTotal, cancel, partsUnderIdle } then = Then::nothing;
    // Makes an answer with an error status end at its head, so the expected body is then empty.
    bool bodyOnlyOnSuccess = false;
    std::optional<Kind> failure = {}; // none: an answer with the status and body below
    int status = 0;
    QByteArray body = {};
    bool headOnly = false;
};

LoopbackHttpServer::Reply answer(int status, QByteArray body)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.reason = status == 200 ? "OK" : "Status";
    reply.body = std::move(body);
    return reply;
}

// The length is not announced in advance, so the cap can only be enforced by counting bytes as
// they arrive. The body is made of 'x'.
LoopbackHttpServer::Reply chunked(qint64 bytes)
{
    LoopbackHttpServer::Reply reply;
    reply.chunkedBytes = bytes;
    return reply;
}

// The whole body is announced at once and then sent in kParts parts.
constexpr int kParts = 4;
LoopbackHttpServer::Reply inParts(QByteArray body)
{
    LoopbackHttpServer::Reply reply = answer(200, std::move(body));
    reply.bodyInParts = true;
    return reply;
}

// Counts the timers armed, so a test can see the transfer take in a part
// (each part restarts its idle limit) before it moves the time on.
class ArmCountingClock final : public Clock {
public:
    TimePoint now() const override { return time_.now(); }
    // The count only grows, even when a timer is cancelled, so a test can take its value and wait
    // for it to rise. pendingTimers() tells how many are armed now.
    TimerHandle after(Duration d, std::function<void()> fn) override
    {
        ++armed;
        return time_.after(d, std::move(fn));
    }
    void advance(Duration d) { time_.advance(d); }
    std::size_t pendingTimers() const { return time_.pendingTimers(); }
    int armed = 0;

private:
    ManualClock time_;
};

// The server keeps the request without answering, so only a limit, a cancellation or an abort can
// end it.
LoopbackHttpServer::Reply held()
{
    LoopbackHttpServer::Reply reply;
    reply.hold = true;
    return reply;
}

LoopbackHttpServer::Reply redirectTo(const QString& location)
{
    LoopbackHttpServer::Reply reply;
    reply.status = 302;
    reply.reason = "Found";
    reply.headers = {{"Location", location.toLatin1()}};
    return reply;
}

// Destroys the transfer as soon as its result is known, so the transfer must not depend on
// surviving the moment it wakes its waiter. Both references have to outlive the coroutine.
QCoro::Task<> waitThenDrop(std::unique_ptr<HttpTransfer>& transfer, std::optional<HttpResult>& result)
{
    result = co_await Http::finish(*transfer, {});
    transfer.reset();
}

class HttpTransferTest : public ::testing::TestWithParam<Row> {
protected:
    HttpOptions options(bool bodyOnlyOnSuccess = false) const
    {
        HttpOptions options;
        // At most 1000 body bytes, 10 s without progress and 30 s in total, all measured on the
        // manual clock.
        options.limits = HttpLimits{kCap, 10s, 30s};
        options.bodyOnlyOnSuccess = bodyOnlyOnSuccess;
        // Redirects stay on this server's /ok paths.
        options.allowRedirect = [](const QUrl& to) { return to.path().startsWith(u"/ok"); };
        return options;
    }

    // Waits in real time while the manual clock stands still, so a time limit cannot end the
    // request during the wait.
    bool finishes(const Running& running) { return test::waitUntil([&] { return running.result.has_value(); }); }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ArmCountingClock clock;
};

TEST_P(HttpTransferTest, EndsAsTheTableSays)
{
    const Row& row = GetParam();
    row.serve(server);
    HttpOptions limits = options(row.bodyOnlyOnSuccess);
    limits.headOnly = row.headOnly;
    if (row.then == Row::Then::passTotal) {
        // With the usual 10 s, the idle limit would end the request first and the row would pass
        // without ever reaching the total limit.
        limits.limits.idleTimeout = 60s; // only the total limit can pass
    }
    Running running(network, Http::makeGetRequest(server.url("/ask")), clock, limits);
    if (row.then != Row::Then::nothing) {
        // The clock or the stop source is touched only once the server has the request, so that
        // the row tests a transfer that is waiting for its answer.
        ASSERT_TRUE(test::waitUntil([&] { return !server.requestsTo("/ask").isEmpty(); }));
        QCoreApplication::processEvents();
        switch (row.then) {
        case Row::Then::passIdle:
            clock.advance(10s);
            break;
        case Row::Then::passTotal:
            // 29 s is still under the 30 s total, so nothing may have ended yet; one more second
            // reaches it.
            clock.advance(29s);
            QCoreApplication::processEvents();
            EXPECT_FALSE(running.result) << "no limit has passed yet";
            clock.advance(1s);
            break;
        case Row::Then::cancel:
            running.stop.request_stop();
            EXPECT_FALSE(running.result) << "the cancellation is posted, not run in the canceller's stack";
            break;
        case Row::Then::partsUnderIdle:
            // 4 × 6 s: every gap under the 10 s idle limit, the whole past it
            // (and under the 30 s total).
            for (int part = 0; part < kParts; ++part) {
                clock.advance(6s);
                // Read after the time moves and before the part is sent, so that a rise can be put
                // down to this part.
                const int armed = clock.armed;
                // The body length must divide evenly by kParts, or the remainder would never be
                // sent: 16 bytes make four parts of 4.
                server.sendPart(row.body.size() / kParts);
                // Without this wait the next 6 s could pass before the idle limit restarts, making
                // a gap of 12 s and a timeout. The last part may complete the transfer instead of
                // arming a timer, hence the second condition.
                test::waitUntil([&] { return clock.armed > armed || running.result.has_value(); });
            }
            break;
        case Row::Then::nothing:
            break;
        }
    }
    ASSERT_TRUE(finishes(running));
    const HttpResult& result = *running.result;
    if (row.failure) {
        // The status is read only if the assertion fails, which is when there is an answer to
        // read.
        ASSERT_FALSE(result) << "status " << result->status;
        EXPECT_EQ(result.error().kind, *row.failure);
        return;
    }
    ASSERT_TRUE(result) << "failed as " << int(result.error().kind) << ' ' << result.error().message.toStdString();
    EXPECT_EQ(result->status, row.status);
    EXPECT_EQ(result->body, row.body);
}

// Turns the row name into a valid test name, as GoogleTest allows no spaces or punctuation. Rows
// that differ only in those would collide.
std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The cap is tried on both sides, 1000 bytes passing and 1001 failing, for announced and for
// chunked bodies. Two of the rows that end at the head send 4000 bytes, so success there also
// shows that an unread body is not held against the cap.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpTransferTest,
    ::testing::Values(
        Row{"answer", [](auto& s) { s.on("/ask", answer(200, "hello")); }, {}, false, {}, 200, "hello"},
        Row{"error status keeps its body", [](auto& s) { s.on("/ask", answer(404, "gone")); }, {}, false, {}, 404, "gone"},
        Row{"error status ends at the head when asked",
            [](auto& s) { s.on("/ask", answer(503, QByteArray(kCap * 4, 'e'))); }, {}, true, {}, 503, {}},
        Row{"any status ends at the head when only the head is asked",
            [](auto& s) { s.on("/ask", answer(200, QByteArray(kCap * 4, 'o'))); }, {}, false, {}, 200, {}, true},
        Row{"an empty answer ends at the head when only the head is asked",
            [](auto& s) { s.on("/ask", answer(500, {})); }, {}, false, {}, 500, {}, true},
        Row{"announced at the cap", [](auto& s) { s.on("/ask", answer(200, QByteArray(kCap, 'a'))); }, {}, false, {},
            200, QByteArray(kCap, 'a')},
        Row{"announced one over the cap", [](auto& s) { s.on("/ask", answer(200, QByteArray(kCap + 1, 'a'))); },
            {}, false, Kind::tooLarge},
        Row{"chunked at the cap", [](auto& s) { s.on("/ask", chunked(kCap)); }, {}, false, {}, 200,
            QByteArray(kCap, 'x')},
        Row{"chunked one over the cap", [](auto& s) { s.on("/ask", chunked(kCap + 1)); }, {}, false, Kind::tooLarge},
        Row{"chunked far over the cap", [](auto& s) { s.on("/ask", chunked(kCap * 1000)); }, {}, false,
            Kind::tooLarge},
        Row{"dropped connection", [](auto& s) { s.on("/ask", [](const auto&) {
                LoopbackHttpServer::Reply r;
                r.drop = true;
                return r;
            }); }, {}, false, Kind::transport},
        Row{"idle limit passes", [](auto& s) { s.on("/ask", held()); }, Row::Then::passIdle, false, Kind::timedOut},
        Row{"body in parts, each gap under the idle limit", [](auto& s) { s.on("/ask", inParts("aaaabbbbccccdddd")); },
            Row::Then::partsUnderIdle, false, {}, 200, "aaaabbbbccccdddd"},
        Row{"total limit passes", [](auto& s) { s.on("/ask", held()); }, Row::Then::passTotal, false,
            Kind::timedOut},
        Row{"cancelled while waiting", [](auto& s) { s.on("/ask", held()); }, Row::Then::cancel, false,
            Kind::cancelled},
        Row{"allowed redirect is followed",
            [](auto& s) {
                s.on("/ask", redirectTo(s.url("/ok/there").toString()));
                s.on("/ok/there", answer(200, "moved"));
            },
            {}, false, {}, 200, "moved"},
        Row{"relative redirect is followed",
            [](auto& s) {
                // Only a path is given, so it has to be resolved against the address just asked
                // before it can be fetched.
                s.on("/ask", redirectTo("/ok/there"));
                s.on("/ok/there", answer(200, "moved"));
            },
            {}, false, {}, 200, "moved"},
        Row{"refused redirect ends the request",
            [](auto& s) {
                s.on("/ask", redirectTo(s.url("/elsewhere").toString()));
                // Served on purpose: a transfer that followed the redirect would return this
                // answer and fail the row.
                s.on("/elsewhere", answer(200, "should not be read"));
            },
            {}, false, Kind::redirectRefused}),
    rowName);

TEST_F(HttpTransferTest, RefusedConnectionIsATransportFailure)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener then leaves a port where
    // nothing accepts connections.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    Running running(network, Http::makeGetRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))), clock,
                    options());
    ASSERT_TRUE(finishes(running));
    ASSERT_FALSE(*running.result);
    EXPECT_EQ(running.result->error().kind, Kind::transport);
    EXPECT_EQ(running.result->error().networkError, QNetworkReply::ConnectionRefusedError);
}

TEST_F(HttpTransferTest, CancelledBeforeItStartsSendsNothing)
{
    server.on("/ask", answer(200, "hello"));
    std::stop_source stop;
    stop.request_stop();
    Running running(network, Http::makeGetRequest(server.url("/ask")), clock, options(), stop.get_token());
    const std::optional<HttpResult>& result = running.result;
    // Checked before the event loop runs: the outcome must already be there when the constructor
    // returns.
    ASSERT_TRUE(result) << "ends at once";
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().kind, Kind::cancelled);
    // Gives a request sent by mistake the chance to reach the server before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpTransferTest, CancelAfterTheReplyChangesNothing)
{
    server.on("/ask", answer(200, "hello"));
    Running running(network, Http::makeGetRequest(server.url("/ask")), clock, options());
    ASSERT_TRUE(finishes(running));
    running.stop.request_stop();
    // 60 s is past both limits, so a timer left armed after the end would fire here and could
    // replace the stored answer.
    clock.advance(60s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(*running.result);
    EXPECT_EQ(running.result->value().body, "hello");
}

// The owner's last call: the transfer ends now, without waiting for the
// event loop, and the waiter still hears of it.
TEST_F(HttpTransferTest, AbortNowEndsTheTransferAtOnce)
{
    server.on("/ask", held());
    auto transfer = std::make_unique<HttpTransfer>(network, Http::makeGetRequest(server.url("/ask")), clock,
                                                   options());
    std::optional<HttpResult> result;
    waitThenDrop(transfer, result); // the waiter may destroy the transfer
    ASSERT_TRUE(test::waitUntil([&] { return !server.requestsTo("/ask").isEmpty(); }));
    transfer->abortNow();
    // This reads the transfer after the abort, so the waiter, which destroys it, must be resumed
    // later from the event loop and not from within abortNow().
    EXPECT_TRUE(transfer->isDone());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "its limits are gone with it";
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().kind, Kind::cancelled);
    // The waiter stores the result and drops the transfer in the same step, so the pointer is
    // already empty once the result can be seen.
    EXPECT_FALSE(transfer);
}

// A transfer that ends at the head of an error answer must not end Qt's
// reply while Qt still has that error of its own to report: Qt then warns
// that the reply was failed twice.
TEST_F(HttpTransferTest, EndingAtTheHeadOfAnErrorAnswerEndsTheReplyOnce)
{
    const struct {
        int status;
        qint64 bodyBytes;
        bool headOnly;
    } rows[] = {{401, 10, false}, {500, 10, false}, {503, kCap * 4, false}, {500, 0, true}, {401, 10, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Set up before the request starts, so that warnings from its whole life are caught.
        test::QtWarnings warnings;
        LoopbackHttpServer local;
        local.on("/ask", answer(row.status, QByteArray(row.bodyBytes, 'e')));
        // Exactly one of the two ways to end at the head is on in each row: headOnly, or
        // bodyOnlyOnSuccess when headOnly is off.
        HttpOptions limits = options(!row.headOnly);
        limits.headOnly = row.headOnly;
        Running running(network, Http::makeGetRequest(local.url("/ask")), clock, limits);
        ASSERT_TRUE(finishes(running));
        ASSERT_TRUE(*running.result);
        EXPECT_EQ(running.result->value().status, row.status);
        EXPECT_TRUE(running.result->value().body.isEmpty());
        const QString twice = QStringLiteral("must only be called once");
        // The warning could still come after the result, so one check is not enough. When it stays
        // away, each row waits out the full period.
        EXPECT_FALSE(test::waitUntil([&] { return !warnings.containing(twice).isEmpty(); }, 300));
    }
}

TEST_F(HttpTransferTest, HeadersAreReadWithLowerCaseNames)
{
    auto reply = answer(200, "{}");
    reply.headers = {{"Retry-After", "30"}, {"X-Thing", "a b"}};
    server.on("/ask", reply);
    Running running(network, Http::makeGetRequest(server.url("/ask")), clock, options());
    ASSERT_TRUE(finishes(running));
    ASSERT_TRUE(*running.result);
    EXPECT_EQ(running.result->value().header("retry-after"), QStringLiteral("30"));
    EXPECT_EQ(running.result->value().header("x-thing"), QStringLiteral("a b"));
    // The lookup does not fold case: names are stored in lower case, so callers must ask in lower
    // case or find nothing.
    EXPECT_FALSE(running.result->value().header("Retry-After"));
}

} // namespace
} // namespace larkspin

namespace larkspin {
namespace {

// The result is written through a reference once the answer is in, so the optional must outlive
// the request. The content type is an argument of its own, and the empty token means that nothing
// can cancel the request.
QCoro::Task<> postInto(std::optional<HttpResult>& out, QNetworkAccessManager& network, QUrl url, Clock& clock,
                       HttpOptions options)
{
    out = co_await Http::post(network, Http::makeGetRequest(url), "application/x-www-form-urlencoded",
                              "a=1&b=%2B", clock, {}, std::move(options));
}

TEST_F(HttpTransferTest, PostSendsItsBodyAndContentTypeUnderTheSameCap)
{
    server.on("/token", answer(200, "{\"ok\":true}"));
    server.on("/big", chunked(kCap + 1));
    std::optional<HttpResult> small;
    std::optional<HttpResult> big;
    // Both requests are under way at once on the same network manager, each with its own result.
    postInto(small, network, server.url("/token"), clock, options());
    postInto(big, network, server.url("/big"), clock, options());
    ASSERT_TRUE(test::waitUntil([&] { return small.has_value() && big.has_value(); }));

    ASSERT_TRUE(*small);
    EXPECT_EQ(small->value().body, "{\"ok\":true}");
    const QList<LoopbackHttpServer::Request> sent = server.requestsTo(QStringLiteral("/token"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    // The body arrives byte for byte: "%2B" is neither decoded nor escaped again.
    EXPECT_EQ(sent[0].body, "a=1&b=%2B");
    EXPECT_EQ(sent[0].headers.value("content-type"), "application/x-www-form-urlencoded");

    ASSERT_FALSE(*big);
    // The chunked answer is 1001 bytes, one over the cap, and fails just as it does for a GET.
    EXPECT_EQ(big->error().kind, Kind::tooLarge);
}

} // namespace
} // namespace larkspin
