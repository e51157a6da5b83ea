/*
 * Pins down the rules for usage milestones as plain input and output tables: cleaning the version,
 * ordering stored names, reducing a time to a day, building the request body and deciding whether
 * to send. The functions are called directly, with no store, clock or network, so a failure here
 * points at a rule and not at the reporter that applies it. Most loops print the input with the
 * failure, since the rows have no names.
 */
#include "lifecycle/FunnelEventPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace FunnelEventPolicy;

TEST(FunnelEventPolicy, CleanVersion)
{
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // This reads 1.4.2 in Arabic-Indic digits. A test with QChar::isDigit would accept them, so
    // the row makes sure that just ASCII digits count.
    const QString arabicIndic = QString::fromUtf8("\u0661.\u0664.\u0662");
    // A version needs exactly three numeric parts once outer blanks are trimmed. A last part of
    // 123 passes and 1000 is refused, and a suffix, an empty part or a sign rejects the whole text
    // instead of being cut off.
    const Case cases[] = {
        {QStringLiteral("1.4.2"), QStringLiteral("1.4.2")},
        {QStringLiteral("  10.0.123\n"), QStringLiteral("10.0.123")},
        {QStringLiteral("0.1.0"), QStringLiteral("0.1.0")},
        {QStringLiteral("1.4"), std::nullopt},
        {QStringLiteral("1.4.2.1"), std::nullopt},
        {QStringLiteral("1.4.2b"), std::nullopt},
        {QStringLiteral("1..2"), std::nullopt},
        {QStringLiteral("1.4.1000"), std::nullopt},
        {QStringLiteral("2.0 beta 3"), std::nullopt},
        {QStringLiteral("1.-4.2"), std::nullopt},
        {arabicIndic, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleanVersion(c.in), c.out) << c.in.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(FunnelEventPolicy, StoredKeepsKnownMilestonesFirstAndOthersOnce)
{
    struct Case {
        QStringList in;
        QStringList out;
    };
    // Known names come first in a fixed order, then the others by first appearance: b, a, b,
    // setup_completed becomes setup_completed, b, a. Letter case is kept, so First_Play is not
    // turned into first_play.
    const Case cases[] = {
        {{"first_play", "other", "setup_completed", "other"}, {"setup_completed", "first_play", "other"}},
        {{}, {}},
        {{"first_play", "first_play"}, {"first_play"}},
        {{"b", "a", "b", "setup_completed"}, {"setup_completed", "b", "a"}},
        {{"First_Play"}, {"First_Play"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored(c.in), c.out) << c.in.join(u',').toStdString();
    }
}

TEST(FunnelEventPolicy, CoarseDayIsTheUtcDay)
{
    struct Case {
        QDateTime at;
        const char* day;
    };
    // The zones are looked up by name, so the system running the test needs time zone data for
    // both.
    const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    // Tokyo is nine hours ahead, so 08:30 on the 16th is 23:30 UTC on the 15th. New York is five
    // behind in December, so 20:00 on the 15th is 01:00 UTC on the 16th. The year 999 must be
    // padded to four digits.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC), "2026-12-15"},
        {QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 999), Qt::UTC), "2026-12-15"},
        {QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC), "2026-12-16"},
        // Local days either side of the UTC midnight.
        {QDateTime(QDate(2026, 12, 16), QTime(8, 30), tokyo), "2026-12-15"},
        {QDateTime(QDate(2026, 12, 15), QTime(20, 0), newYork), "2026-12-16"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 30), tokyo), "2026-12-31"},
        {QDateTime(QDate(999, 3, 4), QTime(0, 0), Qt::UTC), "0999-03-04"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coarseDay(c.at), QString::fromLatin1(c.day)) << c.at.toString(Qt::ISODate).toStdString();
    }
}

TEST(FunnelEventPolicy, BodyHasFourMembersInSortedOrder)
{
    // The comparison is byte for byte: keys in alphabetical order, no spaces, and the system
    // version as a number rather than a text.
    EXPECT_EQ(body({FunnelEvent::firstPlay, QStringLiteral("1.4.2"), 26, QStringLiteral("2026-12-15")}),
              QByteArray(R"({"d":"2026-12-15","e":"first_play","os":26,"v":"1.4.2"})"));
    EXPECT_EQ(body({FunnelEvent::setupCompleted, QStringLiteral("10.0.123"), 99, QStringLiteral("2030-01-02")}),
              QByteArray(R"({"d":"2030-01-02","e":"setup_completed","os":99,"v":"10.0.123"})"));
}

TEST(FunnelEventPolicy, SendGates)
{
    struct Case {
        Gates gates;
        bool sends;
    };
    // The flags are given by position, in the order printed on failure below. Usage counts must be
    // on and UI test mode off, and a development build also needs the developer flag. The flag
    // does not override UI test mode, as the row with all four set shows.
    const Case cases[] = {
        {{true, false, false, false}, true},
        {{false, false, false, false}, false},
        {{true, true, false, false}, false},
        {{true, false, true, false}, false},
        {{true, false, true, true}, true},
        {{true, true, true, true}, false},
        {{false, false, true, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allowsSending(c.gates), c.sends)
            << c.gates.usageCountsEnabled << c.gates.uiTestMode << c.gates.developmentBuild
            << c.gates.developerFlagSet;
    }
    // The developer flag counts only as exactly "1".
    EXPECT_TRUE(developerFlagSet(QStringLiteral("1")));
    for (const char* other : {"true", "yes", " 1", "1 ", "01", "", "0"}) {
        EXPECT_FALSE(developerFlagSet(QString::fromLatin1(other))) << other;
    }
    EXPECT_FALSE(developerFlagSet(std::nullopt));
}

TEST(FunnelEventPolicy, SupportedSystemMajors)
{
    // 26 and 99 are the edges of the accepted range, and 25 and 100 below are their refused
    // neighbours.
    for (int major : {26, 27, 99}) {
        EXPECT_TRUE(isSupportedSystemMajor(major)) << major;
    }
    for (int major : {0, 15, 25, 100, -26}) {
        EXPECT_FALSE(isSupportedSystemMajor(major)) << major;
    }
    EXPECT_FALSE(isSupportedSystemMajor(std::nullopt));
}

TEST(FunnelEventPolicy, SeedAndFirstPlay)
{
    // A true first argument gives an empty list whatever the second says. Otherwise first_play is
    // seeded, and setup_completed goes before it when the second is true.
    EXPECT_EQ(seed(true, true), QStringList());
    EXPECT_EQ(seed(true, false), QStringList());
    EXPECT_EQ(seed(false, true), (QStringList{"setup_completed", "first_play"}));
    EXPECT_EQ(seed(false, false), QStringList{"first_play"});

    // The state must match "playing" exactly, including case, and the title must hold more than
    // white space.
    EXPECT_TRUE(isFirstPlay(QStringLiteral("playing"), QStringLiteral("Song")));
    EXPECT_FALSE(isFirstPlay(QStringLiteral("playing"), QStringLiteral(" \n\t")));
    EXPECT_FALSE(isFirstPlay(QStringLiteral("paused"), QStringLiteral("Song")));
    EXPECT_FALSE(isFirstPlay(QStringLiteral("Playing"), QStringLiteral("Song")));
    EXPECT_FALSE(isFirstPlay(QStringLiteral("idle"), QString()));
}

} // namespace
} // namespace larkspin
