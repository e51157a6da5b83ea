// The bridge's Safari side as a whole: the command relay's target, the
// shared channel's reads and writes, and the app on a system without Safari.
#include "bridge/YouTubeBridgeState.h"
#include "bridge/YouTubeSharedChannel.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "tests/bridge/BridgeTestRelay.h"
#include "tests/support/FakeDistributedNotificationCenter.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

class SafariSide : public BridgeFixture {};

// The dereference of toJson() needs a state that can be serialised, so the uuid, address and time
// are all filled in here. Callers stamp updatedAtMs relative to now(), which is how a state gets
// its age.
QByteArray sharedStateData(const QString& uuid, bool playing, qint64 updatedAtMs, const QString& title = {})
{
    YouTubeTabState s;
    s.uuid = uuid;
    s.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    s.title = title;
    s.playing = playing;
    s.updatedAtMs = updatedAtMs;
    return QJsonDocument(*s.toJson()).toJson(QJsonDocument::Compact);
}

} // namespace

// The bridge still remembers c1 as its active target after Chrome has gone. A uuid from one
// browser means nothing in the other, so the message to Safari must leave the key out rather than
// send a stale value.
TEST_F(SafariSide, ACommandRelayedThroughSafariNeverNamesAChromeTab)
{
    auto& chrome = chromeRelay();
    report(chrome, tab(QStringLiteral("c1"), 1, true, now()));
    ASSERT_EQ(bridge->lastKnownActiveTargetUUID(), QStringLiteral("c1"));
    // The socket is dropped from the relay's end, so the bridge learns of it only through the
    // event loop. Sending before the wait could still find Chrome connected and never reach the
    // Safari fallback.
    chrome.socket.abort();
    ASSERT_TRUE(waitUntil([&] { return !bridge->hasChromeConnection(); }));
    bridge->preferBrowser(YouTubeBrowser::safari);
    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    ASSERT_EQ(safari->messageCount("LK_APP_COMMAND"), 1);
    EXPECT_FALSE(safari->messages.last().userInfo->contains("targetUuid"));
    EXPECT_TRUE(eventsContain(QStringLiteral("fallback command=pause id=")));
    // The log writes a dash for a missing target, so this line checks the same rule on the logged
    // side. The last matching event is used because the log may hold earlier ones.
    EXPECT_TRUE(bridge->recentEvents().filter(QStringLiteral("fallback command=pause")).last().endsWith(" target=-"));
}

