/*
 * Checks the decisions between a player's notification or poll and what is put on display. A
 * loosely typed map first becomes a reading, or nothing if it says too little. Further tests then
 * decide whether such a reading is stale, which position to show, whether a recent notification
 * outranks a poll, and what state to show at once. Times are passed in as plain numbers, so
 * nothing waits for a clock and each age can be worked out from the arguments. The tests share
 * only two constant IDs and can run in any order.
 */
#include "nowplaying/drivers/MusicSnapshotPolicy.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>
#include "tests/support/MusicReadings.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin::music_snapshot_policy_test {

using namespace MusicSnapshotPolicy;

// The current repeat mode matters only when the map has no repeat entry, so most tests leave it at
// off.
std::optional<MusicNowPlaying> read(const QVariantMap& info, RepeatModeState current = RepeatModeState::off)
{
    return musicSnapshotFromPlayerInfo(info, current);
}

// Stricter than the name says: negative numbers fail as well. The finite check is needed because
// positive infinity would pass the comparison with zero.
bool allFinite(const MusicNowPlaying& r)
{
    return std::isfinite(r.position) && std::isfinite(r.duration) && r.position >= 0 && r.duration >= 0;
}

TEST(MusicPlayerInfo, KeysInAnyCaseAndTheNamedConversions)
{
    const std::optional<MusicNowPlaying> r = read({{u"Player State"_qs, u"Playing"_qs},
                                                   {u"NAME"_qs, u"  Song  "_qs},
                                                   {u"artist"_qs, u"Band"_qs},
                                                   {u"Total Time"_qs, 215000},
                                                   {u"Database ID"_qs, 12345}},
                                                  RepeatModeState::all);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state.toStdString(), "playing");
    EXPECT_EQ(r->title.toStdString(), "Song");
    EXPECT_EQ(r->artist.toStdString(), "Band");
    // 215000 is taken as milliseconds and divided by 1000. The map has no position entry, so the
    // position is 0.
    EXPECT_EQ(r->duration, 215);
    EXPECT_EQ(r->position, 0);
    // No persistent ID: the database ID, normalised.
    EXPECT_EQ(r->persistentID.toStdString(), "0000000000003039");
    // Without a repeat entry the coordinator's own mode.
    EXPECT_EQ(r->repeatMode.toStdString(), "all");
}

