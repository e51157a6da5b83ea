/*
 * Runs the milestone reporter against a real settings store and a loopback HTTP server, to check
 * what is recorded, sent and logged. Milestones reach the reporter in two ways: it watches the
 * store for finished setup, and the tests pass player states to observe. Answers arrive through
 * the Qt event loop, so tests wait for a log line or a request before checking, while the
 * reporter's timeout follows the manual clock. Recorded milestones live in the store, which is why
 * tests that repeat a milestone first remove the file or reset the list.
 */
#include "core/PlayerState.h"
#include "platform/SystemMajorVersion.h"
#include "lifecycle/FunnelReporter.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The value can be changed in the middle of a test, and an empty one stands for a system whose
// version can't be told.
class FixedSystemVersion final : public SystemMajorVersion {
public:
    std::optional<int> value = 26;
    std::optional<int> majorVersion() const override { return value; }
};

// The state can be overridden, so the same helper also builds a paused player.
PlayerState playing(const QString& title, const QString& state = QStringLiteral("playing"))
{
    PlayerState s;
    s.track = title;
    s.state = state;
    return s;
}

// The run's manager, which other services share: it keeps its cookies and
// counts the requests it is asked to make.
class RunNetwork final : public QNetworkAccessManager {
public:
    int created = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        // QNetworkAccessManager passes its get, post and similar calls through this virtual
        // method, so the count covers requests from whoever uses this manager.
        ++created;
        return QNetworkAccessManager::createRequest(op, request, body);
    }
};

LoopbackHttpServer::Reply status(int code)
{
    LoopbackHttpServer::Reply reply;
    reply.status = code;
    reply.reason = code == 200 ? "OK" : "Error";
    return reply;
}

// The milestone backend is a loopback server; the store's file lives in a
// temporary folder; the clock stands on 15 December 2026 (UTC).
class FunnelReporterTest : public SettingsStoreFixture {
protected:
    // At 22:30 UTC the local date is already the 16th in zones two or more hours ahead, so a day
    // taken from local time would show up in the expected bodies there.
    FunnelReporterTest()
    {
        clock.setNow(Clock::TimePoint(
            std::chrono::milliseconds(QDateTime(QDate(2026, 12, 15), QTime(22, 30), Qt::UTC).toMSecsSinceEpoch())));
        // The usual answer is a plain 200. Tests that need another one register it again for the
        // same path.
        server.on(QStringLiteral("/api/event"), status(200));
    }

    // These values let a milestone be sent: valid version, no development build, no UI test mode,
    // a reachable backend. Tests change a single aspect of the result, so that a refusal has one
    // cause. The log callback writes to the fixture's lines as "category: message".
    FunnelReporter::Services services()
    {
        return FunnelReporter::Services{
            .clock = clock,
            .network = network,
            .system = system,
            .version = QStringLiteral("1.4.2"),
            .developmentBuild = false,
            .uiTestMode = false,
            .developerFlag = std::nullopt,
            .backendBaseURL = server.baseUrl().toString(),
            .log = [this](const QString& message, const QString& category) {
                lines.append(category + QStringLiteral(": ") + message);
            },
        };
    }

    // The new reporter is built before the assignment destroys the old one. A test that needs the
    // old one gone first calls reporter.reset(). A reference returned earlier is dead after
    // either.
    FunnelReporter& startReporter(FunnelReporter::Services s)
    {
        reporter = std::make_unique<FunnelReporter>(std::move(s));
        reporter->start(open());
        return *reporter;
    }
    FunnelReporter& startReporter() { return startReporter(services()); }

