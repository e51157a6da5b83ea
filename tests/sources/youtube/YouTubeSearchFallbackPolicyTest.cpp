/*
 * Pins down how a search allowance is read, remembered and explained to the user, and how a search
 * falls back to a web address. Most tests run tables of inputs and expected results through free
 * functions. The allowance test instead moves one shared state through three UTC days with a
 * manual clock, so its steps depend on their order and each expectation builds on what earlier
 * updates left behind.
 */
#include "core/async/ManualClock.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using namespace YouTubeSearchFallbackPolicy;

// The trailing Z in the text is what makes Qt read it as UTC. Without it the time would be taken
// as local, and the results would shift with the TZ that the day key test changes.
Clock::TimePoint utc(const char* isoTime)
{
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
    return Clock::TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

TEST(YouTubeSearchFallbackPolicy, RemainingHeaderIsAWholeNumberClampedToTheAllowance)
{
    // Out-of-range numbers are clamped while unreadable ones give no count: "40" becomes 25 and
    // "-2" becomes 0. The largest signed 64-bit value still parses, so it clamps to 25, but twenty
    // nines overflow and count as unreadable.
    const struct {
        std::optional<QString> header;
        std::optional<int> count;
    } cases[] = {
        {QStringLiteral("  7\n"), 7},
        {QStringLiteral("+3"), 3},
        {QStringLiteral("-2"), 0},
        {QStringLiteral("40"), 25},
        {QStringLiteral("25"), 25},
        {QStringLiteral("0"), 0},
        {QStringLiteral("99999999999999999999"), std::nullopt}, // past 64 bits
        {QStringLiteral("9223372036854775807"), 25},
        {QStringLiteral("seven"), std::nullopt},
        {QStringLiteral("7 left"), std::nullopt},
        {QStringLiteral("7.0"), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral("+-1"), std::nullopt},
        {QStringLiteral("\u0667"), std::nullopt}, // an Arabic-Indic seven is not decimal ASCII
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseRemaining(c.header), c.count);
    }
}

TEST(YouTubeSearchFallbackPolicy, DayKeyTurnsAtUtcMidnightWhateverTheLocalZone)
{
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14: local midnight is far from UTC's
    // The C library may keep the old zone until tzset() rereads TZ, so both the change and the
    // restoration are followed by a call.
    tzset();
    // At 23:30 UTC on the 16th it is already 13:30 on the 17th in this zone, so a key built from
    // local time would give 20261217 here.
    EXPECT_EQ(dayKey(utc("2026-12-16T23:30:00Z")), QStringLiteral("20261216"));
    EXPECT_EQ(dayKey(utc("2026-12-17T00:30:00Z")), QStringLiteral("20261217"));
    // A year below 1000 keeps its leading zero, so the key stays eight digits long.
    EXPECT_EQ(dayKey(utc("0999-01-02T00:00:00Z")), QStringLiteral("09990102"));
    // A null array means TZ was unset, which differs from set but empty; only the former is
    // restored by removing the variable.
    if (savedTz.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedTz);
    }
    tzset();
}

TEST(YouTubeSearchFallbackPolicy, AllowanceFollowsTheUtcDayUnderTheClock)
{
    // Starts 30 minutes before midnight UTC, so the later 31 minute step lands at 00:01 on the
    // 17th.
    ManualClock clock(utc("2026-12-16T23:30:00Z"));
    YouTubeSearchAllowance shared;

    // A reported 0 refuses for the rest of the day, and a success keeps it.
    shared.update([&](Allowance& a) { a.noteRemaining(0, clock.now()); });
    EXPECT_EQ(shared.state().refusal(clock.now()), Refusal::personalLimit);
    shared.update([&](Allowance& a) { a.noteSuccess(clock.now()); });
    EXPECT_EQ(shared.state().refusal(clock.now()), Refusal::personalLimit);
    EXPECT_EQ(shared.state().remaining, 0);

    // Midnight UTC passes: reading alone reports nothing and changes nothing.
    clock.advance(31min);
    // The refusal is worked out against the time passed in, so yesterday's 0 stops counting
    // although the stored day is still the 16th.
    EXPECT_EQ(shared.state().refusal(clock.now()), std::nullopt);
    EXPECT_EQ(shared.state().day, QStringLiteral("20261216"));

    // A passing refusal starts the new day without being stored.
    shared.update([&](Allowance& a) { a.noteRefusal(Refusal::busy, clock.now()); });
    // The count of 0 belonged to the 16th and is dropped with it, leaving the new day's count
    // unknown.
    EXPECT_EQ(shared.state(), (Allowance{QStringLiteral("20261217"), std::nullopt, std::nullopt}));

    // A shared limit sticks over a higher count the same day, until a success.
    shared.update([&](Allowance& a) { a.noteRefusal(Refusal::sharedLimit, clock.now()); });
    shared.update([&](Allowance& a) { a.noteRemaining(12, clock.now()); });
    EXPECT_EQ(shared.state().refusal(clock.now()), Refusal::sharedLimit);
    shared.update([&](Allowance& a) { a.noteRemaining(std::nullopt, clock.now()); });
    // A response without a count leaves the last known one alone, so 12 survives.
    EXPECT_EQ(shared.state().remaining, 12);
    shared.update([&](Allowance& a) { a.noteSuccess(clock.now()); });
    // Success lifts the shared limit but keeps the 12. Earlier the same call could not lift the
    // personal limit, because the count was still 0.
    EXPECT_EQ(shared.state(), (Allowance{QStringLiteral("20261217"), 12, std::nullopt}));
    EXPECT_EQ(shared.state().refusal(clock.now()), std::nullopt);

    // Non-sticky refusals are never remembered.
    for (Refusal passing : {Refusal::busy, Refusal::signIn, Refusal::unreachable, Refusal::unavailable}) {
        shared.update([&](Allowance& a) { a.noteRefusal(passing, clock.now()); });
        EXPECT_EQ(shared.state().refusal(clock.now()), std::nullopt) << int(passing);
    }
    shared.update([&](Allowance& a) { a.noteRefusal(Refusal::personalLimit, clock.now()); });
    // Moves from 00:01 on the 17th to 00:01 on the 18th, so the personal limit just noted expires
    // with its day.
    clock.advance(24h);
    EXPECT_EQ(shared.state().refusal(clock.now()), std::nullopt);
    shared.update([&](Allowance& a) { a.noteSuccess(clock.now()); });
    EXPECT_EQ(shared.state(), (Allowance{QStringLiteral("20261218"), std::nullopt, std::nullopt}));

    shared.reset();
    EXPECT_EQ(shared.state(), Allowance{});
}

