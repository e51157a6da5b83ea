/*
 * Checks the decisions behind syncing with the Music app as plain function calls: the tests build
 * readings, displayed states and small structs, pass the time in as a number where it matters, and
 * compare what comes back. The groups follow a reading towards the display: whether it calls for
 * an extra probe, whether it fits the expected selection, whether its metadata must be looked up,
 * how it changes the repeat mode, and which part of it is published. The last two cover the idle
 * state to fall back on and what the end of a sync repairs. No timer or event loop runs, so each
 * result depends on the arguments alone.
 */
#include "nowplaying/drivers/MusicSyncPolicy.h"

#include "nowplaying/MusicIdentityPolicy.h"

#include "tests/support/MusicReadings.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace larkspin::music_sync_policy_test {

using namespace MusicSyncPolicy;

// The hex letters matter: upper-casing P gives a different string, which the ID comparison further
// down relies on to show that case is ignored.
const QString P = QStringLiteral("00000000000000aa");
const QString Q = QStringLiteral("00000000000000bb");

TEST(MusicProbes, TrackEndingArmsInTheLastSecondsOfLongTracksAtMostEveryTwoSeconds)
{
    const PlayerState display = test::musicDisplay(u"Song"_qs, u"playing"_qs, 100, 180);
    EXPECT_TRUE(shouldArmTrackEndingRefresh(test::musicReading(u"Song"_qs, u"playing"_qs, 178.8, 180), display, 10, 0));
    // Only the last argument differs from the call above. With 9 instead of 0 the previous refresh
    // is 10 - 9 = 1 second ago, inside the two-second spacing, so the same reading is refused.
    EXPECT_FALSE(
        shouldArmTrackEndingRefresh(test::musicReading(u"Song"_qs, u"playing"_qs, 178.8, 180), display, 10, 9));
    // Half a second is left here, less than the 1.2 seconds of the first call, and still nothing
    // is armed: closeness to the end is not enough when the track is this short.
    EXPECT_FALSE(shouldArmTrackEndingRefresh(test::musicReading(u"Song"_qs, u"playing"_qs, 18.5, 19), display, 10, 0));
    EXPECT_FALSE(shouldArmTrackEndingRefresh(test::musicReading(u"Song"_qs, u"paused"_qs, 178.8, 180), display, 10, 0));
    // The display's position counts when it is the larger one.
    EXPECT_TRUE(shouldArmTrackEndingRefresh(test::musicReading(u"Song"_qs, u"playing"_qs, 100, 180),
                                            test::musicDisplay(u"Song"_qs, u"playing"_qs, 179, 180), 10, 0));
}

TEST(MusicProbes, AutoAdvanceNeedsTheDisplayNearTheEndAndTheReadingAtTheStart)
{
    struct Case {
        double shownPosition;
        double shownDuration;
        double readPosition;
        bool probes;
    };
    // The shown position must reach the larger of duration - 2.5 and 0.9 * duration. For 180
    // seconds these are 177.5 and 162, so 171 passes the second but not the first and is refused.
    // For 15 seconds they are 12.5 and 13.5; 14.5 passes both, so that row is refused for the
    // track's length alone. On the reading's side 0.5 counts as the start and 2.5 does not, while
    // a negative position does.
    const Case cases[] = {
        {171, 180, 0.5, false}, // threshold is the larger of 177.5 and 162
        {178, 180, 0.5, true},  {178, 180, 2.5, false}, {178, 180, 0, true},
        {178, 180, -3, true},   {14.5, 15, 0.2, false}, // a 15 s track never probes
    };
    for (const Case& c : cases) {
        // The reading and the display get the same duration, so a row can fail only for its
        // positions or its length, not for two tracks that differ.
        EXPECT_EQ(
            shouldProbeAutoAdvance(test::musicReading(u"Song"_qs, u"playing"_qs, c.readPosition, c.shownDuration),
                                   test::musicDisplay(u"Song"_qs, u"playing"_qs, c.shownPosition, c.shownDuration)),
            c.probes)
            << c.shownPosition << "/" << c.shownDuration << " read " << c.readPosition;
    }
    // These are numbers that pass in the table, with a reading that says playing. Only the
    // display's paused state stops the probe.
    EXPECT_FALSE(shouldProbeAutoAdvance(test::musicReading(u"Song"_qs, u"playing"_qs, 0.5, 180),
                                        test::musicDisplay(u"Song"_qs, u"paused"_qs, 178, 180)));
}