    QList<LoopbackHttpServer::Request> sent() const { return server.requestsTo(QStringLiteral("/api/event")); }
    bool logged(const QString& line) const { return lines.contains(line); }
    // The outcome is logged after the answer has come in, so waiting for the line also waits for
    // the whole exchange.
    bool waitForLine(const QString& line) { return waitUntil([&] { return logged(line); }); }
    // Gives a request that would go out the time to reach the server.
    void letRequestsArrive()
    {
        // Twenty passes of about 5 ms at most, so roughly 100 ms in total. It serves checks that
        // nothing more was sent, where there is no condition to wait for.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    LoopbackHttpServer server;
    RunNetwork network;
    FixedSystemVersion system;
    QStringList lines;
    // Declared last and so destroyed first, while the server, network, system version and log
    // lines that it was given still exist.
    std::unique_ptr<FunnelReporter> reporter;
};

TEST_F(FunnelReporterTest, NewInstallationSendsEachMilestoneOnceWithTheExactRequest)
{
    // The first answer tries to leave a cookie behind.
    LoopbackHttpServer::Reply withCookie = status(200);
    withCookie.headers = {{"Set-Cookie", "visitor=abc; Path=/"}};
    withCookie.body = "thanks";
    server.on(QStringLiteral("/api/event"), withCookie);

    FunnelReporter& funnel = startReporter();
    SettingsStore& store = settingsStore();
    EXPECT_EQ(store.funnelMilestones(), QStringList()) << "a first launch seeds nothing";
    EXPECT_TRUE(funnel.canSend());

    // Nothing is called on the reporter here: it has to notice the change in the store by itself.
    store.markSetupCompleted();
    ASSERT_TRUE(waitForLine(QStringLiteral("funnel: usage milestone setup_completed sent: HTTP 200")));

    // A paused state or a playing one without a title is not a first play.
    funnel.observe(playing(QStringLiteral("Song"), QStringLiteral("paused")));
    funnel.observe(playing(QStringLiteral(" \n")));
    letRequestsArrive();
    EXPECT_EQ(sent().size(), 1);

    funnel.observe(playing(QStringLiteral("Song")));
    ASSERT_TRUE(waitForLine(QStringLiteral("funnel: usage milestone first_play sent: HTTP 200")));
    // Neither a second song nor finishing setup a second time may send again, since both
    // milestones are already recorded.
    funnel.observe(playing(QStringLiteral("Another")));
    store.setSetupCompleted(false);
    store.setSetupCompleted(true);
    letRequestsArrive();

    const QList<LoopbackHttpServer::Request> requests = sent();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].body, QByteArray(R"({"d":"2026-12-15","e":"setup_completed","os":26,"v":"1.4.2"})"));
    const LoopbackHttpServer::Request& first = requests[1];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, QStringLiteral("/api/event"));
    EXPECT_EQ(first.body, QByteArray(R"({"d":"2026-12-15","e":"first_play","os":26,"v":"1.4.2"})"));
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    EXPECT_EQ(first.headers.value("user-agent"), "Larkspin");
    EXPECT_EQ(first.headers.value("accept-language"), "en");
    // The first answer set a cookie, and both requests went through one manager. With Qt's default
    // cookie handling it would be sent back here.
    EXPECT_FALSE(first.headers.contains("cookie")) << first.headers.value("cookie").toStdString();
    EXPECT_FALSE(first.headers.contains("authorization"));
    EXPECT_EQ(store.funnelMilestones(), (QStringList{"setup_completed", "first_play"}));

    // The next run finds both recorded and sends nothing.
    reporter.reset();
    FunnelReporter& again = startReporter();
    // Switching setup off and on gives the watch a fresh change to react to, so that the recorded
    // list is what has to stop a repeat.
    settingsStore().setSetupCompleted(false);
    settingsStore().setSetupCompleted(true);
    again.observe(playing(QStringLiteral("Song")));
    letRequestsArrive();
    EXPECT_EQ(sent().size(), 2);
}

TEST_F(FunnelReporterTest, SendsOnTheRunsManagerWithoutTouchingItsCookies)
{
    // Another service left a cookie for the backend's host in the shared jar.
    const QUrl base = server.baseUrl();
    // The domain is set to the server's host so that the jar matches this cookie to the backend's
    // address. Without that, its absence from the request would prove nothing.
    ASSERT_TRUE(network.cookieJar()->insertCookie([&] {
        QNetworkCookie cookie("session", "other-service");
        cookie.setDomain(base.host());
        cookie.setPath(QStringLiteral("/"));
        return cookie;
    }()));
    LoopbackHttpServer::Reply withCookie = status(200);
    withCookie.headers = {{"Set-Cookie", "visitor=abc; Path=/"}};
    server.on(QStringLiteral("/api/event"), withCookie);

    startReporter();
    settingsStore().markSetupCompleted();
    ASSERT_TRUE(waitForLine(QStringLiteral("funnel: usage milestone setup_completed sent: HTTP 200")));

    // A reporter using a manager of its own would leave this count at 0.
    EXPECT_EQ(network.created, 1);
    const QList<LoopbackHttpServer::Request> requests = sent();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].headers.contains("cookie")) << requests[0].headers.value("cookie").toStdString();
    // Checks the other direction as well: the visitor cookie from the answer must not have been
    // stored, and the other service's cookie must still be there.
    const QList<QNetworkCookie> kept = network.cookieJar()->cookiesForUrl(base);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].name(), "session");
}

