/*
 * Drives a one-shot HTTP server on the local host with raw sockets and checks both the bytes a
 * client receives and the outcome handed to the waiting task. A test starts the server with an
 * expected state, usually begins a wait, sends requests, then settles the task while the event
 * loop runs, since client and server share one thread. Time-outs run on a manual clock and pass
 * only when a test advances it. The timers in the helpers use real time and merely bound or pace
 * the loop.
 */
#include "signin/LoopbackHTTPServer.h"

#include "core/async/ManualClock.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace std::chrono_literals;

namespace larkspin {

// Readable failure messages for outcomes.
void PrintTo(const Result<LoopbackHTTPServer::CallbackResult>& outcome, std::ostream* out)
{
    // GoogleTest finds PrintTo through the namespace of the type it prints, so the function has to
    // stay outside the unnamed namespace below. The error case comes first because the other
    // branches read the value.
    if (!outcome) {
        *out << "error " << outcome.error().code.toStdString();
    } else if (outcome->kind == LoopbackHTTPServer::CallbackResult::Kind::code) {
        *out << "code " << outcome->code.toStdString() << " state " << outcome->state.toStdString();
    } else {
        *out << "error " << outcome->error.toStdString() << " description "
             << outcome->errorDescription.value_or(QStringLiteral("-")).toStdString() << " state "
             << outcome->state.toStdString();
    }
}

namespace {

using CallbackResult = LoopbackHTTPServer::CallbackResult;
using Outcome = Result<CallbackResult>;

const QString expectedState = QStringLiteral("st-7f3a");
// Compared byte for byte with the server's answer. The body is 6 + 6 + 4 + 9 + 5 + 7 + 7 = 44
// bytes, as its header says, so a change to the body must change the length too.
const QByteArray notFoundResponse = "HTTP/1.1 404 Not Found\r\n"
                                    "Content-Type: text/html\r\n"
                                    "Content-Length: 44\r\n"
                                    "Connection: Close\r\n"
                                    "\r\n"
                                    "<html><body><h3>Not Found</h3></body></html>";

// What a raw client saw: whether it got in, and every byte until the server
// closed the connection.
struct Exchange {
    // Stays false when the port refuses the client. True with an empty response means that the
    // server took the connection and closed it without an answer.
    bool connected = false;
    QByteArray response;
};

// Sends `request` as-is to the server's port and reads until the server
// closes. The wall-clock guard only keeps a broken server from hanging the run.
Exchange exchange(quint16 port, const QByteArray& request)
{
    Exchange result;
    QTcpSocket socket;
    QEventLoop loop;
    // The handlers are attached before connectToHost, so no signal can be missed. The request goes
    // out only once the connection stands.
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        result.connected = true;
        socket.write(request);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { result.response += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // A refused connection reports an error and never a disconnect, so without this line a closed
    // port would hold the loop until the guard fires.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // The loop is the timer's context, so the pending shot is dropped when the exchange returns
    // early and the loop is destroyed.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    loop.exec();
    // Picks up bytes that were still buffered when the loop was told to quit.
    result.response += socket.readAll();
    return result;
}

// The target goes in unescaped, so a test can send percent escapes, whole URLs or invalid bytes
// exactly as written.
QByteArray get(const QByteArray& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

// Takes the page from the server itself, so a match proves the headers and the choice of page. The
// page's own text is checked in PagesDeclareTheirLengthInBytes.
QByteArray pageResponse(bool success)
{
    const QByteArray page = LoopbackHTTPServer::callbackPage(success);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nConnection: Close\r\n\r\n" + page;
}

// Runs the event loop until the task has finished (or a generous wall-clock
// guard passes, which only a broken server reaches).
Outcome settle(QCoro::Task<Outcome>& task)
{
    if (!task.isReady()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (task.isReady()) {
                loop.quit();
            }
        });
        // Looks at the task every millisecond and leaves the loop free in between for the socket
        // events and resumes that the task depends on.
        poll.start(1);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Turns a task that never finished into an ordinary error that no test expects. Calling
    // waitFor on it instead could hang the run.
    if (!task.isReady()) {
        return tl::unexpected(Error{QStringLiteral("test_still_waiting"), QString()});
    }
    return QCoro::waitFor(task);
}

// Lets queued events (accepts, reads, deferred resumes) run.
void spin()
{
    // Used before checking that something has not happened: a resume already queued gets its
    // chance to run and be noticed.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

class LoopbackHTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<LoopbackHTTPServer>(clock);
        const Result<quint16> started = server->start(expectedState);
        ASSERT_TRUE(started.has_value());
        port = *started;
        ASSERT_NE(port, 0);
        ASSERT_EQ(port, server->port());
    }

    // Declared before the server, and so destroyed after it, because the server is built on this
    // clock.
    ManualClock clock;
    std::unique_ptr<LoopbackHTTPServer> server;
    quint16 port = 0;
};

TEST_F(LoopbackHTTPServerTest, CallbackIsAnsweredWithItsPageAndHandedToTheWaiter)
{
    struct Case {
        const char* name;
        QByteArray target;
        bool successPage;
        Outcome expected;
        // When false, the request arrives before anyone waits, and the server has to keep the
        // outcome for a later waitForCallback.
        bool waitFirst = true;
    };
    const QString s = expectedState;
    // The expected values show how a query is read. Names and values are percent-decoded, so 4%2F
    // becomes 4/ and Nope%21 becomes Nope!, and the path is decoded before it is compared. The
    // order of parameters does not matter, a code outranks an error, and an empty code or error
    // counts as absent.
    const Case cases[] = {
        {"code", "/oauth2callback?code=4%2F0AbC-x_y&state=st-7f3a&scope=a%20b", true,
         CallbackResult::makeCode("4/0AbC-x_y", s)},
        {"denied", "/oauth2callback?error=access_denied&state=st-7f3a", false,
         CallbackResult::makeError("access_denied", std::nullopt, s)},
        {"denied with description", "/oauth2callback?state=st-7f3a&error=access_denied&error_description=Nope%21", false,
         CallbackResult::makeError("access_denied", QStringLiteral("Nope!"), s)},
        {"code beats error", "/oauth2callback?error=server_error&code=c1&state=st-7f3a", true,
         CallbackResult::makeCode("c1", s)},
        {"first code wins", "/oauth2callback?code=first&code=second&state=st-7f3a", true,
         CallbackResult::makeCode("first", s)},
        {"percent-encoded path", "/oauth2%63allback?code=c2&state=st-7f3a", true, CallbackResult::makeCode("c2", s)},
        {"neither code nor error", "/oauth2callback?code=&error=&state=st-7f3a", false,
         tl::unexpected(LoopbackHTTPServer::makeError(LoopbackHTTPServer::ServerError::noResult))},
        {"arrives before the wait", "/oauth2callback?code=early&state=st-7f3a", true,
         CallbackResult::makeCode("early", s), false},
        {"no result before the wait", "/oauth2callback?state=st-7f3a", false,
         tl::unexpected(LoopbackHTTPServer::makeError(LoopbackHTTPServer::ServerError::noResult)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own server, because an accepted callback ends the listening for
        // good.
        LoopbackHTTPServer fresh(clock);
        const quint16 freshPort = fresh.start(expectedState).value();
        std::optional<QCoro::Task<Outcome>> task;
        if (c.waitFirst) {
            task.emplace(fresh.waitForCallback(300s));
            EXPECT_FALSE(task->isReady());
        }

        const Exchange answer = exchange(freshPort, get(c.target));
        EXPECT_EQ(answer.response, pageResponse(c.successPage));
        // Listening has stopped by the time the client has its page, even in the cases where
        // nobody has begun to wait.
        EXPECT_FALSE(fresh.isListening());

        if (!task) {
            task.emplace(fresh.waitForCallback(300s));
        }
        EXPECT_EQ(settle(*task), c.expected);
        // One-shot: the port no longer takes connections.
        EXPECT_FALSE(exchange(freshPort, get(c.target)).connected);
    }
}

TEST_F(LoopbackHTTPServerTest, PagesDeclareTheirLengthInBytes)
{
    for (const bool success : {true, false}) {
        const QByteArray page = LoopbackHTTPServer::callbackPage(success);
        const QString text = QString::fromUtf8(page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!doctype html>\n<html lang=\"en-AU\">")));
        EXPECT_TRUE(text.contains(success ? QStringLiteral("<title>Larkspin: Authorisation complete</title>")
                                          : QStringLiteral("<title>Larkspin: Authorisation didn\u2019t complete</title>")));
        EXPECT_TRUE(text.contains(success ? QStringLiteral("<span class=\"icon icon-success\" aria-hidden=\"true\">")
                                          : QStringLiteral("<span class=\"icon icon-error\" aria-hidden=\"true\">")));
    }
    // The apostrophe is three bytes but one character: the header must count bytes.
    const QByteArray failure = LoopbackHTTPServer::callbackPage(false);
    // Each such apostrophe takes two bytes more than its one character, and the difference of 2 *
    // 2 stands for two of them in the failure page.
    EXPECT_EQ(failure.size(), QString::fromUtf8(failure).size() + 2 * 2);
}

TEST_F(LoopbackHTTPServerTest, StrayRequestsAreIgnoredAndTheRealCallbackStillWins)
{
    struct Case {
        const char* name;
        QByteArray request;
        bool answered; // false: closed without an answer
    };
    // Most of these miss an acceptable callback by a single point. Method, path and state must
    // match exactly: a trailing slash, another letter case or a mere prefix of the state is turned
    // away. Requests that can be read get the 404 page, while the one with invalid bytes is closed
    // unanswered.
    const Case strays[] = {
        {"site icon", get("/favicon.ico"), true},
        {"post with code", "POST /oauth2callback?code=x&state=st-7f3a HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true},
        {"trailing slash", get("/oauth2callback/?code=x&state=st-7f3a"), true},
        {"other case", get("/OAuth2Callback?code=x&state=st-7f3a"), true},
        {"wrong state", get("/oauth2callback?code=forged&state=st-7f3b"), true},
        {"state prefix", get("/oauth2callback?code=forged&state=st-7f"), true},
        {"no state", get("/oauth2callback?code=forged"), true},
        {"state without value", get("/oauth2callback?code=forged&state"), true},
        {"no-result callback with wrong state", get("/oauth2callback?state=other"), true},
        {"absolute target", get("http://127.0.0.1/oauth2callback?code=x&state=st-7f3a"), true},
        {"no target", "GET\r\n\r\n", true},
        {"not utf-8", get("/oauth2callback?code=\xff\xfe&state=st-7f3a"), false},
    };
    // One wait spans all the strays and the real callback after them, so a stray that ended it
    // would be caught in its own round.
    auto task = server->waitForCallback(300s);
    for (const Case& c : strays) {
        SCOPED_TRACE(c.name);
        const Exchange answer = exchange(port, c.request);
        EXPECT_TRUE(answer.connected);
        EXPECT_EQ(answer.response, c.answered ? notFoundResponse : QByteArray());
        EXPECT_TRUE(server->isListening());
        // Gives a wrongly queued resume time to run, since the task could otherwise look
        // unfinished merely because no event had been handled yet.
        spin();
        EXPECT_FALSE(task.isReady());
    }

    EXPECT_EQ(exchange(port, get("/oauth2callback?code=real&state=st-7f3a")).response, pageResponse(true));
    EXPECT_EQ(settle(task), Outcome(CallbackResult::makeCode("real", expectedState)));
}

TEST_F(LoopbackHTTPServerTest, RequestSizeIsBounded)
{
    auto task = server->waitForCallback(300s);

    // A request line that does not end within the limit is no request.
    const QByteArray hugeTarget = "/oauth2callback?state=st-7f3a&code=" + QByteArray(LoopbackHTTPServer::maxRequestBytes, 'a');
    // The filler alone is maxRequestBytes long, so with the method and the rest of the target the
    // request line must pass the limit.
    const Exchange huge = exchange(port, get(hugeTarget));
    EXPECT_TRUE(huge.connected);
    EXPECT_EQ(huge.response, QByteArray());
    // An oversized request is dropped like a stray one: the server keeps listening and the wait
    // goes on, which the second half of the test relies on.
    EXPECT_TRUE(server->isListening());
    spin();
    EXPECT_FALSE(task.isReady());

    // Headers beyond the limit are never read, but a complete request line
    // before them still counts.
    QByteArray bloated = "GET /oauth2callback?code=c9&state=st-7f3a HTTP/1.1\r\n";
    // Adds header lines until the request is at least three times the limit, so its end lies well
    // beyond what the server will read.
    for (int i = 0; bloated.size() < 3 * LoopbackHTTPServer::maxRequestBytes; ++i) {
        bloated += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(100, 'f') + "\r\n";
    }
    bloated += "\r\n";
    // Only the outcome is checked here, not the reply: closing a connection with bytes still
    // unread can reset it before the client has the answer.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The write is only buffered here. The bytes travel, and the server handles them, once settle
    // runs the event loop.
    socket.write(bloated);
    EXPECT_EQ(settle(task), Outcome(CallbackResult::makeCode("c9", expectedState)));
}

TEST_F(LoopbackHTTPServerTest, WaitEndsEarlyAndTheErrorStays)
{
    using SE = LoopbackHTTPServer::ServerError;
    const Error custom{QStringLiteral("gave_up"), QStringLiteral("Gave up.")};
    struct Case {
        const char* name;
        std::function<void(LoopbackHTTPServer&, std::stop_source&)> end;
        Error expected;
    };
    // The time-out case adds one second to the 299 already advanced in the loop, which makes
    // exactly the 300 asked for. The other two end the wait before its time is up, through the
    // stop token and with an error chosen by the caller.
    const Case cases[] = {
        {"time-out", [&](LoopbackHTTPServer&, std::stop_source&) { clock.advance(1s); }, LoopbackHTTPServer::makeError(SE::timedOut)},
        {"stop token", [](LoopbackHTTPServer&, std::stop_source& stop) { stop.request_stop(); },
         LoopbackHTTPServer::makeError(SE::cancelled)},
        {"endWith", [&](LoopbackHTTPServer& s, std::stop_source&) { s.endWith(custom); }, custom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHTTPServer fresh(clock);
        const quint16 freshPort = fresh.start(expectedState).value();
        std::stop_source stop;
        auto task = fresh.waitForCallback(300s, stop.get_token());

        // Just short of the time-out nothing has happened yet.
        clock.advance(299s);
        spin();
        EXPECT_FALSE(task.isReady());
        EXPECT_TRUE(fresh.isListening());

        c.end(fresh, stop);
        EXPECT_EQ(settle(task), Outcome(tl::unexpected(c.expected)));
        EXPECT_FALSE(fresh.isListening());
        // A callback that comes after the end finds the port closed, so it cannot replace the
        // error.
        EXPECT_FALSE(exchange(freshPort, get("/oauth2callback?code=late&state=st-7f3a")).connected);
        // A new wait does not start afresh: it gives the same error at once, with no further
        // advance of the clock.
        EXPECT_EQ(QCoro::waitFor(fresh.waitForCallback(300s)), Outcome(tl::unexpected(c.expected)));
    }
}

TEST_F(LoopbackHTTPServerTest, ReleasingTheServerEndsTheWait)
{
    auto task = server->waitForCallback(300s);
    // Destroys the server while the task is suspended in its wait. The task must still finish,
    // with the no-result error.
    server.reset();
    EXPECT_EQ(settle(task), Outcome(tl::unexpected(LoopbackHTTPServer::makeError(LoopbackHTTPServer::ServerError::noResult))));
    // The time-out of the finished wait must not reach the released server.
    clock.advance(600s);
}

TEST(LoopbackHTTPServerStart, RefusesWithoutStateAndOnASecondStart)
{
    ManualClock clock;
    LoopbackHTTPServer unchecked(clock);
    EXPECT_EQ(unchecked.start(QString()).error().code, QStringLiteral("start_failed"));
    EXPECT_FALSE(unchecked.isListening());

    LoopbackHTTPServer twice(clock);
    ASSERT_TRUE(twice.start(expectedState).has_value());
    // The refused second start leaves the first one standing, as the next check shows.
    EXPECT_EQ(twice.start(expectedState).error().code, QStringLiteral("start_failed"));
    EXPECT_TRUE(twice.isListening());

    LoopbackHTTPServer never(clock);
    // Waiting on a server that was never started ends by itself. The manual clock is not advanced
    // here, so the answer cannot come from the time-out.
    EXPECT_EQ(QCoro::waitFor(never.waitForCallback(300s)).error().code, QStringLiteral("no_result"));
}

} // namespace
} // namespace larkspin
