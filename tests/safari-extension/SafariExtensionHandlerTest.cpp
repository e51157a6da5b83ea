// The handler's own rules, with a fake Safari and no app listening: entry
// points from several threads, the duplicate window, the tab commands go to,
// the containing app's payloads.

#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/SafariHandlerCore.h"
#include "tests/support/FakeSafariExtensionHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/LockedManualClock.h"
#include "tests/support/StalledLoopbackPort.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace larkspin;
using std::chrono::milliseconds;

namespace {

// The handler is the last member, so it is built after the mutex, lines, clock and host it uses
// and destroyed before them. No TearDown() is needed for that order.
struct Handler : ::testing::Test {
    Handler()
    {
        host.setWindows({{test::FakeSafariExtensionHost::Tab{{page}, nullptr}}});
    }
    // Everything posted so far has run, and the page walks it started too.
    void settle()
    {
        // This has to come before the waits, since a walk exists only after the posted work that
        // starts it has run.
        handler.inspect([](const SafariHandlerCore&) {});
        host.waitForWalks();
        host.waitForWalks();
        host.waitForWalks();
    }
    int logged(const QString& text)
    {
        const std::lock_guard lock(mutex);
        return int(lines.filter(text).size());
    }
    // The same id sent twice is what the handler treats as a duplicate. No target is given, so the
    // handler picks the pages itself.
    void command(const QString& id)
    {
        handler.messageReceivedFromContainingApp("LK_APP_COMMAND",
                                                 QVariantMap{{"command", "pause"}, {"commandId", id}});
    }

