/*
 * Checks how planQueue() turns a list of track IDs, a zero-based start index and an optional
 * target into what a script needs: normalised IDs, a start item counted from 1 and a target ID.
 * Lists without a usable entry give no plan. The tests use small decimal IDs because their script
 * form can be computed independently by scriptForm().
 */
#include "sources/music/MusicQueuePolicy.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

// n decimal IDs, 1 to n: each has a known 16-digit script form.
QStringList decimalIDs(int n)
{
    QStringList ids;
    for (int i = 1; i <= n; ++i) {
        ids.append(QString::number(i));
    }
    return ids;
}

// Sixteen upper-case hex digits, padded with zeros: 500 is 1F4 in hex and becomes
// 00000000000001F4.
QString scriptForm(int decimalID)
{
    return QStringLiteral("%1").arg(decimalID, 16, 16, QLatin1Char('0')).toUpper();
}

TEST(MusicQueuePolicy, AQueueOfNothingSendsNothing)
{
    EXPECT_FALSE(MusicQueuePolicy::planQueue({}, 0, std::nullopt));
    EXPECT_FALSE(MusicQueuePolicy::planQueue({QString(), QString(), QString()}, 0, QStringLiteral("12345")));
}

TEST(MusicQueuePolicy, CopiesTheFirst500NonEmptyEntries)
{
    QStringList ids = decimalIDs(600);
    // Empty entries are dropped before the cap counts, so they do not use up places.
    ids.insert(10, QString());
    // This shifts the earlier insertion, so the empty entries end up at 0 and 11. If they took up
    // places, the last ID copied would be 498, not 500. The start index 550 lies beyond the cap
    // and is pulled back to item 500.
    ids.insert(0, QString());
    const auto plan = MusicQueuePolicy::planQueue(ids, 550, std::nullopt);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->scriptIDs.size(), MusicQueuePolicy::kMaxTracks);
    EXPECT_EQ(plan->scriptIDs.first(), scriptForm(1));
    EXPECT_EQ(plan->scriptIDs.last(), scriptForm(500));
    EXPECT_EQ(plan->startItem, 500);
}

TEST(MusicQueuePolicy, BlankEntryKeepsItsPlaceAsAnEmptyID)
{
    // Whitespace and emptiness differ: the blank second entry stays as an empty ID, while the
    // empty fourth one is dropped, leaving three. Keeping the blank lets start index 1 still mean
    // item 2.
    const auto plan = MusicQueuePolicy::planQueue(
        {QStringLiteral("00ab34cd00ab34cd"), QStringLiteral(" \t"), QStringLiteral("music:12345"), QString()}, 1,
        std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->scriptIDs,
              QStringList({QStringLiteral("00AB34CD00AB34CD"), QString(), QStringLiteral("0000000000003039")}));
    EXPECT_EQ(plan->startItem, 2);
    EXPECT_EQ(plan->targetID, QString());
}

TEST(MusicQueuePolicy, StartItemStaysWithinTheEntries)
{
    struct Case {
        qsizetype startIndex;
        qsizetype startItem;
    };
    // The item is the index plus one, held between 1 and 4. The extreme values matter because
    // adding one to the largest qsizetype would overflow, so the limit has to apply before the
    // addition.
    const Case cases[] = {
        {0, 1},
        {1, 2},
        {3, 4},
        {4, 4},
        {5, 4},
        {-1, 1},
        {-5, 1},
        {std::numeric_limits<qsizetype>::max(), 4},
        {std::numeric_limits<qsizetype>::min(), 1},
    };
    for (const auto& c : cases) {
        const auto plan = MusicQueuePolicy::planQueue(decimalIDs(4), c.startIndex, std::nullopt);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->startItem, c.startItem) << c.startIndex;
    }
}

TEST(MusicQueuePolicy, TargetTakesTheScriptForm)
{
    struct Case {
        std::optional<QString> target;
        QString targetID;
    };
    // A missing, empty or blank target still yields a plan, just with an empty targetID. Decimal
    // 12345 becomes hex 3039 with padding, and the music: prefix is removed.
    const Case cases[] = {
        {std::nullopt, QString()},
        {QString(), QString()},
        {QStringLiteral("  "), QString()},
        {QStringLiteral("00ab34cd00ab34cd"), QStringLiteral("00AB34CD00AB34CD")},
        {QStringLiteral("12345"), QStringLiteral("0000000000003039")},
        {QStringLiteral("music:00AB34CD00AB34CD"), QStringLiteral("00AB34CD00AB34CD")},
    };
    for (const auto& c : cases) {
        const auto plan = MusicQueuePolicy::planQueue(decimalIDs(2), 0, c.target);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->targetID, c.targetID) << c.target.value_or(QStringLiteral("(none)")).toStdString();
    }
}

} // namespace
} // namespace larkspin
