/*
 * Runs a playlist session through sequences of player readings and checks what it plays, which
 * context stays active and what it logs. A test enters a playlist at some track, reports states
 * with sync() and lets time pass with after(), so that delays and windows build up across calls.
 * Results collect in plays, musicLog and appLog, which tests clear by hand where earlier entries
 * would blur a comparison. Order matters throughout: the first idle or mismatch reading only
 * starts a wait, and a later reading has to arrive for anything to happen.
 */
#include "MusicPlaylistSessionFixture.h"

namespace larkspin::test {
namespace {

const QString kP1 = QStringLiteral("p1");

// With p1 and track 1, enforce-next and idle-transition give "playlist enforce-next
// reason=idle-transition playlist=p1 target=" and the key of track 1. The four values go into one
// arg() call, so a percent sign inside a value is not taken for a placeholder.
QString enforceLine(const char* what, const char* reason, const QString& playlist, int track)
{
    return QStringLiteral("playlist %1 reason=%2 playlist=%3 target=%4")
        .arg(QLatin1String(what), QLatin1String(reason), playlist, keyOf(track));
}

// The Music app playing a song the list does not hold, with a title but no
// Music ID.
PlayerState outsiderWithoutID()
{
    // url stays unset, so there is no ID to judge by. That makes even a regular playlist wait,
    // where an outsider with an ID would end the context at once.
    PlayerState s;
    s.state = QStringLiteral("playing");
    s.track = QStringLiteral("Someone Else's Song");
    s.artist = QStringLiteral("Another Artist");
    return s;
}

class MusicPlaylistSyncTest : public MusicPlaylistSessionFixture {
protected:
    // The index tells two kinds of start apart: a step to the next track is expected without one,
    // a repeat with the position of the track it starts.
    PlayCall played(int track, const QString& playlist, std::optional<qsizetype> index = std::nullopt)
    {
        return {libraryTrack(track).id, playlist, index};
    }