TEST(MusicPlayerInfo, ValuesReadAsTheyAreMeant)
{
    struct Case {
        const char* what;
        QVariantMap info;
        // Names the part of the reading to compare. A name that the chain below does not test for
        // ends in its last branch, the repeat mode.
        const char* field;
        QString expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The size of a total time decides its unit: 900 stays as it is, while 215000 in the test
    // above becomes 215. A value that cannot be used does not end the search, so an infinite
    // "Total Time" gives way to "Duration" with 30, and a list under "Name" gives way to "Title".
    // QVariantMap sorts its keys by character code, which puts "Name" before "name" and makes
    // "Upper" win.
    const Case cases[] = {
        {"900 stays seconds", {{u"Name"_qs, u"S"_qs}, {u"Total Time"_qs, 900}}, "duration", u"900"_qs},
        {"text number", {{u"Name"_qs, u"S"_qs}, {u"Duration"_qs, u" 12.5 "_qs}}, "duration", u"12.5"_qs},
        {"decimal comma is no number", {{u"Name"_qs, u"S"_qs}, {u"Duration"_qs, u"12,5"_qs}}, "duration", u"0"_qs},
        {"nan text", {{u"Name"_qs, u"S"_qs}, {u"Player Position"_qs, u"nan"_qs}}, "position", u"0"_qs},
        {"inf text", {{u"Name"_qs, u"S"_qs}, {u"Player Position"_qs, u"inf"_qs}}, "position", u"0"_qs},
        {"overflowing text", {{u"Name"_qs, u"S"_qs}, {u"Player Position"_qs, u"1e999"_qs}}, "position", u"0"_qs},
        {"nan number", {{u"Name"_qs, u"S"_qs}, {u"Player Position"_qs, nan}}, "position", u"0"_qs},
        {"inf number falls to the next key",
         {{u"Name"_qs, u"S"_qs}, {u"Total Time"_qs, inf}, {u"Duration"_qs, 30}},
         "duration",
         u"30"_qs},
        {"negative", {{u"Name"_qs, u"S"_qs}, {u"Elapsed Time"_qs, -4}}, "position", u"0"_qs},
        {"a list is skipped", {{u"Name"_qs, QVariantList{1, 2}}, {u"Title"_qs, u"T"_qs}}, "title", u"T"_qs},
        {"blank text is skipped", {{u"Name"_qs, u"  "_qs}, {u"Track Name"_qs, u"T"_qs}}, "title", u"T"_qs},
        {"number as title text", {{u"Name"_qs, 42}}, "title", u"42"_qs},
        {"other states stop", {{u"Name"_qs, u"S"_qs}, {u"State"_qs, u"Fast forwarding"_qs}}, "state", u"stopped"_qs},
        {"repeat one", {{u"Name"_qs, u"S"_qs}, {u"Song Repeat"_qs, u"one"_qs}}, "repeat", u"one"_qs},
        {"first key in key order wins", {{u"Name"_qs, u"Upper"_qs}, {u"name"_qs, u"lower"_qs}}, "title", u"Upper"_qs},
    };
    for (const Case& c : cases) {
        const std::optional<MusicNowPlaying> r = read(c.info);
        ASSERT_TRUE(r) << c.what;
        const QString field = QString::fromLatin1(c.field);
        QString got;
        if (field == u"duration") {
            // Numbers are compared as text so that one expected field serves all cases; 12.5
            // becomes "12.5" and 900 becomes "900".
            got = QString::number(r->duration);
        } else if (field == u"position") {
            got = QString::number(r->position);
        } else if (field == u"title") {
            got = r->title;
        } else if (field == u"state") {
            got = r->state;
        } else {
            got = r->repeatMode;
        }
        EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.what;
        EXPECT_TRUE(allFinite(*r)) << c.what;
    }
}

// A stopped player needs some track text to give a reading. A total time alone is not enough, but
// an album alone is.
TEST(MusicPlayerInfo, NoReadingForNothingOrAStoppedPlayerWithoutTrackData)
{
    EXPECT_FALSE(musicSnapshotFromPlayerInfo(std::nullopt, RepeatModeState::off));
    EXPECT_FALSE(read({}));
    EXPECT_FALSE(read({{u"Player State"_qs, u"Stopped"_qs}}));
    EXPECT_FALSE(read({{u"player state"_qs, u"STOPPED"_qs}, {u"Total Time"_qs, 100}}));
    EXPECT_TRUE(read({{u"Player State"_qs, u"Stopped"_qs}, {u"Album"_qs, u"A"_qs}}));
}

// Maps of every value kind under keys that collide after lower-casing: no
// crash, and every number in the reading finite.
TEST(MusicPlayerInfo, AnyMapGivesAFiniteReadingOrNone)
{
    // Several keys differ only in case, such as "NAME" and "name". QVariantMap keeps both, so one
    // map can hold two values for the same field.
    const QStringList keys{u"Player State"_qs, u"state"_qs,           u"NAME"_qs,
                           u"name"_qs,         u"Artist"_qs,          u"ALBUM"_qs,
                           u"PersistentID"_qs, u"persistent id"_qs,   u"Database ID"_qs,
                           u"Track ID"_qs,     u"Player Position"_qs, u"elapsed time"_qs,
                           u"Total Time"_qs,   u"duration"_qs,        u"Song Repeat"_qs,
                           u"Other"_qs};
    // Mixes texts that look like numbers, numbers at the limits of their types, and kinds that are
    // neither text nor number. The last value is long but consists only of line breaks, so it is
    // blank after trimming.
    const QVariantList values{u"playing"_qs,
                              u"PAUSED"_qs,
                              u""_qs,
                              u"nan"_qs,
                              u"-inf"_qs,
                              u"1e999"_qs,
                              u"12,5"_qs,
                              u"0x10"_qs,
                              u"3.5e2"_qs,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<qint64>::min(),
                              std::numeric_limits<quint64>::max(),
                              true,
                              QVariant(),
                              QVariantList{u"x"_qs},
                              QVariantMap{{u"a"_qs, 1}},
                              QByteArray("bytes"),
                              QUrl(u"https://example.invalid"_qs),
                              QDateTime::fromMSecsSinceEpoch(0),
                              QString(5000, QChar(u'\n'))};
    // The fixed seed repeats the same sequence on each run, so the round printed on failure can be
    // found again.
    QRandomGenerator random(51);
    for (int round = 0; round < 3000; ++round) {
        QVariantMap info;
        // The upper bound is exclusive, so this gives 0 to 8 entries. A key drawn twice overwrites
        // its earlier value, which can leave the map smaller.
        const int entries = random.bounded(0, 9);
        for (int i = 0; i < entries; ++i) {
            info.insert(keys[random.bounded(keys.size())], values[random.bounded(values.size())]);
        }
        // No reading is a valid outcome. When there is one, state and repeat mode must also come
        // from their fixed sets, whatever text was in the map.
        if (const std::optional<MusicNowPlaying> r = read(info)) {
            ASSERT_TRUE(allFinite(*r)) << round;
            ASSERT_TRUE(r->state == u"playing" || r->state == u"paused" || r->state == u"stopped");
            ASSERT_TRUE(r->repeatMode == u"off" || r->repeatMode == u"all" || r->repeatMode == u"one");
        }
    }
}

// Two different IDs, already in the 16-digit lower-case form, so they can be compared directly
// with IDs in readings and URLs.
const QString P = QStringLiteral("00000000000000aa");
const QString Q = QStringLiteral("00000000000000bb");

TEST(MusicPlayerInfoStale, TheShownTitleWithoutAnIDRightAfterASkipOrAtTheWrap)
{
    // The skip is timed at 100.0. At 100.5 a reading that repeats the shown title without an ID is
    // taken as a leftover of the old track; at 102.5, 2.5 seconds after the skip, it is accepted.
    // The same reading with an ID is accepted even at 100.5.
    SyncFacts skip{true, true, std::nullopt, 100.0, 0};
    const PlayerState shown = test::musicDisplay(u"Song"_qs, u"playing"_qs, 50, 200);
    EXPECT_TRUE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 0, 200), shown, skip, 100.5));
    EXPECT_FALSE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 0, 200, P), shown, skip, 100.5));
    EXPECT_FALSE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 0, 200), shown, skip, 102.5));

    SyncFacts none{true, false, std::nullopt, 0, 0};
    // With no skip under way, the wrap alone makes the reading stale: the display is at 199 of 200
    // and the reading has the same title at 1.
    const PlayerState atEnd = test::musicDisplay(u"Song"_qs, u"playing"_qs, 199, 200);
    EXPECT_TRUE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 1, 200), atEnd, none, 10));
    // Inside the window after a timed-out skip everything is taken.
    SyncFacts accepting{true, false, std::nullopt, 0, 11};
    EXPECT_FALSE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 1, 200), atEnd, accepting, 10));
    // Another source and no sync: never stale, never anything.
    SyncFacts elsewhere{false, false, std::nullopt, 0, 0};
    EXPECT_FALSE(isStalePlayerInfo(test::musicReading(u"Song"_qs, u"playing"_qs, 1, 200), atEnd, elsewhere, 10));
}