TEST(YouTubeSearchFallbackPolicy, LinesAndTheirRefusals)
{
    const QString userLine = QStringLiteral(
        "Today's YouTube searches are used up. Search reaches your playlists and history without a limit.");
    const QString globalLine =
        QStringLiteral("YouTube search is resting until tomorrow. Your playlists and history still search.");
    const QString ipLine = QStringLiteral("Too many requests. Try again in a minute.");
    const QString generic = QStringLiteral("Today's YouTube limit is reached. Try again tomorrow.");
    const struct {
        std::optional<QString> scope;
        std::optional<QString> serverLine;
        QString line;
        Refusal refusal;
    } cases[] = {
        {QStringLiteral("  USER \n"), QStringLiteral("ignored"), userLine, Refusal::personalLimit},
        {QStringLiteral("global"), std::nullopt, globalLine, Refusal::sharedLimit},
        {QStringLiteral("ip"), std::nullopt, ipLine, Refusal::busy},
        {std::nullopt, QStringLiteral("Upgrade to the FREEdom plan"), generic, Refusal::busy},
        {QStringLiteral("region"), QStringLiteral("  Slow down please  "), QStringLiteral("Slow down please"),
         Refusal::busy},
        {QStringLiteral("region"), QStringLiteral("your searches are used up"),
         QStringLiteral("your searches are used up"), Refusal::personalLimit},
        {std::nullopt, QStringLiteral("   "), generic, Refusal::busy},
        {std::nullopt, std::nullopt, generic, Refusal::busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(quotaLine(c.scope, c.serverLine), c.line);
        // The refusal is recovered from the displayed text alone, so rewording a line can change
        // its class: "your searches are used up" means a personal limit, while the generic line
        // counts as busy.
        EXPECT_EQ(refusalForQuotaLine(c.line), c.refusal);
    }

    EXPECT_EQ(hint(5), QStringLiteral("Press Return to search YouTube · 5 left today"));
    EXPECT_EQ(hint(1), QStringLiteral("Press Return to search YouTube · 1 left today"));
    // The count appears for 1 and 5 but is left out when unknown, 0 or 6.
    for (std::optional<int> plain : {std::optional<int>(), std::optional<int>(0), std::optional<int>(6)}) {
        EXPECT_EQ(hint(plain), QStringLiteral("Press Return to search YouTube"));
    }
}

TEST(YouTubeSearchFallbackPolicy, WebSearchAddressKeepsAPlusAndCutsLongQueries)
{
    const QString longQuery = QString(130, u'a');
    // Three emoji of two UTF-16 units each plus two joiners make eight units, so a cut at 120
    // characters must keep 960 units and not split a family.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    const struct {
        QString query;
        std::optional<QString> address;
    } cases[] = {
        {QStringLiteral("  C++ tutorial \n"), QStringLiteral("https://www.youtube.com/results?search_query=C%2B%2B%20tutorial")},
        {QStringLiteral("a&b=c#d"), QStringLiteral("https://www.youtube.com/results?search_query=a%26b%3Dc%23d")},
        {longQuery, QStringLiteral("https://www.youtube.com/results?search_query=") + QString(120, u'a')},
        {family.repeated(121), QStringLiteral("https://www.youtube.com/results?search_query=")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(family.repeated(120)))},
        {QStringLiteral(" \n\t "), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.left(20).toStdString());
        const std::optional<QUrl> url = webSearchURL(c.query);
        // Stops the test on a mismatch, so the expected address is never dereferenced when it is
        // absent.
        ASSERT_EQ(url.has_value(), c.address.has_value());
        if (url) {
            // Fully encoded output keeps %20 as written; Qt's default form would show it as a
            // space and miss the expected text.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.address);
        }
    }
}

} // namespace
} // namespace larkspin
