/*
 * Checks which crash events may be sent and what is stripped from them, then how the reporting
 * service sets up and starts its client. The table test hands finished events straight to the
 * filter. The fixture tests build a service around a client, call startIfEnabled with the settings
 * store, and read the outcome from the fake client's recorded starts and from the two lists that
 * the service's callbacks fill. Those lists belong to the fixture, so they gather entries from all
 * services made within one test.
 */
#include "lifecycle/CrashEventPolicy.h"
#include "lifecycle/CrashReportingService.h"

#include "core/async/ManualClock.h"
#include "platform/standin/StandinCrashClient.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeCrashClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// User id, breadcrumbs and server name are filled in for all cases, so that the checks for their
// removal would fail on an event passed through untouched. Leaving out app gives an undefined JSON
// value, which stands for an event without app context.
CrashEvent eventWith(std::optional<QString> type, std::optional<QString> value, QJsonValue app = QJsonValue::Undefined)
{
    CrashEvent event;
    event.exceptionType = std::move(type);
    event.exceptionValue = std::move(value);
    event.appContext = std::move(app);
    event.userId = QStringLiteral("someone@example.org");
    event.breadcrumbs = {QStringLiteral("opened settings"), QStringLiteral("played a song")};
    event.serverName = QStringLiteral("my-laptop");
    return event;
}

TEST(CrashEventPolicy, DropsServerTroubleAndStripsWhatIsSent)
{
    const QJsonObject app{{QStringLiteral("device_app_hash"), QStringLiteral("abc123")}};
    // The user column is the id expected after filtering, and an empty one means the original id
    // must be gone. Rows that are dropped leave it unread, because the loop moves on before
    // comparing it.
    const struct {
        const char* name;
        CrashEvent event;
        bool sent;
        std::optional<QString> user;
    } cases[] = {
        {"503 from a request", eventWith(QStringLiteral("NSError"), QStringLiteral("Bad reply, status code: 503"), app), false, {}},
        {"any 5xx", eventWith({}, QStringLiteral("status code: 500"), app), false, {}},
        {"429", eventWith(QStringLiteral("Error"), QStringLiteral("Too many, status code: 429")), false, {}},
        {"HTTP client error type", eventWith(QStringLiteral("Larkspin.HTTPClientError"), QStringLiteral("timeout")), false, {}},
        {"404 is kept", eventWith(QStringLiteral("Error"), QStringLiteral("status code: 404"), app), true, QStringLiteral("abc123")},
        {"no exception at all", eventWith({}, {}, app), true, QStringLiteral("abc123")},
        {"crash without app context", eventWith(QStringLiteral("SIGSEGV"), QStringLiteral("Segfault")), true, {}},
        {"app context not an object", eventWith(QStringLiteral("SIGABRT"), {}, QJsonArray{1, 2}), true, {}},
        {"app context a text", eventWith(QStringLiteral("SIGABRT"), {}, QStringLiteral("app")), true, {}},
        {"empty hash", eventWith(QStringLiteral("SIGABRT"), {}, QJsonObject{{QStringLiteral("device_app_hash"), QString()}}), true, {}},
        {"hash not a text", eventWith(QStringLiteral("SIGABRT"), {}, QJsonObject{{QStringLiteral("device_app_hash"), 42}}), true, {}},
    };
    for (const auto& c : cases) {
        // The filter gets the constant table entry, so c.event still holds the original values for
        // the comparisons below.
        const auto filtered = CrashEventPolicy::filter(c.event);
        EXPECT_EQ(filtered.has_value(), c.sent) << c.name;
        if (!filtered) {
            continue;
        }
        // The id is replaced by device_app_hash when the app context is an object holding a
        // non-empty text there, giving "abc123". An array, a plain text, the number 42 or an empty
        // hash leave no id at all.
        EXPECT_EQ(filtered->userId, c.user) << c.name;
        EXPECT_TRUE(filtered->breadcrumbs.isEmpty()) << c.name;
        EXPECT_EQ(filtered->serverName, std::nullopt) << c.name;
        EXPECT_EQ(filtered->exceptionType, c.event.exceptionType) << c.name;
        EXPECT_EQ(filtered->exceptionValue, c.event.exceptionValue) << c.name;
    }
}