TEST_F(FunnelReporterTest, EveryKindOfAnswerIsLoggedOnceAndNeverRetried)
{
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        const char* outcome;
    };
    LoopbackHttpServer::Reply dropped;
    dropped.drop = true;
    LoopbackHttpServer::Reply never;
    never.hold = true;
    LoopbackHttpServer::Reply withBody = status(200);
    // The 4,000,000 bytes are there to show that a big answer leads to the same single log line as
    // an empty one.
    withBody.body = QByteArray(4'000'000, 'x');
    const Case cases[] = {
        {"server error", status(500), "HTTP 500"},
        {"dropped", dropped, "no answer"},
        {"a large body is not read", withBody, "HTTP 200"},
        {"never answers", never, "no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        server.on(QStringLiteral("/api/event"), c.reply);
        // The server's list of requests runs on across the cases, so each case counts from where
        // it began.
        const int before = int(sent().size());
        // The reporter goes first, then the store is closed, then its file is removed. With the
        // old file still in place first_play would already be recorded, and observe would send
        // nothing.
        reporter.reset();
        close();
        QFile::remove(settingsPath());
        FunnelReporter& funnel = startReporter();
        funnel.observe(playing(QStringLiteral("Song")));
        ASSERT_TRUE(waitUntil([&] { return int(sent().size()) > before; }));
        const QString line = QStringLiteral("funnel: usage milestone first_play sent: ") + QLatin1String(c.outcome);
        // The time limit is measured on the manual clock. One millisecond short of it the request
        // must still be open, and the last millisecond must end it with "no answer". Events are
        // processed in between so that a limit firing too early would be noticed.
        if (c.reply.hold) {
            letRequestsArrive();
            clock.advance(FunnelReporter::kTimeout - 1ms);
            letRequestsArrive();
            EXPECT_FALSE(logged(line)) << "still waiting";
            clock.advance(1ms);
        }
        ASSERT_TRUE(waitForLine(line)) << lines.join(u'\n').toStdString();
        // The network layer itself may resend a request whose connection
        // closed without an answer; once the outcome is logged nothing more goes.
        const int ended = int(sent().size());
        // Moving the clock on by a minute gives a delayed retry, if there were one, the chance to
        // run.
        clock.advance(60s);
        letRequestsArrive();
        EXPECT_EQ(int(sent().size()), ended);
        // A dropped connection is left out because the network layer may have sent that request
        // more than once.
        if (!c.reply.drop) {
            EXPECT_EQ(ended, before + 1);
        }
        // The lines were cleared when the case began, so this counts the log output of this case
        // alone.
        EXPECT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_EQ(settingsStore().funnelMilestones(), QStringList{"first_play"});
        server.releaseHeld();
    }
}

