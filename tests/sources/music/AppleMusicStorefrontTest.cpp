/*
 * Checks how AppleMusicStorefront::current settles on a country code from the stored defaults, the
 * catalogue's answer and the region. A fake catalogue counts the questions put to it, a manual
 * clock supplies the time, and the defaults live in a temporary folder. The first test gives each
 * table row its own defaults and catalogue; the second keeps one set through a series of calls, so
 * what one call stores decides what the next one does. QCoro::waitFor runs the coroutine to its
 * end before anything is checked.
 */
#include "sources/music/AppleMusicStorefront.h"

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "tests/support/FakeMusicCatalog.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace larkspin;
using namespace larkspin::test;

namespace {

const QString kCodeKey = QString::fromLatin1(AppleMusicStorefront::codeKey);
const QString kStoredAtKey = QString::fromLatin1(AppleMusicStorefront::storedAtKey);

// Both parts are optional so that a missing key can be told from a stored blank code or a stored
// time of 0.
struct Stored {
    std::optional<QString> code;
    std::optional<double> at;
    // Times are compared exactly, so the double must come back from the defaults unchanged.
    bool operator==(const Stored&) const = default;
};

// Asks for the key first, so a missing one becomes nullopt and not the getter's own value for it.
Stored storedIn(const UserDefaults& defaults)
{
    return {defaults.contains(kCodeKey) ? std::optional(defaults.stringValue(kCodeKey)) : std::nullopt,
            defaults.contains(kStoredAtKey) ? std::optional(defaults.doubleValue(kStoredAtKey)) : std::nullopt};
}

// Lets a failed comparison print both values readably. It stands in the same namespace as Stored,
// where GoogleTest's printer finds it by argument lookup.
std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << "code=" << (s.code ? s.code->toStdString() : "none") << " at=" << (s.at ? std::to_string(*s.at) : "none");
}

} // namespace