// Keeping the shown position avoids a jump back to the start when a player briefly reports zero in
// the middle of a track. It must not hide a real restart, so a display close to the end lets the
// zero through.
TEST(MusicPosition, AReportedZeroOfTheShownTrackIsAHiccupUnlessItWrapped)
{
    struct Case {
        const char* what;
        double incoming;
        QString state;
        QString pid;
        QString title;
        PlayerState shown;
        double expected;
    };
    // 0.05 already counts as zero, while 3.5 is a real position. With the display at 42 of 200 the
    // zero is dropped and 42 stays; at 199 of 200 it is a wrap and 0.05 is used. At 0.9 there is
    // nothing worth keeping, so 0 is used. A position that is not a number becomes 0 for another
    // track.
    const Case cases[] = {
        {"same id mid-track", 0.05, u"playing"_qs, P, u"Song"_qs,
         test::musicDisplay(u"Song"_qs, u"playing"_qs, 42, 200, P), 42},
        {"same id at the end", 0.05, u"playing"_qs, P, u"Song"_qs,
         test::musicDisplay(u"Song"_qs, u"playing"_qs, 199, 200, P), 0.05},
        {"another track", 0, u"playing"_qs, Q, u"Other"_qs, test::musicDisplay(u"Song"_qs, u"playing"_qs, 42, 200, P),
         0},
        {"idle, no identity", 0, u"idle"_qs, {}, {}, test::musicDisplay(u"Song"_qs, u"playing"_qs, 42, 200), 42},
        {"a real position", 3.5, u"playing"_qs, P, u"Song"_qs,
         test::musicDisplay(u"Song"_qs, u"playing"_qs, 42, 200, P), 3.5},
        {"display near the start", 0, u"playing"_qs, P, u"Song"_qs,
         test::musicDisplay(u"Song"_qs, u"playing"_qs, 0.9, 200, P), 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), u"playing"_qs, Q, u"Other"_qs,
         test::musicDisplay(u"Song"_qs, u"playing"_qs, 42, 200, P), 0},
    };
    for (const Case& c : cases) {
        // The artist is left empty along with the title, so the idle case carries no identity at
        // all. Comparing doubles exactly works because the result is one of the given positions or
        // 0, not a computed value.
        EXPECT_EQ(resolvedDisplayPosition(c.incoming, c.state, c.pid, c.title,
                                          c.title.isEmpty() ? QString() : u"Artist"_qs, c.shown),
                  c.expected)
            << c.what;
    }
}

