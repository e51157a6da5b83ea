/*
 * Drives SafariExtensionMessaging with a manual clock and a fake messenger, and checks what is
 * sent, what is logged and what is handed on through the hooks. The fixture's hooks write into
 * plain lists and counters that the tests read back. Most limits are tested from both sides: the
 * clock stops one millisecond short, nothing new may appear, and one more millisecond lets it
 * through. The fake answers at once unless a test holds its messages, so a dispatch and its result
 * usually fall on the same clock time.
 */
#include "bridge/SafariExtensionMessaging.h"
#include "core/async/ManualClock.h"
#include "tests/support/FakeSafariExtensionMessenger.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;
using test::FakeSafariExtensionMessenger;

namespace {

// Both share the domain and differ in code and text, so a log line or a failure entry shows which
// of them caused it.
const SafariServicesError kUnreachable{QStringLiteral("SFErrorDomain"), 1, QStringLiteral("The operation couldn’t be completed.")};
const SafariServicesError kOtherCode{QStringLiteral("SFErrorDomain"), 2, QStringLiteral("Safari is busy.")};

// The hooks capture the fixture itself, so the messaging object must not outlive the members they
// write to.
class Messaging : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // The identifier, the token "tok" and the port 4321 given here are the values the first test
    // looks for in the message.
    void make()
    {
        SafariExtensionMessaging::Hooks hooks;
        hooks.log = [this](const QString& line) { lines << line; };
        hooks.event = [this](const QString& event) { events << event; };
        // Read at the time of the call, so a test can raise or drop the socket between two
        // dispatches.
        hooks.hasConnectionForUpkeep = [this] { return socketUp; };
        hooks.appConnected = [this] { ++connected; };
        // An entry is the operation and the code, such as "appConnect 1", which is the form the
        // tests compare with.
        hooks.failed = [this](const SafariServicesError& e, const QString& operation) {
            failures << QStringLiteral("%1 %2").arg(operation).arg(e.code);
        };
        messaging = std::make_unique<SafariExtensionMessaging>(clock, safari, QStringLiteral("app.id.safari-extension"),
                                                               QStringLiteral("tok"), 4321, std::move(hooks));
    }
    int count(const char* name) const { return safari.messageCount(QString::fromLatin1(name)); }
    // Counts lines that contain the text, not how often it occurs.
    int linesWith(const QString& text) const { return static_cast<int>(lines.filter(text).size()); }

    ManualClock clock;
    FakeSafariExtensionMessenger safari;
    bool socketUp = false;
    int connected = 0;
    QStringList lines;
    QStringList events;
    QStringList failures;
    // Declared last and so destroyed first, while the clock, the messenger and the lists still
    // exist.
    std::unique_ptr<SafariExtensionMessaging> messaging;
};

} // namespace

// An unforced app-connect goes out when no relay is up and 700 ms have passed since the last one.
// A forced one skips both conditions.
TEST_F(Messaging, AppConnectIsSpacedAndHeldBackByALiveSocketUnlessForced)
{
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
    ASSERT_EQ(count("LK_APP_CONNECT"), 1);
    const auto& m = safari.messages.last();
    EXPECT_EQ(m.extensionIdentifier, QStringLiteral("app.id.safari-extension"));
    ASSERT_TRUE(m.userInfo);
    EXPECT_EQ(m.userInfo->value("token").toString(), QStringLiteral("tok"));
    EXPECT_EQ(m.userInfo->value("port").toInt(), 4321);

    // 300 + 399 + 1 ms makes 700 ms since the first message. The two refused tries must not
    // restart the spacing, or the one at 700 ms would come only 1 ms after its predecessor and be
    // refused too.
    clock.advance(300ms);
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 1) << "300 ms after the first";
    clock.advance(399ms);
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 1) << "699 ms after the first";
    clock.advance(1ms);
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("probe-no-conn"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 2) << "700 ms after the first";

    socketUp = true;
    // Long past the spacing, so the live socket is the one thing left to hold the message back.
    clock.advance(5s);
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 2) << "a relay is up";
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 3) << "forced, even with a relay up and no spacing";
    // The clock has not moved since the previous forced message, which shows that forcing ignores
    // the spacing as well.
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(count("LK_APP_CONNECT"), 4);
}

// An answer is logged when it comes less than 1,800 ms after its message: 1,799 ms gives a line
// and 1,800 ms does not. The appConnected hook runs in both cases.
TEST_F(Messaging, AppConnectSuccessMarksTheExtensionAndLogsOnlyAPromptAnswer)
{
    // Keeps the answers back until the test gives them, so that the clock can move between a
    // message and its answer.
    safari.holdMessages = true;
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("reconnect"));
    clock.advance(1'799ms);
    safari.answerHeldMessages(std::nullopt);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(messaging->lastAppConnectDispatchSuccessAtMs(), clock.nowMs());
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect ok reason=reconnect")), 1);

    // The first message is 1,799 ms old, past the 700 ms spacing, so this one needs no force.
    messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("late"));
    clock.advance(1'800ms);
    safari.answerHeldMessages(std::nullopt);
    EXPECT_EQ(connected, 2) << "a late answer still marks the extension reachable";
    EXPECT_EQ(linesWith(QStringLiteral("reason=late")), 0) << "but is not logged";

    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    // The answer is still outstanding when the object goes, so its completion has to find that out
    // before it touches a hook or a member.
    messaging.reset();
    safari.answerHeldMessages(kUnreachable);
    EXPECT_EQ(connected, 2);
    EXPECT_TRUE(failures.isEmpty()) << "an answer after the messaging is gone does nothing";
}