// Where the code comes from: the stored one while it is less than a day old
// and has a time, else the framework's (stored with the clock's time), else
// the region's, else "US" (neither stored).
TEST(AppleMusicStorefront, CodeComesFromTheDaysCacheTheFrameworkOrTheRegion)
{
    ManualClock clock;
    // The stored time is in seconds and the clock counts milliseconds: 1,500 ms would be 1.5. The
    // clock is not advanced in this test, so this value holds for all rows.
    const double now = static_cast<double>(clock.nowMs()) / 1000.0;
    const MusicResult<QString> unanswered = tl::unexpected(MusicCatalogError::loading(QStringLiteral("offline")));
    const QString resolvedUS = QStringLiteral("apple music storefront resolved=US via=musickit");

    struct Case {
        const char* name;
        Stored before;
        MusicResult<QString> framework;
        QString region;
        QString answer;
        // 0 shows that the stored code was used without asking the framework; such rows also
        // expect no log line.
        int frameworkCalls;
        QStringList lines;
        Stored after;
    };
    // The limit is 86,400 seconds: a code of exactly that age is asked for again, one of 86,399 is
    // used. A stored " gb\n" is answered as "gb", trimmed but not upper-cased, and stays stored as
    // it was, whereas a framework answer of " de\n" is both answered and stored as "DE". In the
    // last row the code is 90,000 seconds old, an hour past the limit; the region's "JP" is
    // answered, yet "GB" and its old time remain.
    const Case cases[] = {
        {"a day old is stale", {"GB", now - 86'400}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"a second younger is used", {"GB", now - 86'399}, QStringLiteral("us"), {}, "GB", 0, {}, {"GB", now - 86'399}},
        {"used trimmed, as it was stored", {" gb\n", now - 10}, QStringLiteral("us"), {}, "gb", 0, {}, {" gb\n", now - 10}},
        {"stored at 0", {"GB", 0}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"stored before 1970", {"GB", -5}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"no time stored", {"GB", std::nullopt}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"nothing stored", {}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"white space only", {" \t\n", now - 10}, QStringLiteral("us"), {}, "US", 1, {resolvedUS}, {"US", now}},
        {"lower-case answer stored upper-cased",
         {},
         QStringLiteral(" de\n"),
         {},
         "DE",
         1,
         {QStringLiteral("apple music storefront resolved=DE via=musickit")},
         {"DE", now}},
        {"no answer, no region",
         {},
         unanswered,
         {},
         "US",
         1,
         {QStringLiteral("apple music storefront fallback=US via=region")},
         {}},
        {"no answer, blank region",
         {},
         unanswered,
         QStringLiteral("  "),
         "US",
         1,
         {QStringLiteral("apple music storefront fallback=US via=region")},
         {}},
        {"blank answer, the region's",
         {},
         QStringLiteral("  "),
         QStringLiteral(" fr "),
         "FR",
         1,
         {QStringLiteral("apple music storefront fallback=FR via=region")},
         {}},
        {"a fallback leaves a stale code as it was",
         {"GB", now - 90'000},
         unanswered,
         QStringLiteral("jp"),
         "JP",
         1,
         {QStringLiteral("apple music storefront fallback=JP via=region")},
         {"GB", now - 90'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per row keeps one row's stored code from reaching the next. It is declared
        // before the defaults, so it is removed after they are gone.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        // Only what the row names is written, which leaves the key truly absent for rows such as
        // "no time stored".
        if (c.before.code) {
            defaults.setString(kCodeKey, *c.before.code);
        }
        if (c.before.at) {
            defaults.setDouble(kStoredAtKey, *c.before.at);
        }
        FakeMusicCatalog catalog;
        catalog.countryCode = c.framework;
        QStringList lines;

        // The callback holds lines by reference, which works because waitFor does not return
        // before the coroutine has finished.
        const QString answer = QCoro::waitFor(AppleMusicStorefront::current(
            catalog, defaults, clock, c.region, [&lines](const QString& line) { lines.append(line); }));

        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(catalog.count(QStringLiteral("storefront")), c.frameworkCalls);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(storedIn(defaults), c.after);
    }
}

// A fallback is never stored, so every call asks the framework again; a
// framework answer lasts the day on the clock.
TEST(AppleMusicStorefront, FrameworkAnswerLastsADayFallbacksAskEveryTime)
{
    ManualClock clock;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    FakeMusicCatalog catalog;
    catalog.countryCode = tl::unexpected(MusicCatalogError::loading(QStringLiteral("offline")));
    // The catalogue is captured by reference, so a new countryCode set below takes effect from the
    // next call that asks.
    const auto current = [&] { return QCoro::waitFor(AppleMusicStorefront::current(catalog, defaults, clock, {}, [](const QString&) {})); };

    EXPECT_EQ(current(), QStringLiteral("US"));
    EXPECT_EQ(current(), QStringLiteral("US"));
    // Two calls, two questions: the first "US" was a fallback and left nothing to reuse.
    EXPECT_EQ(catalog.count(QStringLiteral("storefront")), 2);

    catalog.countryCode = QStringLiteral("se");
    EXPECT_EQ(current(), QStringLiteral("SE"));
    // After 23 hours the code is 82,800 seconds old, so "SE" is still answered and the count stays
    // at 3 although the framework would now say "no". One more hour makes exactly 86,400, and the
    // fourth question brings "NO".
    clock.advance(std::chrono::hours(23));
    catalog.countryCode = QStringLiteral("no");
    EXPECT_EQ(current(), QStringLiteral("SE"));
    EXPECT_EQ(catalog.count(QStringLiteral("storefront")), 3);
    clock.advance(std::chrono::hours(1));
    EXPECT_EQ(current(), QStringLiteral("NO"));
    EXPECT_EQ(catalog.count(QStringLiteral("storefront")), 4);

    // What is stored survives the defaults being opened again.
    defaults.sync();
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.ini")));
    // The last stored code is expected, "NO", which has replaced "SE".
    EXPECT_EQ(reread.stringValue(QString::fromLatin1(AppleMusicStorefront::codeKey)), QStringLiteral("NO"));
}
