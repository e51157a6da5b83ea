/*
 * Checks the date rules of the seasons, the Halloween week and the New Year midnight, then the
 * decorations planned for a season on a surface. The functions under test get the instant and the
 * zone as arguments and read no clock, so the tables can name any date. localInstant turns a row's
 * wall-clock time into an instant, and the same row is run in two zones far apart to show that
 * local time decides.
 */
#include "ui/chrome/SeasonalPolicy.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::SeasonalPolicy;

namespace {

// Both zones are fixed offsets, UTC+13 and UTC-8, 21 hours apart. With no daylight saving, the
// July and October rows keep the same offsets as the winter ones.
const QTimeZone seasonAuckland(13 * 3600);
const QTimeZone seasonLosAngeles(-8 * 3600);

// The same arguments give a different instant in each zone: 18 December 00:00 is 17 December 11:00
// UTC at UTC+13, but 18 December 08:00 UTC at UTC-8.
Clock::TimePoint localInstant(const QTimeZone& zone, int year, int month, int day, int h = 0, int m = 0, int s = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(h, m, s), zone);
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// A typed empty optional, so that it can stand in the tables and be passed to plan as well as
// compared with a result.
const std::optional<Season> noSeason;

} // namespace

TEST(SeasonalPolicy, SeasonsBeginAndEndAtLocalMidnightInEachZone)
{
    // Boundaries come in pairs, the last minute before and the first minute after, so a change
    // that is off by one day or one minute fails a row.
    const struct {
        int year, month, day, h, m;
        std::optional<Season> season;
    } cases[] = {
        { 2026, 12, 17, 23, 59, noSeason },
        { 2026, 12, 18, 0, 0, Season::christmas },
        { 2026, 12, 30, 23, 59, Season::christmas },
        { 2026, 12, 31, 0, 0, Season::newYear },
        { 2027, 1, 1, 12, 0, Season::newYear },
        { 2027, 1, 2, 23, 59, Season::newYear },
        { 2027, 1, 3, 0, 0, noSeason },
        { 2026, 7, 14, 12, 0, noSeason },
    };
    for (const QTimeZone& zone : { seasonAuckland, seasonLosAngeles }) {
        for (const auto& c : cases) {
            EXPECT_EQ(season(localInstant(zone, c.year, c.month, c.day, c.h, c.m), zone), c.season)
                << zone.id().constData() << " " << c.month << "/" << c.day << " " << c.h << ":" << c.m;
        }
    }
}

TEST(SeasonalPolicy, TheZoneDecidesTheSeasonOfOneInstant)
{
    // 2 January 23:30 in Los Angeles is already 3 January in Auckland.
    const Clock::TimePoint instant = localInstant(seasonLosAngeles, 2027, 1, 2, 23, 30);
    // The instant is 3 January 07:30 UTC, which is 20:30 on that day at UTC+13, past the end of
    // newYear at 3 January 00:00.
    EXPECT_EQ(season(instant, seasonLosAngeles), Season::newYear);
    EXPECT_EQ(season(instant, seasonAuckland), noSeason);
    // 17 December 20:00 in Los Angeles is 18 December in Auckland.
    const Clock::TimePoint evening = localInstant(seasonLosAngeles, 2026, 12, 17, 20, 0);
    // Here the instant is 18 December 04:00 UTC, or 17:00 on that day at UTC+13.
    EXPECT_EQ(season(evening, seasonLosAngeles), noSeason);
    EXPECT_EQ(season(evening, seasonAuckland), Season::christmas);
}

TEST(SeasonalPolicy, HalloweenWeekRunsFromThirtyFirstOctoberToSeventhNovember)
{
    // The week covers the whole of 7 November: 23:59 is still inside and 8 November 00:00 is out.
    const struct {
        int month, day, h, m;
        bool halloween;
    } cases[] = {
        { 10, 30, 23, 59, false }, { 10, 31, 0, 0, true }, { 11, 1, 12, 0, true },
        { 11, 7, 23, 59, true },   { 11, 8, 0, 0, false },
    };
    for (const QTimeZone& zone : { seasonAuckland, seasonLosAngeles }) {
        for (const auto& c : cases) {
            const Clock::TimePoint t = localInstant(zone, 2026, c.month, c.day, c.h, c.m);
            EXPECT_EQ(isHalloweenWeek(t, zone), c.halloween) << c.month << "/" << c.day;
            // Never both a season and the Halloween week.
            EXPECT_EQ(season(t, zone), noSeason);
        }
    }
}