// The spacing here is 500 ms: tries at 200 and 499 ms are refused and the one at 500 ms goes out.
// Unlike app-connect, this message goes out with a live socket too.
TEST_F(Messaging, QueryStateIsSpacedAndCarriesNoDictionary)
{
    messaging->dispatchQueryStateFallback();
    clock.advance(200ms);
    messaging->dispatchQueryStateFallback();
    EXPECT_EQ(count("LK_APP_QUERY_STATE"), 1);
    EXPECT_FALSE(safari.messages.last().userInfo.has_value());
    clock.advance(299ms);
    messaging->dispatchQueryStateFallback();
    EXPECT_EQ(count("LK_APP_QUERY_STATE"), 1);
    clock.advance(1ms);
    messaging->dispatchQueryStateFallback();
    EXPECT_EQ(count("LK_APP_QUERY_STATE"), 2);
    socketUp = true;
    clock.advance(1s);
    messaging->dispatchQueryStateFallback();
    EXPECT_EQ(count("LK_APP_QUERY_STATE"), 3) << "the callers decide whether sockets matter";
}

// Tells missing parameters from empty ones: without parameters the message has no "params" key,
// while a parameter set with nothing in it gives an empty map. A missing target leaves
// "targetUuid" out, and the event shows it as "-".
TEST_F(Messaging, CommandCarriesOnlyTheParametersAndTargetItHas)
{
    struct Case {
        const char* name;
        std::optional<YouTubeBridgeCommandParams> params;
        std::optional<QString> target;
        std::optional<QStringList> paramKeys; // none: no "params" at all
        const char* shownTarget;
    };
    YouTubeBridgeCommandParams urlOnly;
    urlOnly.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    YouTubeBridgeCommandParams full;
    full.seconds = 12.5;
    // A false flag is still a value that was set, so it has to appear among the keys.
    full.allowFocus = false;
    full.repeatMode = QStringLiteral("one");
    // The expected keys are in alphabetical order because QVariantMap keeps its keys sorted.
    const Case cases[] = {
        {"no parameters", std::nullopt, std::nullopt, std::nullopt, "-"},
        {"only an address", urlOnly, QStringLiteral("tab-1"), QStringList{"url"}, "tab-1"},
        {"nothing present", YouTubeBridgeCommandParams{}, std::nullopt, QStringList{}, "-"},
        {"several kinds", full, std::nullopt, QStringList{"allowFocus", "repeatMode", "seconds"}, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that exactly one event can be required below. The log lines are
        // kept and counted over all four cases after the loop.
        events.clear();
        messaging->dispatchCommandFallback(YouTubeBridgeCommandName::openURL, c.params, QStringLiteral("cmd-1"), 1234,
                                           c.target);
        const auto& m = safari.messages.last();
        ASSERT_EQ(m.name, QStringLiteral("LK_APP_COMMAND"));
        ASSERT_TRUE(m.userInfo);
        const QVariantMap& info = *m.userInfo;
        EXPECT_EQ(info.value("command").toString(), youTubeBridgeCommandNameText(YouTubeBridgeCommandName::openURL));
        EXPECT_EQ(info.value("commandId").toString(), QStringLiteral("cmd-1"));
        EXPECT_EQ(info.value("issuedAt").toLongLong(), 1234);
        EXPECT_EQ(info.contains("params"), c.paramKeys.has_value());
        if (c.paramKeys) {
            EXPECT_EQ(info.value("params").toMap().keys(), *c.paramKeys);
        }
        EXPECT_EQ(info.contains("targetUuid"), c.target.has_value());
        ASSERT_EQ(events.size(), 1);
        EXPECT_TRUE(events.last().endsWith(QStringLiteral(" target=") + QLatin1String(c.shownTarget)))
            << events.last().toStdString();
    }
    EXPECT_EQ(linesWith(QStringLiteral("dispatch command fallback ok cmd=openURL")), 4);
    // Only the case with several kinds sets seconds. In the others the lookup gives an invalid
    // QVariant, whose type is not Double, so the count is 1.
    EXPECT_EQ(static_cast<int>(std::count_if(safari.messages.begin(), safari.messages.end(),
                                             [](const auto& m) { return m.userInfo->value("params").toMap().value("seconds").typeId() == QMetaType::Double; })),
              1)
        << "numbers go as floating point";
}

// A seek to NaN is dropped before it reaches the messenger, and the log line names the command.
TEST_F(Messaging, ANonFiniteParameterIsNotHandedToTheExtension)
{
    YouTubeBridgeCommandParams seek;
    seek.seconds = std::numeric_limits<double>::quiet_NaN();
    messaging->dispatchCommandFallback(YouTubeBridgeCommandName::seekToTime, seek, QStringLiteral("cmd-2"), 1, std::nullopt);
    EXPECT_EQ(count("LK_APP_COMMAND"), 0);
    EXPECT_EQ(linesWith(QStringLiteral("dispatch command fallback dropped cmd=seekToTime")), 1);
}

// The log remembers one key, the failure it last wrote, and stays quiet about that one for 4,000
// ms. The time runs from the written line: the quiet repeat at 3 s does not extend it, so a new
// line comes at 4,000 ms and not at 7,000.
TEST_F(Messaging, FailuresShareOneQuietPeriodAndAreAllHandedOn)
{
    safari.messageResult = kUnreachable;
    // Forced throughout, since the 700 ms spacing would otherwise swallow the tries that lie 1 ms
    // apart.
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    clock.advance(3s);
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect failed (The operation couldn’t be completed.) reason=start")),
              1)
        << "the same failure 3 s later is quiet";
    EXPECT_EQ(failures, (QStringList{"appConnect 1", "appConnect 1"})) << "logged or not, each failure is handed on";

    clock.advance(999ms);
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect failed")), 1) << "3,999 ms after the line";
    clock.advance(1ms);
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect failed")), 2) << "4,000 ms after the line";

    // Another message's failure takes the one key over: the connect failure
    // is new again right after it.
    messaging->dispatchQueryStateFallback();
    EXPECT_EQ(linesWith(QStringLiteral("dispatch query-state failed (The operation couldn’t be completed.)")), 1);
    // No time has passed since the last connect line, so only the query failure in between can
    // explain a third one.
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect failed")), 3);

    // Another code of the same message is another failure.
    safari.messageResult = kOtherCode;
    messaging->dispatchAppConnectIfNeeded(true, QStringLiteral("start"));
    EXPECT_EQ(linesWith(QStringLiteral("dispatch app-connect failed (Safari is busy.)")), 1);
    EXPECT_EQ(failures.last(), QStringLiteral("appConnect 2"));
}

