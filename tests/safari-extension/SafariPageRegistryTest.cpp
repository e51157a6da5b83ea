/*
 * Fixes which page records the registry keeps and which page it picks as playing, active or the
 * target of a command. The tests add do-nothing pages, set the time stamps on their records by
 * hand and pass "now" as an argument, so no real time is involved. Log lines are collected too,
 * because the reason given for a choice is part of what is checked.
 */
#include "safari-extension/SafariPageRegistry.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The registry tells pages apart by their address, so a page that ignores its messages is enough.
class NullPage final : public SafariPage {
public:
    void dispatchMessageToScript(const QString&, const std::optional<QVariantMap>&) override {}
};

struct Registry : ::testing::Test {
    // An empty uuid leaves the record without a tab, which several tests rely on. The fixture
    // keeps its own reference to the page, so the pointer stays valid for lookups even after the
    // record has been pruned.
    std::shared_ptr<PageRecord> add(const QString& uuid = {})
    {
        pages.push_back(std::make_shared<NullPage>());
        auto record = registry.findOrAdd(pages.back());
        if (!uuid.isEmpty()) {
            record->tabUUID = uuid;
        }
        return record;
    }
    // `at` decides whether the playing state is still fresh, and `became` breaks the tie between
    // pages reported at the same time.
    static void playing(PageRecord& r, qint64 at, qint64 became = 0)
    {
        YouTubeTabState s;
        s.playing = true;
        r.lastState = s;
        r.lastStateAtMs = at;
        r.lastPlayingBecameTrueAtMs = became;
    }

    // Declared before the registry, whose callback writes into it. Members are destroyed in
    // reverse order, so the list outlives the callback.
    QStringList lines;
    SafariPageRegistry registry{[this](const QString& line) { lines << line; }};
    std::vector<std::shared_ptr<SafariPage>> pages;
};

TEST_F(Registry, SixtyStayAndTheSixtyFirstCutsToTheFortyLastFocusedOrReporting)
{
    for (int i = 0; i < 60; ++i) {
        add(QString::number(i))->lastFocusAtMs = 1000 + i;
    }
    // Tab 3 is among the oldest and tab 59 is the newest by focus, so the coming cut must clear
    // the first mark and keep the second.
    registry.activeTabUUID = QStringLiteral("3");
    registry.lastSeenPlayingTabUUID = QStringLiteral("59");
    registry.pruneIfNeeded();
    EXPECT_EQ(registry.size(), 60);
    auto newest = add(QStringLiteral("new"));
    newest->lastMessageAtMs = 99999; // messages alone keep no page
    // 61 records are cut to 40, so 21 go: the new page, which has no focus time, and tabs 0 to 19.
    // Tabs 20 to 59 stay.
    registry.pruneIfNeeded();
    EXPECT_EQ(registry.size(), 40);
    EXPECT_FALSE(registry.find(pages.back().get())) << "the page being handled can be the one pruned";
    EXPECT_FALSE(registry.activeTabUUID) << "only pruned records carried it";
    EXPECT_EQ(registry.lastSeenPlayingTabUUID, "59");
}

TEST_F(Registry, FreshPlayingPageWinsUntilTwelveSecondsAndTiesBreakByStartThenTab)
{
    auto a = add(QStringLiteral("a"));
    auto b = add(QStringLiteral("b"));
    playing(*a, 10'000, 5);
    playing(*b, 10'000, 6);
    // A state from 10'000 is exactly 12'000 ms old at 22'000 and still counts; one millisecond
    // later it does not. Both pages reported at the same time, so b wins by its later start, 6
    // against 5.
    EXPECT_EQ(registry.bestPlayingPage(22'000)->second, b);
    EXPECT_FALSE(registry.bestPlayingPage(22'001));
    b->lastPlayingBecameTrueAtMs = 5;
    EXPECT_EQ(registry.bestPlayingPage(10'000)->second, b) << "equal on both: the tab that sorts last";
    auto untagged = add();
    playing(*untagged, 20'000, 20'000);
    EXPECT_EQ(registry.bestPlayingPage(20'000)->second, b) << "a page without tab never wins";
}

TEST_F(Registry, ActivePageChoiceAndItsLog)
{
    add(); // no tab anywhere: nothing changes
    registry.selectActivePage(std::nullopt, 0);
    EXPECT_FALSE(registry.activePageID);
    EXPECT_FALSE(registry.activePage(0));
    auto a = add(QStringLiteral("a"));
    a->lastMessageAtMs = 5;
    registry.selectActivePage(std::nullopt, 0);
    // The second call makes the same choice and must add no line, so the log shows changes rather
    // than calls.
    registry.selectActivePage(std::nullopt, 0);
    EXPECT_EQ(lines, QStringList{"selected tab uuid=a reason=most-recent"});
    // The page is the same but its tab id is new, and that counts as a change worth logging.
    a->tabUUID = QStringLiteral("a2");
    registry.selectActivePage(std::nullopt, 0);
    EXPECT_EQ(lines.last(), "selected tab uuid=a2 reason=most-recent");
    // An id without a record must not leave the caller empty-handed: activePage falls back to
    // choosing again. The address of `lines` serves because no page can live there.
    registry.activePageID = reinterpret_cast<PageID>(&lines); // a page that has no record
    EXPECT_EQ(registry.activePage(0), a->page);
}

TEST_F(Registry, CommandTargetFreshPlayingBeatsOverrideAndKnownTargetDropsOlderPagesOfItsTab)
{
    auto a = add(QStringLiteral("A"));
    auto b = add(QStringLiteral("B"));
    auto bOld = add(QStringLiteral("B"));
    b->lastMessageAtMs = 50;
    bOld->lastMessageAtMs = 10;
    playing(*a, 1000);
    // At 5000 the state of A is 4 seconds old and beats the requested B. At 14'000 it is 13
    // seconds old, past the twelve-second limit, so the override takes effect.
    EXPECT_EQ(registry.commandTarget(QStringLiteral("B"), 5000), "A");
    EXPECT_EQ(lines.last(), "selected tab uuid=A reason=fresh-playing");
    EXPECT_EQ(registry.commandTarget(QStringLiteral("B"), 14'000), "B");
    EXPECT_EQ(lines.last(), "selected tab uuid=B reason=live-override");
    // Two records carry tab B. The one with the later message, 50 against 10, is returned and the
    // other is dropped, which takes the registry from three records to two.
    EXPECT_EQ(registry.takeKnownTarget(QStringLiteral("B")), b->page);
    EXPECT_EQ(registry.size(), 2);
    EXPECT_FALSE(registry.takeKnownTarget(QStringLiteral("none")));
}

} // namespace