TEST(SeasonalPolicy, PlanTable)
{
    // Turns a plan into the names of its set flags, joined by spaces in the order of this list.
    // The expected strings below must keep that order, and a decoration added to Plan needs an
    // entry here before the table can show it.
    const auto flags = [](const Plan& p) {
        QStringList on;
        const std::pair<const char*, bool> all[] = {
            { "snow", p.snow },           { "reindeer", p.reindeer },
            { "rimLights", p.rimLights }, { "baubles", p.baubles },
            { "tree", p.tree },           { "reindeerCrossing", p.reindeerCrossing },
            { "eavesLights", p.eavesLights }, { "goldSeekBar", p.goldSeekBar },
            { "fireworks", p.fireworks }, { "headerBurst", p.headerBurst },
            { "confetti", p.confetti },   { "goldBars", p.goldBars },
            { "sideBursts", p.sideBursts },
        };
        for (const auto& [name, set] : all) {
            if (set) {
                on << QString::fromLatin1(name);
            }
        }
        return on.join(QLatin1Char(' '));
    };
    const struct {
        Season season;
        Surface surface;
        const char* flags;
    } cases[] = {
        { Season::christmas, Surface::compact, "reindeer rimLights" },
        { Season::christmas, Surface::artwork, "snow reindeer rimLights baubles tree" },
        { Season::christmas, Surface::popover, "snow reindeer rimLights baubles tree" },
        { Season::christmas, Surface::notch, "reindeerCrossing eavesLights" },
        { Season::newYear, Surface::compact, "goldSeekBar fireworks confetti" },
        { Season::newYear, Surface::artwork, "goldSeekBar fireworks headerBurst confetti" },
        { Season::newYear, Surface::popover, "goldSeekBar fireworks headerBurst confetti" },
        { Season::newYear, Surface::notch, "confetti goldBars sideBursts" },
    };
    for (const auto& c : cases) {
        const std::optional<Plan> moving = plan(c.season, c.surface, false);
        const std::optional<Plan> still = plan(c.season, c.surface, true);
        // Both plans are dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(moving && still);
        EXPECT_EQ(flags(*moving), QString::fromLatin1(c.flags)) << int(c.season) << int(c.surface);
        EXPECT_EQ(moving->season, c.season);
        EXPECT_TRUE(moving->animates);
        // Reduce motion stills the same decorations; it removes noSeason.
        EXPECT_FALSE(still->animates);
        // Clearing animates on a copy and comparing whole plans shows that reduce motion changes
        // no other field that Plan's equality looks at.
        Plan stilled = *moving;
        stilled.animates = false;
        EXPECT_EQ(*still, stilled);
    }
    // Without a season there is no plan at all, rather than a plan with its flags off.
    for (Surface s : { Surface::compact, Surface::artwork, Surface::popover, Surface::notch }) {
        EXPECT_EQ(plan(noSeason, s, false), std::nullopt);
    }
}

TEST(SeasonalPolicy, NewYearMidnightCountsOnlyAShortForwardStepIntoFirstJanuary)
{
    const QTimeZone& z = seasonLosAngeles;
    // A crossing needs three things: time moves forward, by at most 120 s, and the local year
    // changes to a new one. From 23:58:01 to 00:00:01 is 120 s and counts, while starting one
    // second earlier makes it 121 s and does not. The last two rows are short forward steps of 15
    // s that stay within one year.
    const struct {
        Clock::TimePoint from, to;
        bool crossed;
        const char* what;
    } cases[] = {
        { localInstant(z, 2026, 12, 31, 23, 59, 50), localInstant(z, 2027, 1, 1, 0, 0, 5), true, "15 s over midnight" },
        { localInstant(z, 2027, 1, 1, 0, 0, 5), localInstant(z, 2026, 12, 31, 23, 59, 50), false, "backwards" },
        { localInstant(z, 2027, 1, 1, 0, 0, 5), localInstant(z, 2027, 1, 1, 0, 0, 5), false, "equal" },
        { localInstant(z, 2026, 12, 31, 23, 58, 0), localInstant(z, 2027, 1, 1, 0, 0, 1), false, "121 s" },
        { localInstant(z, 2026, 12, 31, 23, 58, 1), localInstant(z, 2027, 1, 1, 0, 0, 1), true, "exactly 120 s" },
        { localInstant(z, 2027, 1, 1, 0, 0, 1), localInstant(z, 2027, 1, 1, 0, 0, 16), false, "same year" },
        { localInstant(z, 2026, 6, 30, 23, 59, 50), localInstant(z, 2026, 7, 1, 0, 0, 5), false, "another midnight" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crossedNewYearMidnight(c.from, c.to, z), c.crossed) << c.what;
    }
    // Midnight in Los Angeles is 21:00 in Auckland: no crossing there.
    EXPECT_FALSE(crossedNewYearMidnight(cases[0].from, cases[0].to, seasonAuckland));
}

TEST(SeasonalPolicy, MomentKeyIsTheSongABarAndTheMidnightTick)
{
    // The key is the song, a bar and the tick, so the same song gets a new key when the tick goes
    // up.
    EXPECT_EQ(momentKey(QStringLiteral("Song 7"), 2), QStringLiteral("Song 7|2"));
    // A midnight with nothing playing still gives a new key.
    EXPECT_EQ(momentKey(QString(), 1), QStringLiteral("|1"));
}