// A command's quiet period is 2,500 ms, shorter than the 4,000 ms for app-connect, and its key
// includes the command's name.
TEST_F(Messaging, ACommandFailureIsQuietFor2500Ms)
{
    safari.messageResult = kUnreachable;
    const auto pause = [this] {
        messaging->dispatchCommandFallback(YouTubeBridgeCommandName::pause, std::nullopt, QStringLiteral("c"), 1,
                                           std::nullopt);
    };
    pause();
    clock.advance(2'499ms);
    pause();
    EXPECT_EQ(linesWith(QStringLiteral("dispatch command fallback failed cmd=pause (")), 1);
    clock.advance(1ms);
    pause();
    EXPECT_EQ(linesWith(QStringLiteral("dispatch command fallback failed cmd=pause (")), 2);
    // Sent at the very moment a pause failure was logged; the other name is enough for a line of
    // its own.
    messaging->dispatchCommandFallback(YouTubeBridgeCommandName::play, std::nullopt, QStringLiteral("d"), 1,
                                       std::nullopt);
    EXPECT_EQ(linesWith(QStringLiteral("dispatch command fallback failed cmd=play (")), 1)
        << "each command name has its own key";
    // Three pauses and one play. The pause that was kept out of the log is among them.
    EXPECT_EQ(failures.size(), 4);
    EXPECT_TRUE(failures.last().startsWith(QStringLiteral("appCommand")));
}

// The unavailable answer gets a single line for the whole run, whichever message meets it first.
// The failed hook still receives it for every message.
TEST_F(Messaging, WithoutSafariTheUnavailableAnswerIsLoggedOncePerRun)
{
    safari.installed = false;
    safari.messageResult = SafariServicesError{QStringLiteral("unavailable"), 0, QStringLiteral("Safari is unavailable on this system")};
    for (int pass = 0; pass < 50; ++pass) {
        messaging->dispatchAppConnectIfNeeded(false, QStringLiteral("maintenance"));
        messaging->dispatchQueryStateFallback();
        messaging->dispatchCommandFallback(YouTubeBridgeCommandName::pause, std::nullopt, QStringLiteral("c"), 1,
                                           std::nullopt);
        // Reaches the longest spacing and quiet period used in these tests, so each pass sends all
        // three messages and an ordinary failure would be logged again.
        clock.advance(4s);
    }
    EXPECT_EQ(lines.filter(QStringLiteral("unavailable")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), 1);
    // Fifty passes with three messages each.
    EXPECT_EQ(failures.size(), 150);
}