    std::mutex mutex;
    QStringList lines;
    test::LockedManualClock clock;
    test::FakeSafariExtensionHost host;
    std::shared_ptr<test::FakeSafariPage> page = std::make_shared<test::FakeSafariPage>();
    // A port nothing listens on: every dial fails.
    SafariExtensionHandler handler{host, clock,
                                   SafariExtensionHandler::Settings{.port = test::freeLoopbackPort(), .token = {},
                                                                    .log = [this](const QString& line) {
                                                                        const std::lock_guard lock(mutex);
                                                                        lines << line;
                                                                    }}};
};

// The sends of c1 are at 0, 350 and 700 ms. Were the window renewed by the drop at 350, the one at
// 700 would be just 350 ms old and dropped too. It is delivered, which with the first c1 and c2
// makes three messages and one drop.
TEST_F(Handler, DuplicateWindowIsNotRenewedByADrop)
{
    command("c1");
    settle();
    clock.advance(milliseconds(350));
    command("c1"); // dropped
    settle();
    clock.advance(milliseconds(350));
    command("c1"); // 700 ms after the first
    command("c2");
    settle();
    EXPECT_EQ(logged("drop duplicate command=pause"), 1);
    EXPECT_EQ(page->messagesNamed("LK_COMMAND").size(), 3) << "no page known: every page of every window";
    EXPECT_FALSE(page->messagesNamed("LK_COMMAND")[0].userInfo->contains("targetUuid"));
}

TEST_F(Handler, DuplicateWindowEndsAtSixHundredFiftyMilliseconds)
{
    struct Case {
        const char* id;
        int gapMs;
        int delivered;
    };
    // Each row its own id, so the rows do not meet in the window.
    const Case cases[] = {{"at-the-end", 650, 1}, {"just-after", 651, 2}};
    for (const Case& c : cases) {
        command(c.id);
        settle();
        clock.advance(milliseconds(c.gapMs));
        command(c.id);
        settle();
        int count = 0;
        for (const auto& m : page->messagesNamed("LK_COMMAND")) {
            // The page keeps the messages of earlier rows as well, so they are counted by id and
            // not by the size of the list.
            count += m.userInfo->value("commandId") == c.id ? 1 : 0;
        }
        EXPECT_EQ(count, c.delivered) << c.id;
        clock.advance(milliseconds(5000));
    }
}

TEST_F(Handler, CommandsGoToThePlayingTabNotToANewerPausedOne)
{
    const auto playing = std::make_shared<test::FakeSafariPage>();
    const auto paused = std::make_shared<test::FakeSafariPage>();
    const auto state = [](const char* uuid, bool isPlaying) {
        return QVariantMap{{"url", "https://www.youtube.com/watch?v=x"}, {"uuid", uuid}, {"playing", isPlaying}};
    };
    handler.messageReceived("LK_STATE", playing, state("A", true));
    settle();
    // Makes B the more recent tab. If recency or focus decided, both commands would go to B; the
    // playing state of A has to outweigh them.
    clock.advance(milliseconds(1000));
    handler.messageReceived("LK_STATE", paused, state("B", false));
    handler.messageReceived("LK_FOCUS", paused, QVariantMap{{"uuid", "B"}});
    settle();
    // Without a target, and with the newer tab named as the target.
    handler.messageReceivedFromContainingApp("LK_APP_COMMAND", QVariantMap{{"command", "pause"}});
    handler.messageReceivedFromContainingApp("LK_APP_COMMAND", QVariantMap{{"command", "next"}, {"targetUuid", "B"}});
    settle();
    const auto delivered = playing->messagesNamed("LK_COMMAND");
    ASSERT_EQ(delivered.size(), 2);
    for (const auto& m : delivered) {
        // The second command named B, yet it arrives with A as its target: the handler replaces
        // the uuid as well as choosing the page, so the page that gets it will take it as its own.
        EXPECT_EQ(m.userInfo->value("targetUuid"), "A") << m.userInfo->value("command").toString().toStdString();
    }
    EXPECT_TRUE(paused->messagesNamed("LK_COMMAND").isEmpty());
}

TEST_F(Handler, SaysOnceThatNoSharedDefaultsExist)
{
    // One call from a page and one from the app, since either entry point could be the first to
    // look for the shared defaults.
    handler.messageReceived("LK_PAGE_HELLO", page, QVariantMap{{"uuid", "A"}});
    handler.messageReceivedFromContainingApp("LK_APP_QUERY_STATE", std::nullopt);
    settle();
    EXPECT_EQ(logged("shared defaults available=false"), 1);
}

TEST_F(Handler, ContainingAppPayloadsAreCheckedBeforeAnythingHappens)
{
    // One fault in each row: a port of zero, a port above 65535, a port given as text, and an
    // empty token beside a valid port.
    for (const QVariantMap& bad : {QVariantMap{{"token", "t"}, {"port", 0}}, QVariantMap{{"token", "t"}, {"port", 70000}},
                                   QVariantMap{{"token", "t"}, {"port", "1"}}, QVariantMap{{"token", ""}, {"port", 1}}}) {
        handler.messageReceivedFromContainingApp("LK_APP_CONNECT", bad);
    }
    handler.messageReceivedFromContainingApp("LK_APP_COMMAND", std::nullopt);
    // The payload is well formed but the command is unknown. Together with the missing payload
    // above, that makes the two invalid commands counted below.
    handler.messageReceivedFromContainingApp("LK_APP_COMMAND", QVariantMap{{"command", "jump"}});
    settle();
    EXPECT_EQ(logged("app connect payload invalid"), 4);
    EXPECT_EQ(logged("app command payload invalid"), 2);
    // A rejected request must stop before the dial, so none is logged even though a port was named
    // in each.
    EXPECT_EQ(logged("dial app loopback"), 0);

    handler.messageReceivedFromContainingApp("LK_APP_QUERY_STATE", std::nullopt);
    settle();
    EXPECT_EQ(page->messagesNamed("LK_QUERY_STATE").size(), 1) << "the pages are asked even with the link down";
}

TEST_F(Handler, ASecondConnectRequestWhileDialingWaitsTwoSeconds)
{
    // Held in flight for the whole test, so both requests meet one dial.
    const test::StalledLoopbackPort stalled;
    ASSERT_NE(stalled.port(), 0);
    const QVariantMap request{{"token", "other-token"}, {"port", int(stalled.port())}};
    handler.messageReceivedFromContainingApp("LK_APP_CONNECT", request);
    handler.messageReceivedFromContainingApp("LK_APP_CONNECT", request);
    settle();
    EXPECT_EQ(logged("app connect requested"), 1);
    EXPECT_EQ(logged("app connect ignored (handshake in flight)"), 1);
    std::optional<QString> token;
    // The settings carry no token, so this value shows that the accepted request's token was taken
    // over before the dial finished.
    handler.inspect([&](const SafariHandlerCore& core) { token = core.appToken(); });
    EXPECT_EQ(token, "other-token");
}

TEST_F(Handler, EntryPointsFromSeveralThreadsAreHandledOneAtATime)
{
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<test::FakeSafariPage>> pages;
    // All pages exist before the first thread starts, so the vector does not grow or move while
    // the threads read it.
    for (int i = 0; i < 8; ++i) {
        pages.push_back(std::make_shared<test::FakeSafariPage>());
    }
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest may
        // be captured by reference, as the threads are joined before any of it goes out of scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                handler.messageReceived("LK_STATE", pages[t],
                                        QVariantMap{{"url", "https://www.youtube.com/watch?v=x"},
                                                    {"uuid", QString::number(t)},
                                                    {"playing", i % 2 == 0},
                                                    {"currentTime", double(i)}});
                handler.messageReceivedFromContainingApp("LK_APP_COMMAND", QVariantMap{{"command", "play"}});
                handler.toolbarItemClicked();
            }
        });
    }
    for (auto& thread : threads) {
        // settle() covers what has been posted before it is called, so every thread must have
        // finished posting first.
        thread.join();
    }
    settle();
    qsizetype records = 0;
    handler.inspect([&](const SafariHandlerCore& core) { records = core.registry().size(); });
    // Eight uuids give eight records however the 400 states were interleaved: a later state
    // updates its tab's record and adds none. The 8 x 50 clicks must all be there too, none lost
    // or doubled.
    EXPECT_EQ(records, 8);
    EXPECT_EQ(host.activations(), 400);
}

} // namespace