// Members are destroyed in reverse order, so the settings store goes before the folder, clock and
// login item it was built with.
class CrashReportingTest : public ::testing::Test {
protected:
    // Creates the store on first use and returns the same one afterwards, so a setting changed in
    // a test is seen by the next startIfEnabled call.
    SettingsStore& settings()
    {
        if (!settings_) {
            settings_ = std::make_unique<SettingsStore>(dir_.filePath(QStringLiteral("settings.json")), clock, loginItem);
        }
        return *settings_;
    }
    CrashReportingService service(const QString& endpoint, CrashClient& client)
    {
        return CrashReportingService({
            .client = client,
            .endpoint = endpoint,
            .crashedLastRun = [this](const QString& id) { crashes.append(id); },
            .log = [this](const QString& message, const QString& category) {
                logLines.append(category + QStringLiteral(": ") + message);
            },
        });
    }

    QTemporaryDir dir_;
    ManualClock clock;
    test::FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings_;
    test::FakeCrashClient client;
    QStringList crashes;
    QStringList logLines;
};

TEST_F(CrashReportingTest, StartsOnceWithNothingPersonalWhenAllowedAndConfigured)
{
    // The blanks and line break around the endpoint are deliberate: the client must receive it
    // trimmed.
    CrashReportingService reports = service(QStringLiteral("  https://key@crash.example.org/42 \n"), client);
    EXPECT_TRUE(reports.canReport());
    reports.startIfEnabled(settings());
    ASSERT_EQ(client.starts.size(), 1);
    // This refers to an element inside client.starts, so it is used up before the second start
    // attempt, which could add to that list.
    const CrashClientOptions& options = client.starts[0];
    EXPECT_EQ(options.endpoint, QStringLiteral("https://key@crash.example.org/42"));
    EXPECT_EQ(options.environment, QStringLiteral("production"));
    EXPECT_FALSE(options.sendDefaultPersonalData);
    EXPECT_EQ(options.tracesSampleRate, 0);
    EXPECT_FALSE(options.automaticSessionTracking);
    EXPECT_TRUE(options.watchdogTerminationTracking);
    EXPECT_TRUE(options.tracePropagationTargets.isEmpty());
    EXPECT_FALSE(options.captureFailedRequests);
    ASSERT_TRUE(options.beforeSend);
    // Shows that the event policy is wired in: a 502 is dropped, while an event without an
    // exception comes back with its breadcrumbs emptied.
    EXPECT_FALSE(options.beforeSend(eventWith({}, QStringLiteral("status code: 502"))));
    EXPECT_EQ(options.beforeSend(eventWith({}, {}))->breadcrumbs, QStringList());
    ASSERT_TRUE(options.crashedLastRun);
    // Plays the client's part, and the id must travel through the service to the fixture's
    // callback.
    options.crashedLastRun(QStringLiteral("evt-1"));
    EXPECT_EQ(crashes, QStringList{QStringLiteral("evt-1")});
    EXPECT_TRUE(logLines.isEmpty());

    // Once per run.
    reports.startIfEnabled(settings());
    EXPECT_EQ(client.starts.size(), 1);
}

TEST_F(CrashReportingTest, OffOrWithoutAnEndpointNothingStartsOrIsSaid)
{
    settings().setCrashReportsEnabled(false);
    CrashReportingService off = service(QStringLiteral("https://crash.example.org/42"), client);
    off.startIfEnabled(settings());
    // Turning it on later waits for the next launch.
    settings().setCrashReportsEnabled(true);
    off.startIfEnabled(settings());
    EXPECT_TRUE(client.starts.isEmpty());

    // Reports are switched on again by now, so the blank endpoint is the one reason left for not
    // starting.
    for (const char* blank : {"", "   ", " \n\t"}) {
        CrashReportingService none = service(QString::fromUtf8(blank), client);
        EXPECT_FALSE(none.canReport());
        none.startIfEnabled(settings());
    }
    EXPECT_TRUE(client.starts.isEmpty());
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(CrashReportingTest, ThisSystemHasNoClientAndSaysSoOnlyWhenAnEndpointIsSet)
{
    StandinCrashClient standin;
    CrashReportingService none = service(QString(), standin);
    none.startIfEnabled(settings());
    EXPECT_TRUE(logLines.isEmpty());

    CrashReportingService configured = service(QStringLiteral("https://crash.example.org/42"), standin);
    EXPECT_FALSE(configured.canReport());
    configured.startIfEnabled(settings());
    // Comparing the whole list also shows that the refusal is logged once, with the client's
    // reason after the service's own words.
    EXPECT_EQ(logLines,
              QStringList{QStringLiteral("crash: crash reporting not started: Crash reporting is not available on this system")});
}

} // namespace
} // namespace larkspin