// The age limit is inclusive: at exactly 20,000 ms the state still counts. A stamp 1 s ahead of
// the clock gives a negative age, which is refused instead of being taken as very new. The reports
// come in through the Chrome relay, which shows that the answer does not depend on Safari.
TEST_F(SafariSide, FreshSharedStateIsTheLastReportFromAnyBrowserUpTo20sOld)
{
    EXPECT_FALSE(bridge->hasFreshSharedState(20'000)) << "no state yet";
    struct Case {
        const char* name;
        qint64 age;
        bool fresh;
    };
    const Case cases[] = {
        {"5 s old", 5'000, true},
        {"20 s old", 20'000, true},
        {"in the future", -1'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bridge for each case, so that the 5 s old report of the first case cannot answer
        // for the later ones.
        makeBridge();
        report(chromeRelay(), tab(QStringLiteral("c1"), 1, true, now() - c.age));
        EXPECT_EQ(bridge->hasFreshSharedState(20'000), c.fresh);
    }
}

// No suite is set, so there is nothing to read from or write to. The observer is registered all
// the same, but a notification then yields no state, and a published command leaves no log line
// and no broadcast.
TEST_F(SafariSide, WithoutItsSuiteTheSideChannelLeavesNoTrace)
{
    FakeDistributedNotificationCenter center;
    settings.broadcasts = &center;
    std::vector<QString> lines;
    settings.log = [&lines](const QString& line) { lines.push_back(line); };
    makeBridge();
    EXPECT_EQ(center.observerCount(), 1u) << "the state notification is observed all the same";
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("shared defaults available=false")), lines.end());
    center.post(YouTubeBridgeShared::stateNotificationName(), std::nullopt);
    EXPECT_FALSE(bridge->lastState());

    // A second channel is built by hand with a null suite, because the bridge does not hand out
    // its own. Both lookups must answer with no value instead of touching the null pointer.
    YouTubeBridgeState state(clock, settings.log);
    YouTubeSharedChannel channel(clock, state, [] { return false; }, nullptr, &center);
    EXPECT_EQ(channel.sharedActiveUUID(), std::nullopt);
    EXPECT_EQ(channel.sharedLatestStateUUID(), std::nullopt);
    // The bridge logs to the same list, so the count is taken just before the call and compared
    // just after it.
    const auto before = lines.size();
    channel.publishSharedCommand(YouTubeSharedCommand{QStringLiteral("id"), YouTubeBridgeCommandName::pause, {}, {}, 1},
                                 QStringLiteral("ack-soft-fallback"));
    EXPECT_EQ(lines.size(), before);
    EXPECT_TRUE(center.posted.empty());
    // The centre is a local and would be destroyed before the fixture's bridge. Resetting here
    // lets the observer be removed while the centre still exists, and lets the test see the count
    // fall to 0.
    bridge.reset();
    EXPECT_EQ(center.observerCount(), 0u) << "the bridge's observer goes with it";
}

// One bridge takes a series of shared states, and each step depends on what the step before left
// in the suite. A hand-built channel on the same suite then shows what the stored values read as
// and how a command is written.
TEST_F(SafariSide, AnOpenSuiteFeedsTheBridgeInOrderAndTakesCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings suite(dir.filePath(QStringLiteral("group.ini")), QSettings::IniFormat);
    FakeDistributedNotificationCenter center;
    settings.sharedSuite = &suite;
    settings.broadcasts = &center;
    std::vector<QString> lines;
    settings.log = [&lines](const QString& line) { lines.push_back(line); };
    makeBridge();
    const auto count = [&lines](const QString& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    };
    // The notification carries no data, so the value must be in the suite before the post. In the
    // other order the observer would read the previous state.
    const auto notify = [&](const QByteArray& data) {
        suite.setValue(QLatin1String(YouTubeBridgeShared::latestStateDataKey), data);
        center.post(YouTubeBridgeShared::stateNotificationName(), std::nullopt);
    };
    EXPECT_EQ(count(QStringLiteral("shared defaults available=true")), 1);

    // Stamped 1 s ago, which leaves room for the next step to send something older that is still
    // recent. The title of 5,000 characters is there to be shortened on the way in.
    notify(sharedStateData(QStringLiteral("s1"), true, now() - 1'000, QString(5'000, QLatin1Char('t'))));
    ASSERT_TRUE(bridge->lastState());
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("s1"));
    EXPECT_LT(bridge->lastState()->title.size(), 5'000) << "cut like a socket's state";
    EXPECT_EQ(bridge->lastStateSource(), YouTubeBrowser::safari);
    EXPECT_EQ(count(QStringLiteral("state (shared/notify) uuid=s1 playing=true url=https://www.youtube.com/")), 1);
    EXPECT_TRUE(bridge->status().extensionEnabled);
    EXPECT_TRUE(bridge->status().connected);
    EXPECT_TRUE(bridge->status().ready);

    // s2 is 2 s old against 1 s for s1, so it loses although it arrived later. The stamp decides,
    // not the order of arrival.
    notify(sharedStateData(QStringLiteral("s2"), false, now() - 2'000));
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("s1")) << "an older state is dropped";
    notify(sharedStateData(QStringLiteral("s1"), true, now() - 1'000));
    EXPECT_EQ(count(QStringLiteral("state (shared/")), 1) << "the same time is taken, an unchanged state quietly";
    YouTubeBridgeState state(clock, settings.log);
    YouTubeSharedChannel channel(clock, state, [] { return false; }, &suite, &center);
    EXPECT_EQ(channel.sharedLatestStateUUID(), QStringLiteral("s1"));
    // Unreadable data has two effects: the bridge keeps the s1 it already took, while the channel,
    // which reads the suite afresh, finds no uuid.
    notify("not json");
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("s1"));
    EXPECT_EQ(channel.sharedLatestStateUUID(), std::nullopt);

    // The suite's own tab is the relay's target when the bridge names none.
    suite.setValue(QLatin1String(YouTubeBridgeShared::activeUUIDKey), QStringLiteral("  s9 \n"));
    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    ASSERT_GE(safari->messageCount("LK_APP_COMMAND"), 1);
    EXPECT_EQ(safari->messages.last().userInfo->value("targetUuid").toString(), QStringLiteral("s9"));

    YouTubeBridgeCommandParams at;
    at.seconds = 30;
    const YouTubeSharedCommand command{QStringLiteral("cmd-7"), YouTubeBridgeCommandName::seekToTime, at,
                                       QStringLiteral("s1"), now()};
    channel.publishSharedCommand(command, QStringLiteral("ack-soft-fallback"));
    // Reading the command back from the suite and comparing it whole covers the id, the name, the
    // 30 s parameter, the target and the time in one check.
    const auto stored = QJsonDocument::fromJson(suite.value(QLatin1String(YouTubeBridgeShared::pendingCommandDataKey)).toByteArray());
    EXPECT_EQ(YouTubeSharedCommand::fromJson(stored.object()), command);
    // Publishing also replaces the active uuid, so the s9 set above gives way to the command's own
    // target.
    EXPECT_EQ(suite.value(QLatin1String(YouTubeBridgeShared::activeUUIDKey)).toString(), QStringLiteral("s1"));
    EXPECT_EQ(center.posted, std::vector<QString>{YouTubeBridgeShared::commandNotificationName()});
    EXPECT_EQ(count(QStringLiteral("shared command seekToTime reason=ack-soft-fallback target=s1")), 1);
    channel.publishSharedCommand(YouTubeSharedCommand{QStringLiteral("cmd-8"), YouTubeBridgeCommandName::pause, {}, {}, now()},
                                 QStringLiteral("ack-soft-fallback"));
    EXPECT_FALSE(suite.contains(QLatin1String(YouTubeBridgeShared::activeUUIDKey))) << "no target: the key goes";
    bridge.reset(); // before the suite and the centre it reads
}

// The state is 46 s old. It is still taken as the last state and still proves that the extension
// exists, but unlike the 1 s old state in the test above it does not make the bridge connected or
// ready.
TEST_F(SafariSide, AnOldSharedStateWithNoSocketMarksOnlyTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings suite(dir.filePath(QStringLiteral("group.ini")), QSettings::IniFormat);
    settings.sharedSuite = &suite;
    makeBridge();
    // Stored after the bridge was built and without a notification, so the refresh below is what
    // picks it up.
    suite.setValue(QLatin1String(YouTubeBridgeShared::latestStateDataKey),
                   sharedStateData(QStringLiteral("s1"), false, now() - 46'000));
    QCoro::waitFor(bridge->refreshExtensionEnabledState());
    ASSERT_TRUE(bridge->lastState());
    EXPECT_TRUE(bridge->status().extensionEnabled);
    EXPECT_FALSE(bridge->status().connected);
    EXPECT_FALSE(bridge->status().ready);
    bridge.reset(); // before the suite it reads
}

// The answer has three values: true or false when Safari listed its pages, and no value when it
// refused or took too long. A caller must not read the missing value as "no tab".
TEST_F(SafariSide, TheTabScanAnswersAtOnceOrNoneAfter1500Ms)
{
    struct Case {
        const char* name;
        Result<QStringList> pages;
        std::optional<bool> found;
    };
    // The host is matched without regard to case, so YOUTU.BE counts. myyoutubefan.com contains
    // the word youtube and still does not, so a plain substring search would fail here. An empty
    // page address is passed over.
    const Case cases[] = {
        {"no window", QStringList{}, false},
        {"a YouTube page among others", QStringList{QString(), QStringLiteral("https://example.com/"),
                                                    QStringLiteral("https://YOUTU.BE/abcdefghijk")},
         true},
        {"only look-alikes", QStringList{QStringLiteral("https://myyoutubefan.com/")}, false},
        {"Safari refused the walk", fail(QStringLiteral("x"), QStringLiteral("refused")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        safari->pageURLs = c.pages;
        auto scan = bridge->scanForYouTubeTabs();
        ASSERT_TRUE(scan.isReady()) << "no wait on the clock";
        EXPECT_EQ(QCoro::waitFor(scan), c.found);
    }

    safari->pageURLs.reset(); // the walk never finishes
    auto held = bridge->scanForYouTubeTabs();
    // The limit falls exactly at 1,500 ms: still open at 1,499, answered 1 ms later.
    clock.advance(1'499ms);
    EXPECT_FALSE(held.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(held.isReady());
    // The late list does hold a YouTube page, so the result would turn true if the walk could
    // still change it.
    safari->answerHeldPageWalks(QStringList{QStringLiteral("https://www.youtube.com/")});
    EXPECT_EQ(QCoro::waitFor(held), std::nullopt) << "a late walk changes nothing";
}