TEST(MusicPlayerInfoPreference, ARecentNotificationBeatsAPollStillShowingTheOldTrack)
{
    const SyncFacts facts{true, false, std::nullopt, 0, 0};
    const PlayerState shown = test::musicDisplay(u"Old"_qs, u"playing"_qs, 100, 200, P);
    // The notification dates from 100.0, so it is 1 second old at 101.0 and 2 seconds old at
    // 102.0. The second time is still below the 102.5 stored here, so it is the age limit that
    // lets the poll win.
    const RecentPlayerInfo info{test::musicReading(u"New"_qs, u"playing"_qs, 0.5, 180, Q), 100.0, 102.5};
    // The poll still has the shown title and ID, with the position moved on from 100 to 101. That
    // is how a player looks before it catches up with the change.
    const MusicNowPlaying polled = test::musicReading(u"Old"_qs, u"playing"_qs, 101, 200, P);
    EXPECT_TRUE(preferredRecentPlayerInfo(info, polled, shown, facts, 101.0));
    // Past 1.8 s the poll wins.
    EXPECT_FALSE(preferredRecentPlayerInfo(info, polled, shown, facts, 102.0));
    // The same persistent ID: the poll is used.
    EXPECT_FALSE(
        preferredRecentPlayerInfo(RecentPlayerInfo{test::musicReading(u"Old"_qs, u"playing"_qs, 0, 200, P), 100, 102.5},
                                  polled, shown, facts, 101.0));
    // Another source: never.
    EXPECT_FALSE(preferredRecentPlayerInfo(info, polled, shown, SyncFacts{false, false, std::nullopt, 0, 0}, 101.0));
}

TEST(MusicFastPath, ShowsTheBroadcastTrackAtOnceMarkedLoadingWhenNew)
{
    PlayerState shown = test::musicDisplay(u"Old"_qs, u"playing"_qs, 100, 200, P);
    // Starts with the old track's URL, so the check below proves that it is replaced and not
    // merely filled in when empty.
    shown.refreshURL = QStringLiteral("music:") + P;
    // The title is trimmed, both URLs are built from the new ID, and the last argument, 777, is
    // stored as the update time.
    const std::optional<PlayerState> next =
        fastPathState(test::musicReading(u" New "_qs, u"playing"_qs, 0.4, 180, Q), shown, false, 777);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->track.toStdString(), "New");
    EXPECT_EQ(next->url.toStdString(), "music:00000000000000bb");
    EXPECT_EQ(next->refreshURL.toStdString(), "music:00000000000000bb");
    EXPECT_TRUE(next->metaLoading);
    EXPECT_EQ(next->duration, 180);
    EXPECT_EQ(next->updated, 777);
    MusicNowPlaying blank = test::musicReading({}, u"playing"_qs, 0, 0);
    // The helper call names no artist or album, so both are cleared here to leave a reading
    // without any text. A playing state alone must not produce something to show.
    blank.artist.clear();
    blank.album.clear();
    EXPECT_FALSE(fastPathState(blank, shown, false, 1));
}

} // namespace larkspin::music_snapshot_policy_test