TEST(MusicProbes, SameTrackByIDElseByTitleAndArtist)
{
    // Equal IDs win over different titles, and the comparison ignores case, as the display holds
    // the upper-case form.
    EXPECT_TRUE(matchesDisplayTrack(test::musicReading(u"Other"_qs, u"playing"_qs, 0, 0, P),
                                    test::musicDisplay(u"Song"_qs, u"playing"_qs, 0, 0, P.toUpper())));
    // Once both sides have an ID, an equal title and artist cannot make up for IDs that differ.
    EXPECT_FALSE(matchesDisplayTrack(test::musicReading(u"Song"_qs, u"playing"_qs, 0, 0, Q),
                                     test::musicDisplay(u"Song"_qs, u"playing"_qs, 0, 0, P)));
    // Without IDs the titles are compared leniently: the "(Official Video)" suffix and the capital
    // letter do not count. The reading's artist is emptied while the display has one, so a missing
    // artist does not prevent a match.
    MusicNowPlaying noArtist = test::musicReading(u"Song (Official Video)"_qs, u"playing"_qs, 0, 0);
    noArtist.artist.clear();
    EXPECT_TRUE(matchesDisplayTrack(noArtist, test::musicDisplay(u"song"_qs, u"playing"_qs, 0, 0)));
    // A display without a title matches nothing, even when the artists would agree.
    EXPECT_FALSE(matchesDisplayTrack(test::musicReading(u"Song"_qs, u"playing"_qs, 0, 0),
                                     test::musicDisplay({}, u"playing"_qs, 0, 0)));
}

TEST(MusicProbes, PositionWrapFromWellIntoTheTrackBackToItsStart)
{
    struct Case {
        double before;
        double after;
        double duration;
        bool wraps;
    };
    // The two thresholds for 100 seconds are 100 - 3 = 97 and 0.82 * 100 = 82, so 95 passes only
    // the smaller one and does not wrap. The row from 100 to 2.5 begins at the very end and is
    // refused for where it lands, while landing on -1 still counts as the start.
    const Case cases[] = {
        {95, 1, 100, false},                    // the threshold is the larger of 97 and 82
        {98, 1, 100, true},   {9, 2, 10, true}, // a short track passes any position
        {7, 0.5, 100, false}, {100, 2.5, 100, false}, {98, -1, 100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldProbePositionWrap(test::musicReading(u"Song"_qs, u"playing"_qs, c.before, c.duration),
                                          test::musicReading(u"Song"_qs, u"playing"_qs, c.after, c.duration)),
                  c.wraps)
            << c.before << " -> " << c.after << " of " << c.duration;
    }
}

TEST(MusicProbes, AdvancingMarkKeepsTheOldDurationAndNeverANegativePosition)
{
    // The arguments after the display are the new position, the new duration and the update time.
    // The position -1 is raised to 0, and the duration 0 is taken as unknown, so the 180 already
    // shown stays.
    const PlayerState marked = autoAdvancePending(test::musicDisplay(u"Song"_qs, u"playing"_qs, 179, 180), -1, 0, 5000);
    EXPECT_TRUE(marked.pending);
    EXPECT_TRUE(marked.metaLoading);
    EXPECT_EQ(marked.position, 0);
    EXPECT_EQ(marked.duration, 180);
    EXPECT_EQ(marked.updated, 5000);
}

