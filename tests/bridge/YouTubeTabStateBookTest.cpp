/*
 * Checks how the book picks the tab to follow and which reports it lets in. One test fills a new
 * book per case through noteSafari and asks bestSafari for the winner; another drops relays and
 * looks for their tabs; the last feeds accept one report after another, where a verdict can depend
 * on what was accepted before. The clock is set by hand, and a set of live relays, read through a
 * callback, decides whose tabs count.
 */
#include "bridge/YouTubeTabStateBook.h"
#include "core/async/ManualClock.h"

#include <gtest/gtest.h>

#include <set>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Stand-ins for relay connections: only their addresses are compared.
RelayConnection* relay(std::uintptr_t n)
{
    return reinterpret_cast<RelayConnection*>(n);
}

YouTubeTabState report(const QString& uuid, bool playing, qint64 updatedAtMs, qint64 seq = 1,
                       const QString& reason = QStringLiteral("play"))
{
    YouTubeTabState s;
    s.uuid = uuid;
    s.playing = playing;
    s.updatedAtMs = updatedAtMs;
    s.seq = seq;
    s.eventReason = reason;
    return s;
}

class TabStateBook : public ::testing::Test {
protected:
    // Starts far enough from zero for the ages subtracted below: the oldest, 20'000 ms, still
    // gives a time of 80'000.
    void SetUp() override { clock.setNow(Clock::TimePoint(100'000ms)); }
    qint64 now() const { return clock.nowMs(); }

    // The book asks the second lambda whether a relay is still connected, so changing live takes
    // effect without telling the book.
    YouTubeTabStateBook makeBook()
    {
        return YouTubeTabStateBook(clock, [](const QString&) {}, [this](const RelayConnection* c) {
            return live.count(const_cast<RelayConnection*>(c)) > 0;
        });
    }

    ManualClock clock;
    std::set<RelayConnection*> live{relay(1), relay(2)};
    // Built from the two members above, so it has to stay below them.
    YouTubeTabStateBook book = makeBook();
};

TEST_F(TabStateBook, TheFollowedTabThenTheTargetThenTheNewestPlayingOnesFirst)
{
    struct Tab {
        const char* uuid;
        bool playing;
        qint64 ageMs;
        std::uintptr_t relay = 1;
    };
    struct Case {
        const char* name;
        std::vector<Tab> tabs;
        QString followed;
        QString target;
        std::optional<QString> picked;
    };
    // In the second case f is followed but paused, so the playing target t wins at an age of 6000
    // ms although n is newer. Relay 3, used further down, is not in live and so counts as gone.
    const Case cases[] = {
        {"the followed tab playing beats a newer playing one", {{"f", true, 5000}, {"n", true, 0}}, "f", "t", "f"},
        {"the target playing when the followed one is paused",
         {{"f", false, 0}, {"t", true, 6000}, {"n", true, 0}}, "f", "t", "t"},
        {"the newest playing when neither the followed nor the target plays",
         {{"f", false, 0}, {"t", false, 0}, {"a", true, 3000}, {"b", true, 1000}}, "f", "t", "b"},
        {"the followed paused tab when nothing plays", {{"f", false, 9000}, {"n", false, 0}}, "f", "t", "f"},
        {"the target paused tab next", {{"t", false, 9000}, {"n", false, 0}}, "", "t", "t"},
        {"the newest paused tab last", {{"a", false, 4000}, {"b", false, 2000}}, "", "", "b"},
        {"a tie in time goes to the uuid that sorts last", {{"a", false, 0}, {"b", false, 0}}, "", "", "b"},
        {"a report older than 12 s is no candidate", {{"f", true, 12'001}, {"n", false, 0}}, "f", "", "n"},
        {"a gone relay's tabs are no candidates", {{"f", true, 0, 3}, {"n", false, 0}}, "f", "", "n"},
        {"nothing heard within 12 s", {{"a", true, 20'000}}, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        YouTubeTabStateBook fresh = makeBook();
        for (const Tab& t : c.tabs) {
            fresh.noteSafari(relay(t.relay), report(QString::fromLatin1(t.uuid), t.playing, now() - t.ageMs));
        }
        const auto best = fresh.bestSafari(c.followed, c.target);
        EXPECT_EQ(best ? std::optional(best->tabUUID) : std::nullopt, c.picked) << c.name;
    }
}

TEST_F(TabStateBook, ARelayGoneOrForgottenTakesItsTabsAlong)
{
    book.noteSafari(relay(1), report(QStringLiteral("a"), true, now()));
    book.noteSafari(relay(2), report(QStringLiteral("b"), false, now()));
    EXPECT_EQ(book.safariRelayShowing(QStringLiteral("a")), relay(1));
    EXPECT_TRUE(book.anySafariTabReporting());

    book.forget(relay(1));
    EXPECT_EQ(book.safariRelayShowing(QStringLiteral("a")), nullptr);
    EXPECT_EQ(book.bestSafari({}, {})->tabUUID, QStringLiteral("b"));
    // No call to the book this time: the lambda's answer alone hides the tab.
    live.erase(relay(2));
    EXPECT_EQ(book.safariRelayShowing(QStringLiteral("b")), nullptr);
    EXPECT_FALSE(book.bestSafari({}, {}).has_value());
}

TEST_F(TabStateBook, AReportBehindItsStreamIsDroppedUnlessItsClockMovedOn)
{
    struct Step {
        const char* name;
        qint64 seq;
        qint64 updatedAtMs;
        const char* reason;
        bool accepted;
    };
    // The steps share one book. After seq 5 at 1000, seq 4 at 1250 is just 250 ms on and is
    // dropped; seq 1 at 1251 is 251 ms on and gets in. Dropped reports must leave the baseline at
    // 1000, or that fourth step would fail.
    const Step steps[] = {
        {"the first report", 5, 1000, "timeupdate", true},
        {"no sequence number", 0, 2000, "timeupdate", false},
        {"behind, within 250 ms", 4, 1250, "timeupdate", false},
        {"behind, past 250 ms: the page restarted its count", 1, 1251, "timeupdate", true},
        {"the same sequence again is not behind", 1, 1251, "timeupdate", true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(book.accept(report(QStringLiteral("tab"), true, s.updatedAtMs, s.seq, QString::fromLatin1(s.reason))),
                  s.accepted)
            << s.name;
    }

    // A quick event is held to 40 ms, an ordinary one to 250 ms.
    EXPECT_TRUE(book.accept(report(QStringLiteral("q"), true, 5000, 9, QStringLiteral("pause"))));
    // 8 is behind 9 and exactly 40 ms on, so it is dropped; 5041 is past the limit.
    EXPECT_FALSE(book.accept(report(QStringLiteral("q"), true, 5040, 8, QStringLiteral("pause"))));
    EXPECT_TRUE(book.accept(report(QStringLiteral("q"), true, 5041, 7, QStringLiteral("pause"))));

    // Right after a command, heartbeats and time updates wait.
    book.ignoreHeartbeatsUntil(now() + 450);
    EXPECT_FALSE(book.accept(report(QStringLiteral("h"), true, 1, 1, QStringLiteral("heartbeat"))));
    // Same numbers as the dropped heartbeat, so the reason alone decides. They are also far behind
    // those of q, which does not matter because each uuid has its own stream.
    EXPECT_TRUE(book.accept(report(QStringLiteral("h"), true, 1, 1, QStringLiteral("seeked"))));
    // This lands exactly on the limit of 100'450, from which heartbeats count again.
    clock.advance(450ms);
    EXPECT_TRUE(book.accept(report(QStringLiteral("h"), true, 2, 2, QStringLiteral("heartbeat"))));
}

} // namespace
} // namespace larkspin