TEST_F(FunnelReporterTest, GatesRecordButDoNotSend)
{
    struct Case {
        const char* name;
        std::function<void(FunnelReporter::Services&, SettingsStore&)> set;
        bool sends;
        // A gate closed by a switch or by the kind of build is logged as "passed, not sent". A
        // missing or unsuitable version, system or address logs nothing. Rows that do send expect
        // false here, as their line tells the HTTP result.
        bool saysPassed; // else silent
    };
    const Case cases[] = {
        {"usage counts off", [](auto&, SettingsStore& s) { s.setUsageCountsEnabled(false); }, false, true},
        {"UI test mode", [](auto& v, auto&) { v.uiTestMode = true; }, false, true},
        {"development build", [](auto& v, auto&) { v.developmentBuild = true; }, false, true},
        {"development build with the flag",
         [](auto& v, auto&) {
             v.developmentBuild = true;
             v.developerFlag = QStringLiteral("1");
         },
         true, false},
        {"development build with another flag value",
         [](auto& v, auto&) {
             v.developmentBuild = true;
             v.developerFlag = QStringLiteral("true");
         },
         false, true},
        {"a two-part version", [](auto& v, auto&) { v.version = QStringLiteral("1.4"); }, false, false},
        {"no version", [](auto& v, auto&) { v.version = std::nullopt; }, false, false},
        {"no system version", [this](auto&, auto&) { system.value = std::nullopt; }, false, false},
        {"system 25", [this](auto&, auto&) { system.value = 25; }, false, false},
        {"no backend address", [](auto& v, auto&) { v.backendBaseURL = QStringLiteral("  "); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Two of the rows change this fixture member, and the value would otherwise carry over
        // into the next row.
        system.value = 26;
        const int before = int(sent().size());
        FunnelReporter::Services s = services();
        reporter.reset();
        SettingsStore& store = open();
        // The settings file is kept between rows, so the list and the switch are put back by hand.
        // A written empty list counts as existing, so start does not seed first_play and the play
        // below is still a first one.
        store.setFunnelMilestones(QStringList());
        store.setUsageCountsEnabled(true);
        c.set(s, store);
        reporter = std::make_unique<FunnelReporter>(std::move(s));
        reporter->start(store);
        // What the usage-counts switch hangs on: everything but the switch itself.
        EXPECT_EQ(reporter->canSend(), c.sends || !store.usageCountsEnabled());
        reporter->observe(playing(QStringLiteral("Song")));
        // Read directly after observe without processing events, so recording can't depend on an
        // answer from the server.
        EXPECT_EQ(store.funnelMilestones(), QStringList{"first_play"}) << "recorded all the same";
        if (c.sends) {
            EXPECT_TRUE(waitUntil([&] { return int(sent().size()) == before + 1; }));
        } else {
            letRequestsArrive();
            EXPECT_EQ(int(sent().size()), before);
        }
        // In the row that sends, this also checks that the "not sent" line is absent.
        EXPECT_EQ(logged(QStringLiteral("funnel: usage milestone first_play passed, not sent")), c.saysPassed);
        if (!c.sends && !c.saysPassed) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        }
    }
    // A milestone passed while sending was off is not sent once it is on.
    settingsStore().setUsageCountsEnabled(true);
    const int before = int(sent().size());
    // The store still holds first_play from the last row, and services() has nothing that blocks
    // sending. The recorded milestone is therefore the one thing that can hold the request back.
    reporter = std::make_unique<FunnelReporter>(services());
    reporter->start(settingsStore());
    reporter->observe(playing(QStringLiteral("Song")));
    letRequestsArrive();
    EXPECT_EQ(int(sent().size()), before);
}

TEST_F(FunnelReporterTest, SeedingByWhatTheSettingsFileSaysOfEarlierRuns)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // none: no file
        QStringList seeded;
    };
    // Having no file means a first launch and seeds nothing. An unreadable file still shows that
    // there was an earlier run, but not whether setup was done, so first_play alone is seeded. A
    // list already in the file is kept as it is, without adding to it.
    const Case cases[] = {
        {"no file: first launch", std::nullopt, {}},
        {"readable file, setup done", QByteArray(R"({"setupCompleted":true})"), {"setup_completed", "first_play"}},
        {"readable file, setup not done", QByteArray(R"({"setupCompleted":false})"), {"first_play"}},
        {"unreadable file set aside", QByteArray("{not json"), {"first_play"}},
        {"list already written", QByteArray(R"({"funnelMilestones":["other"]})"), {"other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is closed before the file is exchanged, so that startReporter opens one that
        // reads this row's content.
        close();
        QFile::remove(settingsPath());
        if (c.file) {
            writeSettings(*c.file);
        }
        startReporter();
        EXPECT_EQ(settingsStore().funnelMilestones(), c.seeded);
    }
}

TEST_F(FunnelReporterTest, SetupDoneBeforeTheRunStartsIsNotRecordedByTheWatch)
{
    // The empty list keeps start from seeding, and setup is already done. Marking it done again is
    // no change from unfinished to finished, so the watch must not record it.
    writeSettings(R"({"setupCompleted":true,"funnelMilestones":[]})");
    FunnelReporter& funnel = startReporter();
    settingsStore().markSetupCompleted();
    letRequestsArrive();
    EXPECT_EQ(settingsStore().funnelMilestones(), QStringList());
    EXPECT_TRUE(sent().isEmpty());
    // The reporter is still at work: a play is recorded, and setup_completed stays out of the
    // list.
    funnel.observe(playing(QStringLiteral("Song")));
    EXPECT_EQ(settingsStore().funnelMilestones(), QStringList{"first_play"});
}

TEST(FunnelReporterEndpoint, OnlySafeBaseAddresses)
{
    struct Case {
        const char* base;
        const char* endpoint; // empty: none
    };
    const Case cases[] = {
        {"https://backend.example", "https://backend.example/api/event"},
        {"https://backend.example/", "https://backend.example/api/event"},
        {" https://backend.example/v1 ", "https://backend.example/v1/api/event"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/api/event"},
        {"http://backend.example", ""},
        {"ftp://backend.example", ""},
        {"", ""},
        {"   ", ""},
        {"not an address", ""},
        {"https://", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = FunnelReporter::endpoint(QString::fromLatin1(c.base));
        // A missing URL becomes a null QString, which compares equal to the empty text in the
        // table.
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(c.endpoint)) << c.base;
    }
}

} // namespace
} // namespace larkspin::test