TEST(MusicExpectedSelection, TheCheckFollowsItsTable)
{
    using O = ExpectedCheck::Outcome;
    // Both expectations are made at time 100, so a row's age is its now minus 100. This one is
    // identified by the persistent ID, the next by a key made from title, artist and album.
    const ExpectedSelection byID{QStringLiteral("music:") + P, 100, u"Song"_qs, u"Artist"_qs, u"Album"_qs, P};
    // The key comes from the same policy function that names selections without an ID, so the test
    // does not depend on the key's format.
    const ExpectedSelection byMeta{MusicIdentityPolicy::musicSelectionKey({}, u"Song"_qs, u"Artist"_qs, u"Album"_qs),
                                   100,
                                   u"Song"_qs,
                                   u"Artist"_qs,
                                   u"Album"_qs,
                                   {}};
    struct Case {
        const char* what;
        ExpectedSelection expected;
        QString pid;
        QString title;
        QString artist;
        QString album;
        double now;
        O outcome;
        const char* log;
        const char* refresh;
    };
    // The first three rows use the same diverging ID and differ in age. At 8.5 seconds the log
    // speaks of expiry, so age is checked before the ID; at 1.0 second the live state is accepted;
    // at 0.5 second the reading is dropped and a refresh is requested. Without an ID a differing
    // title is tolerated a little longer: it is dropped at an age of 1.1 seconds and accepted at
    // 1.2. The row with another album goes on without clearing, so the expectation stays in force.
    const Case cases[] = {
        {"expired", byID, Q, u"Other"_qs, u"Artist"_qs, u"Album"_qs, 108.5, O::clearAndGoOn,
         "music expected selection expired key=music:00000000000000aa", ""},
        {"id diverged late", byID, Q, u"Other"_qs, u"X"_qs, u"Y"_qs, 101.0, O::clearAndGoOn,
         "music expected pid diverged; accepting live state expected=00000000000000aa got=00000000000000bb", ""},
        {"id diverged early", byID, Q, u"Other"_qs, u"X"_qs, u"Y"_qs, 100.5, O::drop,
         "music poll stale pid expected=00000000000000aa got=00000000000000bb key=music:00000000000000bb",
         "expected-pid-mismatch"},
        {"empty key", byMeta, {}, {}, {}, {}, 100.5, O::drop, "", "expected-empty"},
        {"matched by id, any title", byID, P, u"Whatever"_qs, u"X"_qs, u"Y"_qs, 100.5, O::clearAndGoOn,
         "music expected matched key=music:00000000000000aa title=Whatever", ""},
        {"same song, another album", byMeta, {}, u"Song"_qs, u"Artist"_qs, u"Other album"_qs, 100.5, O::goOn, "", ""},
        {"title differs early",
         byMeta,
         {},
         u"Old"_qs,
         u"Artist"_qs,
         u"Album"_qs,
         101.1,
         O::drop,
         "",
         "expected-mismatch"},
        {"title differs late", byMeta, {}, u"Old"_qs, u"Artist"_qs, u"Album"_qs, 101.2, O::clearAndGoOn, "", ""},
    };
    for (const Case& c : cases) {
        const ExpectedCheck check = checkExpected(c.expected, c.pid, c.title, c.artist, c.album, c.now);
        EXPECT_EQ(check.outcome, c.outcome) << c.what;
        // An empty log column means the line is not checked for that row. The refresh reason below
        // is compared for each row, so an empty string there requires that no refresh is
        // requested.
        if (*c.log) {
            EXPECT_EQ(check.logLine.toStdString(), c.log) << c.what;
        }
        EXPECT_EQ(check.refreshReason.toStdString(), c.refresh) << c.what;
    }
    // With nothing expected there is nothing to clear or drop, and the reading passes on.
    EXPECT_EQ(checkExpected(std::nullopt, P, u"Song"_qs, {}, {}, 0).outcome, O::goOn);
}

TEST(MusicExpectedSelection, MatchesByIDElseByTitleOnlyWithoutAReadingID)
{
    const ExpectedSelection byID{QStringLiteral("music:") + P, 0, u"Song"_qs, {}, {}, P};
    const ExpectedSelection byMeta{u"meta:x"_qs, 0, u"Song"_qs, {}, {}, {}};
    EXPECT_TRUE(matchesExpected(byID, P, u"other"_qs));
    // An expectation that has an ID does not fall back on the title when the reading has none,
    // although the titles agree apart from case.
    EXPECT_FALSE(matchesExpected(byID, {}, u"song"_qs));
    EXPECT_TRUE(matchesExpected(byMeta, {}, u"song"_qs));
    // The opposite case: the reading has an ID and the expectation has none. The title alone
    // decides only when both lack an ID.
    EXPECT_FALSE(matchesExpected(byMeta, Q, u"song"_qs));
    EXPECT_FALSE(matchesExpected(std::nullopt, P, u"song"_qs));
}

TEST(MusicHydration, ANewIDWithTheShownTitleOpensAFourSecondWindowOfSpacedLookUps)
{
    // The calls share this memory and change it, so their order and times are part of the test.
    // The first call opens the window at 100.0 and counts as a look-up.
    HydrationMemory memory;
    const PlayerState display = test::musicDisplay(u"Old"_qs, u"playing"_qs, 10, 200, P);
    const MusicNowPlaying stale = test::musicReading(u"Old"_qs, u"playing"_qs, 0.5, 200, Q);
    // The reading has the new ID Q but still the title shown for P, the sign that its metadata
    // lags behind its ID.
    EXPECT_TRUE(shouldHydrate(stale, display, P, memory, 100.0));
    EXPECT_FALSE(shouldHydrate(stale, display, P, memory, 100.2)); // 0.35 s apart
    // Within the window even a reading that no longer looks stale is looked up.
    EXPECT_TRUE(shouldHydrate(test::musicReading(u"New"_qs, u"playing"_qs, 1, 200, Q), display, P, memory, 100.4));
    // At 104.5 the window opened at 100.0 is 4.5 seconds old, past its four. The refusal also
    // empties the memory, so a later track change starts afresh.
    EXPECT_FALSE(shouldHydrate(test::musicReading(u"New"_qs, u"playing"_qs, 1, 200, Q), display, P, memory, 104.5));
    EXPECT_FALSE(memory.persistentID.has_value());
}