    // Idle from now until just past its delay: nothing may start before.
    void idleThroughDelay()
    {
        // Compares counts because a test may call this again when earlier plays are already
        // recorded. The first idle starts the wait, the one at 949 ms is ignored and the one at
        // 950 ms acts. No idle wait may be running on entry, or the start would come too early and
        // fail the check.
        const qsizetype before = plays.size();
        sync(idle());
        after(949);
        sync(idle());
        EXPECT_EQ(plays.size(), before) << "idle acted before its delay";
        after(1);
        sync(idle());
    }
};

TEST_F(MusicPlaylistSyncTest, IdleForLongerThanItsDelayStartsTheNextTrackThenWaitsForTheSwitch)
{
    enter(kP1, 4, 0);
    idleThroughDelay();
    EXPECT_EQ(plays, (QList<PlayCall>{played(1, kP1)}));
    EXPECT_EQ(musicLog, (QStringList{enforceLine("enforce-next", "idle-transition", kP1, 1)}));
    EXPECT_EQ(session->activeTrackId(), keyOf(1));

    // The app is still switching: idle changes nothing for the 2.4 s window,
    // and past it idle is timed afresh.
    after(2399);
    sync(idle());
    after(1);
    idleThroughDelay();
    EXPECT_EQ(plays, (QList<PlayCall>{played(1, kP1), played(2, kP1)}));
}

TEST_F(MusicPlaylistSyncTest, AScratchQueuePlayShieldsTheContextForItsLongerWindow)
{
    enter(kP1, 4, 0);
    // Were the window the usual 2400 ms, the idle at 7999 ms would already start the wait. It
    // would then reach 950 ms at the check inside idleThroughDelay(), which expects no play yet.
    session->setPendingSelection(QStringLiteral("music:") + persistentID(0), std::chrono::milliseconds(8000));
    sync(idle());
    after(7999);
    sync(idle());
    after(1);
    idleThroughDelay();
    EXPECT_EQ(plays, (QList<PlayCall>{played(1, kP1)}));
}

TEST_F(MusicPlaylistSyncTest, AMemberMovesTheContextAlongAndEndsEveryWait)
{
    enter(QStringLiteral("mix-1"), 4, 0);
    sync(outsiderWithoutID());
    // The 5000 ms that pass below lie between the 1800 ms mismatch delay and this 8000 ms window.
    // A mismatch that survived would start a track at the second outsider, and a pending track
    // that survived would keep both idles from counting. The final target is track 3 because the
    // context has moved on to track 2.
    session->setPendingSelection(persistentID(3), std::chrono::milliseconds(8000));
    sync(playing(2));
    EXPECT_EQ(session->activeTrackId(), keyOf(2));
    EXPECT_TRUE(session->visitedTrackIDs().contains(keyOf(2)));

    // Neither the mismatch nor the pending track outlives a member update:
    // the outsider is a first sighting again, and idle is timed at once.
    after(5000);
    sync(outsiderWithoutID());
    sync(idle());
    after(950);
    sync(idle());
    EXPECT_EQ(musicLog, (QStringList{
                            "playlist mismatch detected for mix-1; waiting for stabilization",
                            "playlist mismatch detected for mix-1; waiting for stabilization",
                            enforceLine("enforce-next", "idle-transition", QStringLiteral("mix-1"), 3),
                        }));
}

TEST_F(MusicPlaylistSyncTest, AFollowedTitleWithoutAnIDFindsItsTrack)
{
    enter(kP1, 4, 0);
    PlayerState byTitle = playing(2);
    // Without the url only title and artist are left to match. The title also carries a suffix, so
    // a plain comparison with the list's own title would not be enough.
    byTitle.url.clear();
    byTitle.track = QStringLiteral("Song 2 (Official Video)");
    sync(byTitle);
    EXPECT_EQ(session->activeTrackId(), keyOf(2));
}

TEST_F(MusicPlaylistSyncTest, AMismatchInAMixWaitsItsDelayThenStartsTheNextTrack)
{
    enter(QStringLiteral("mix-1"), 4, 0);
    // Track 99 has an ID that the list lacks. In a mix this starts a wait, whereas the same
    // reading ends a regular playlist immediately, as the next test shows.
    sync(playing(99));
    after(1799);
    sync(playing(99));
    EXPECT_TRUE(plays.isEmpty());
    after(1);
    sync(playing(99));
    EXPECT_EQ(plays, (QList<PlayCall>{played(1, QStringLiteral("mix-1"))}));
    EXPECT_EQ(musicLog, (QStringList{
                            "playlist mismatch detected for mix-1; waiting for stabilization",
                            enforceLine("enforce-next", "mismatch-persisted", QStringLiteral("mix-1"), 1),
                        }));
}

TEST_F(MusicPlaylistSyncTest, LeavingARegularPlaylistEndsTheContextAtOnce)
{
    enter(kP1, 4, 1);
    // The whole log is compared below, so whatever was written up to here has to go first.
    appLog.clear();
    sync(playing(99));
    EXPECT_EQ(session->activePlaylistId(), std::nullopt);
    EXPECT_TRUE(plays.isEmpty());
    EXPECT_EQ(musicLog, (QStringList{"playlist context auto-exit: now playing left active playlist p1"}));
    EXPECT_EQ(appLog, (QStringList{"queue: queue exit source=music playlist=p1 reason=left-active-playlist"}));
}

TEST_F(MusicPlaylistSyncTest, AnIdleAppAfterTheLastTrackRepeatsAsItsModeSays)
{
    struct Case {
        const char* repeat;
        bool shuffle;
        std::optional<PlayCall> play; // none: the context ends
        QString line;
    };
    // Entering four tracks at index 3 completes the cycle, so the very first idle acts, with no
    // 950 ms wait. Repeat all starts over at index 0, repeat one stays on index 3, and off ends
    // the context.
    const Case cases[] = {
        {"all", false, PlayCall{libraryTrack(0).id, kP1, 0}, enforceLine("repeat-all", "cycle-complete", kP1, 0)},
        {"one", false, PlayCall{libraryTrack(3).id, kP1, 3}, enforceLine("repeat-one", "cycle-complete", kP1, 3)},
        {"off", false, std::nullopt, QStringLiteral("playlist context auto-exit: idle after cycle completion p1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        make();
        musicLog.clear();
        plays.clear();
        enter(kP1, 4, 3);
        sync(idle(), QString::fromLatin1(c.repeat));
        EXPECT_EQ(musicLog, QStringList{c.line});
        if (c.play) {
            EXPECT_EQ(plays, QList<PlayCall>{*c.play});
            // Starting over under repeat all must empty the visited set, or the new cycle would
            // count as played already. Repeat one is exempt from this check.
            EXPECT_TRUE(session->visitedTrackIDs().isEmpty() || QLatin1String(c.repeat) == QLatin1String("one"));
            EXPECT_EQ(session->activePlaylistId(), kP1);
        } else {
            EXPECT_TRUE(plays.isEmpty());
            EXPECT_EQ(session->activePlaylistId(), std::nullopt);
        }
    }
}

TEST_F(MusicPlaylistSyncTest, RepeatAllWithShuffleRestartsOnAnotherTrack)
{
    // One lucky pick proves little. If a restart could choose any of the four tracks evenly, it
    // would miss the current one in all twelve seeds about 3 percent of the time (0.75 to the
    // power of 12).
    for (unsigned seed = 0; seed < 12; ++seed) {
        make(seed);
        session->toggleShuffle();
        const Playlist playlist = enter(kP1, 4, 0);
        for (int i = 0; i < 3; ++i) {
            session->advance(playlist, 1);
        }
        ASSERT_TRUE(session->isPlaylistCycleCompleted());
        // Read before the sync, which starts another track and moves the active one.
        const QString current = *session->activeTrackId();
        plays.clear();
        sync(idle(), QStringLiteral("all"));
        ASSERT_EQ(plays.size(), 1);
        EXPECT_NE(indexKey(playlist.items.at(*plays.first().index)), current);
        EXPECT_TRUE(session->visitedTrackIDs().isEmpty());
    }
}

TEST_F(MusicPlaylistSyncTest, RepeatOneReplaysTheTrackWhereverTheAppWent)
{
    // Track 2 belongs to the list and 99 does not. Both must bring back track 1 as a drift, so
    // under repeat one an outsider does not end a regular playlist.
    for (int elsewhere : {2, 99}) {
        SCOPED_TRACE(elsewhere);
        make();
        enter(kP1, 4, 1);
        sync(playing(elsewhere), QStringLiteral("one"));
        EXPECT_EQ(plays, (QList<PlayCall>{played(1, kP1, 1)}));
        EXPECT_EQ(musicLog, QStringList{enforceLine("repeat-one", "repeat-one-drift", kP1, 1)});
        EXPECT_EQ(session->activeTrackId(), keyOf(1));
        plays.clear();
        musicLog.clear();
    }
}

TEST_F(MusicPlaylistSyncTest, LeavingACompletedMixRepeatsOrEndsWithoutWaiting)
{
    enter(QStringLiteral("mix-1"), 3, 2);
    sync(playing(99), QStringLiteral("all"));
    EXPECT_EQ(plays, (QList<PlayCall>{played(0, QStringLiteral("mix-1"), 0)}));

    make();
    enter(QStringLiteral("mix-1"), 3, 2);
    // The log is not cleared between the two halves, hence the look at its last line only.
    sync(playing(99), QStringLiteral("off"));
    EXPECT_EQ(session->activePlaylistId(), std::nullopt);
    EXPECT_EQ(musicLog.last(), QStringLiteral("playlist context auto-exit: now playing left completed playlist mix-1"));
}

TEST_F(MusicPlaylistSyncTest, LandingOnThePendingTrackEndsItsWindow)
{
    enter(kP1, 4, 0);
    // Tracks 50 and 60 are both outside the four-track list, so only the pending selection keeps
    // this regular playlist active. No time passes in between, which means the final exit comes
    // from the landing and not from an expired window.
    session->setPendingSelection(persistentID(50), std::chrono::milliseconds(8000));
    sync(playing(60)); // not the pending track: still switching
    EXPECT_EQ(session->activePlaylistId(), kP1);
    sync(playing(50)); // landed
    EXPECT_EQ(session->activePlaylistId(), kP1);
    // Without the pending track, an outsider is judged at once.
    sync(playing(60));
    EXPECT_EQ(session->activePlaylistId(), std::nullopt);
}

TEST_F(MusicPlaylistSyncTest, ChangesNothingForOtherSourcesStatesOrAnUnknownTrack)
{
    enter(kP1, 4, 0);
    // If this idle counted, the idle reported 5000 ms later would be far past its delay and start
    // a track. Likewise, track 99 from the wrong source or in the stopped state would end the
    // context if it were judged.
    session->syncWithPlayback(idle(), PlaybackSource::spotify, QStringLiteral("off"));
    after(5000);
    session->syncWithPlayback(playing(99), PlaybackSource::localFiles, QStringLiteral("off"));
    sync(playing(99, QStringLiteral("stopped")));
    sync(idle()); // the first idle the context saw
    after(949);
    sync(idle());
    // Had this empty reading started a mismatch wait, the outsider 5000 ms later would trigger the
    // next track. The log must show a first sighting instead.
    PlayerState nothing;
    nothing.state = QStringLiteral("playing");
    sync(nothing); // no ID, no title: nothing to judge, no wait started
    after(5000);
    sync(outsiderWithoutID());
    EXPECT_TRUE(plays.isEmpty());
    EXPECT_EQ(session->activePlaylistId(), kP1);
    EXPECT_EQ(musicLog, (QStringList{"playlist mismatch detected for p1; waiting for stabilization"}));
}

TEST_F(MusicPlaylistSyncTest, WithNoNextTrackAndNoRepeatAPersistingMismatchEndsTheContext)
{
    enter(QStringLiteral("mix-1"), 2, 1);
    // Shuffle on and off again leaves the last track current with the
    // cycle open (only it was visited), so stepping on finds nothing.
    session->toggleShuffle();
    session->toggleShuffle();
    // Guards the setup: with a completed cycle the outsider would exit at once as
    // left-completed-playlist, and the path through the 1800 ms wait would go untested.
    ASSERT_FALSE(session->isPlaylistCycleCompleted());
    sync(outsiderWithoutID());
    after(1800);
    sync(outsiderWithoutID());
    EXPECT_TRUE(plays.isEmpty());
    EXPECT_EQ(session->activePlaylistId(), std::nullopt);
    EXPECT_EQ(musicLog.last(),
              QStringLiteral("playlist context auto-exit: mismatch persisted and no next track for mix-1"));
    EXPECT_EQ(appLog.last(), QStringLiteral("queue: queue exit source=music playlist=mix-1 reason=mismatch-no-next"));
}

} // namespace
} // namespace larkspin::test