TEST(MusicHydration, SteadyPlaybackOfTheShownIDIsNeverLookedUp)
{
    HydrationMemory memory;
    const PlayerState display = test::musicDisplay(u"Song"_qs, u"playing"_qs, 10, 200, P);
    // The calls are a second apart, well over the 0.35 seconds between look-ups, so it is the
    // unchanged ID that refuses them and not the spacing.
    for (double t = 100; t < 110; t += 1.0) {
        EXPECT_FALSE(
            shouldHydrate(test::musicReading(u"Song"_qs, u"playing"_qs, t - 90, 200, P), display, P, memory, t));
    }
    // Nor a reading without any ID.
    EXPECT_FALSE(shouldHydrate(test::musicReading(u"Song"_qs, u"playing"_qs, 1, 200), display, P, memory, 120));
}

TEST(MusicHydration, ALookUpFillsOnlyWhatItFound)
{
    QString title = QStringLiteral("Old");
    QString artist = QStringLiteral("Band");
    QString album = QStringLiteral("Record");
    // A title of one space counts as not found: the call returns false and leaves the old title in
    // place.
    EXPECT_FALSE(fillFromMetadata(MusicTrackMetadata{u" "_qs, {}, {}}, title, artist, album));
    EXPECT_EQ(title.toStdString(), "Old");
    // The found title is trimmed before it is stored. The empty artist leaves "Band" alone, so one
    // call can replace some fields and keep others.
    EXPECT_TRUE(fillFromMetadata(MusicTrackMetadata{u" New "_qs, {}, u"Other"_qs}, title, artist, album));
    EXPECT_EQ(title.toStdString(), "New");
    EXPECT_EQ(artist.toStdString(), "Band");
    EXPECT_EQ(album.toStdString(), "Other");
}

TEST(MusicRepeatHold, AnAppThatSaysOffNeverReplacesAShownMode)
{
    // A hold lists the mode shown, the mode held against the app if there is one, and the time the
    // hold ends.
    struct Case {
        const char* what;
        RepeatHold hold;
        RepeatModeState incoming;
        RepeatHold after;
    };
    const double now = 100;
    // With now at 100, a hold until 105 is in force and one until 99 has expired. In the first row
    // the held mode overrules the app's off. In the second the app reports the held mode, so the
    // hold is dropped and its time returns to 0. The expired row drops it as well, yet still keeps
    // "all" against the app's off. In the last row the app's "one" is shown even though off is
    // held, and the hold remains.
    const Case cases[] = {
        {"held one against off",
         {RepeatModeState::off, RepeatModeState::one, 105},
         RepeatModeState::off,
         {RepeatModeState::one, RepeatModeState::one, 105}},
        {"app confirms the hold",
         {RepeatModeState::one, RepeatModeState::one, 105},
         RepeatModeState::one,
         {RepeatModeState::one, std::nullopt, 0}},
        {"expired hold, off keeps all",
         {RepeatModeState::all, RepeatModeState::one, 99},
         RepeatModeState::off,
         {RepeatModeState::all, std::nullopt, 0}},
        {"no hold, app says all",
         {RepeatModeState::off, std::nullopt, 0},
         RepeatModeState::all,
         {RepeatModeState::all, std::nullopt, 0}},
        {"held off, app says one",
         {RepeatModeState::off, RepeatModeState::off, 105},
         RepeatModeState::one,
         {RepeatModeState::one, RepeatModeState::off, 105}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyReadingRepeat(c.hold, c.incoming, now), c.after) << c.what;
    }
}

TEST(MusicPublication, LightUpdatesMoveOnlyWhatMovedEnough)
{
    PlayerState current = test::musicDisplay(u"Song"_qs, u"playing"_qs, 30.0, 180);
    PlayerState built = current;
    built.position = 30.1;
    // A move of 0.1 seconds is too small to publish, so no state comes back; the full second below
    // is enough.
    EXPECT_FALSE(lightUpdate(current, built, true, 1).has_value());
    built.position = 31.0;
    std::optional<PlayerState> moved = lightUpdate(current, built, true, 7);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->position, 31.0);
    // The last argument becomes the state's update time.
    EXPECT_EQ(moved->updated, 7);
    // A repeat-one wrap moves the position at once.
    current.position = 179.5;
    // The change here is 178.9 seconds backwards. Its size counts and not its direction, otherwise
    // the shown position would stay at the end.
    built.position = 0.6;
    moved = lightUpdate(current, built, true, 8);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->position, 0.6);
    // The state moves alone.
    built = current;
    built.state = QStringLiteral("paused");
    moved = lightUpdate(current, built, false, 9);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->state.toStdString(), "paused");
    EXPECT_EQ(moved->position, 179.5);
}

TEST(MusicPublication, SignatureJoinsTheNineFields)
{
    PlayerState s = test::musicDisplay(u"Song"_qs, u"playing"_qs, 3, 180, P);
    s.album = QStringLiteral("Album");
    s.artURL = QStringLiteral("https://a/b.jpg");
    s.refreshURL = QStringLiteral("music:") + P;
    s.metaLoading = true;
    // The trailing 1 is the metaLoading flag set above; flags are written as 0 or 1 after the text
    // fields.
    EXPECT_EQ(signature(s).toStdString(),
              "playing|Song|Artist|Album|https://a/b.jpg|music:00000000000000aa|music:00000000000000aa|0|1");
    // Position and duration are not part of the signature, so the normal progress of a track does
    // not look like a new state.
    PlayerState moved = s;
    moved.position = 100;
    moved.duration = 1;
    EXPECT_EQ(signature(moved), signature(s));
}

TEST(MusicFallback, TheCachedTrackIdleElseTheDisplayIdle)
{
    PlayerState display = test::musicDisplay(u"Shown"_qs, u"playing"_qs, 12, 200, P);
    display.url = QStringLiteral("music:") + P;
    // The cache gets a title and an artist but no ID, so the result combines cached text with the
    // display's address.
    MusicCache cache;
    cache.title = QStringLiteral("Cached");
    cache.artist = QStringLiteral("Band");
    PlayerState out = fallbackState(display, cache, true);
    EXPECT_EQ(out.track.toStdString(), "Cached");
    EXPECT_EQ(out.state.toStdString(), "idle");
    EXPECT_TRUE(out.pending);
    // A cache without an ID leaves the display's address.
    EXPECT_EQ(out.url, display.url);
    // Without an ID the refresh address is the key made from the cached title and artist, with
    // album and duration left empty.
    EXPECT_EQ(out.refreshURL, MusicIdentityPolicy::musicTrackKey({}, u"Cached"_qs, u"Band"_qs, {}, 0));
    // Without a cache the shown track stays and only its state turns idle. The last argument is
    // returned as the pending flag.
    out = fallbackState(display, std::nullopt, false);
    EXPECT_EQ(out.track.toStdString(), "Shown");
    EXPECT_EQ(out.state.toStdString(), "idle");
    EXPECT_FALSE(out.pending);
}

TEST(MusicSyncEnd, WhatATimeOutRepairsDependsOnWhatTheSyncExpected)
{
    const PlayerState paused = test::musicDisplay(u"Song"_qs, u"paused"_qs, 1, 100);
    const PlayerState playing = test::musicDisplay(u"Song"_qs, u"playing"_qs, 1, 100);
    struct Case {
        const char* reason;
        std::optional<QString> expected;
        PlayerState display;
        bool skipSettle;
        bool playOnce;
        bool clearsLoading;
    };
    // Reason, expected state and display decide together. A time-out that expected nothing skips
    // settling. One that expected playing while the display is paused asks for one more play, and
    // none if the display already plays. A poll time-out can ask for that play too, but does not
    // clear the loading mark. A source switch clears the mark and asks for no play, even with
    // playing expected and paused shown.
    const Case cases[] = {
        {"timeout", std::nullopt, paused, true, false, true},
        {"timeout", u"playing"_qs, paused, false, true, true},
        {"timeout", u"playing"_qs, playing, false, false, true},
        {"timeout", u"paused"_qs, paused, false, false, true},
        {"poll-timeout", std::nullopt, paused, false, false, false},
        {"poll-timeout", u"playing"_qs, paused, false, true, false},
        {"source-switch", u"playing"_qs, paused, false, false, true},
        {"prepare-mode", std::nullopt, paused, false, false, true},
        {"state-confirmed", u"playing"_qs, paused, false, false, false},
    };
    for (const Case& c : cases) {
        const SyncEnd end = syncEnd(QString::fromLatin1(c.reason), c.expected, c.display);
        EXPECT_EQ(end.skipSettle, c.skipSettle) << c.reason;
        EXPECT_EQ(end.playOnce, c.playOnce) << c.reason;
        EXPECT_EQ(end.clearsLoading, c.clearsLoading) << c.reason;
    }
}

} // namespace larkspin::music_sync_policy_test
