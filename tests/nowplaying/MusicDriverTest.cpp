/*
 * Drives the coordinator through the Music app's life on a manual clock: commands, late or missing
 * readings, broadcasts, consent, repeat, seek and source switches. A test begins with one landed
 * reading, changes the fake app or sends an action, lets time pass, and compares the shown state
 * with the log and with the calls and scripts the fake recorded. Checks made right after an
 * action, with no step between, pin the prediction; those after a step pin what the app's readings
 * made of it. Delays and answers of the fake have to be set before the read or command they are
 * meant for.
 */
#include "tests/nowplaying/MusicDriverFixture.h"

namespace larkspin::music_driver_test {


// ---------------------------------------------------------------- play, pause, skip

TEST_F(MusicDriverTest, APauseShowsAtOnceAndTheFirstPausedReadingConfirmsIt)
{
    // The fake follows the toggle by itself, so the next reading says "paused" and can confirm the
    // prediction without help from the test.
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_EQ(shown().track.toStdString(), "Song");
    ASSERT_EQ(shown().state.toStdString(), "playing");

    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "paused") << "the prediction shows in the same turn";
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(musicDriver->isSyncingAction());
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 1);

    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=state-confirmed"_qs, u"nowplaying"_qs));
    EXPECT_EQ(shown().state.toStdString(), "paused");
    EXPECT_FALSE(shown().pending);
    // Nothing sends play afterwards, not even at the sync's limit.
    step(2s);
    // A toggle is a call of its own and not a script, so any entry here would be an extra play or
    // skip.
    EXPECT_TRUE(music.scripts.empty());
    EXPECT_EQ(music.current->state.toStdString(), "paused");
}

TEST_F(MusicDriverTest, PlayFromPausedSendsTheResumeScriptAndFromStoppedPlaysTheRememberedTrack)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 10, 200, P));
    service->send(PlayerAction::resume);
    EXPECT_EQ(shown().state.toStdString(), "playing");
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_EQ(asked(u"ensureMusicRunning"_qs), 1);
    EXPECT_EQ(asked(u"playTrack"_qs), 0);
    // Set by hand so that the next reading agrees with the prediction and ends the sync.
    music.current->state = QStringLiteral("playing");
    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=state-confirmed"_qs, u"nowplaying"_qs));

    // The app stopped: its current track may be gone, so the shown one is
    // played by its ID, for a resume and for a toggle alike.
    music.current->state = QStringLiteral("stopped");
    // A stopped app is shown as "idle"; waiting for that makes sure the driver knows of the stop
    // before the next command.
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs; }));
    service->send(PlayerAction::resume);
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), QStringList{P});
    EXPECT_TRUE(loggedMusic(u"music resume: player stopped, re-targeting remembered track"_qs));
    // The resume predicted "playing". The toggle must wait until that sync is over and the stop
    // shows again, or it would act on the prediction.
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs && !shown().pending; }));
    service->send(PlayerAction::toggle);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), (QStringList{P, P}));
    EXPECT_TRUE(loggedMusic(u"music toggle: player stopped, re-targeting remembered track"_qs));
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 0) << "a stopped player is not toggled";
}

TEST_F(MusicDriverTest, NextSendsItsScriptAndTheNewTrackEndsTheSyncAtOnce)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    service->send(PlayerAction::next);
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(shown().metaLoading);
    EXPECT_TRUE(logged(u"music sync start reason=next"_qs, u"nowplaying"_qs));

    // The ID changes from P to Q, and that alone proves the skip: the sync ends as track-changed
    // without waiting for its limit.
    music.current = musicReading(u"Next Song"_qs, u"playing"_qs, 0.3, 180, Q);
    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=track-changed"_qs, u"nowplaying"_qs));
    EXPECT_EQ(shown().track.toStdString(), "Next Song");
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    EXPECT_FALSE(shown().pending);
}

TEST_F(MusicDriverTest, ASkipTheAppNeverConfirmsEndsAtItsLimitAndTakesReadingsAsTheyCome)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    // The app stays on its track and names it without an ID: within the
    // sync such readings are taken for stale.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 31, 200);
    service->send(PlayerAction::next);
    // The sync's limit is 1.2 s: at 1100 ms it is still open and refuses the reading, and the 200
    // ms that follow carry it past the limit.
    step(1100ms);
    EXPECT_TRUE(loggedMusic(
        u"music stale metadata ignored reason=music-track-change-stale-metadata title=Song artist=Artist"_qs));
    step(200ms);
    EXPECT_TRUE(logged(u"music sync end reason=timeout"_qs, u"nowplaying"_qs));
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=music-skip-settle aggressive=true"_qs));
    EXPECT_FALSE(shown().pending);
    EXPECT_EQ(count(MusicScripts::resume()), 0) << "a skip is never followed by a play";
}

TEST_F(MusicDriverTest, UpNextTakesPreviousAndNextBeforeTheApp)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    std::vector<PlayerAction> offered;
    // Returning true means the action was taken, so no script may go to the app, though the sync
    // still starts, under a reason of its own.
    musicDriver->setQueueTransportHandler([&offered](PlayerAction action) {
        offered.push_back(action);
        return true;
    });
    service->send(PlayerAction::prev);
    EXPECT_EQ(offered, std::vector<PlayerAction>{PlayerAction::prev});
    EXPECT_TRUE(music.scripts.empty());
    EXPECT_TRUE(logged(u"music sync start reason=playlist-prev"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, AChosenAddressPlaysItsMusicItemOrResumesTheApp)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    // The ID is passed in upper case and must reach the app as Q, in lower case.
    service->play(u"music:"_qs + Q.toUpper());
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), QStringList{Q}) << "played by its ID, normalised";
    service->play(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_qs);
    // The single resume belongs to the second address; the first was played by its ID without one.
    EXPECT_EQ(count(MusicScripts::resume()), 1) << "an address without a Music item resumes the app";
    EXPECT_TRUE(youtubeTab.sent().empty()) << "nothing of the YouTube road runs";
}

TEST_F(MusicDriverTest, APlayPauseTheAppCannotDoEndsInItsLines)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    // noContext and failed are handled differently: the first ends the sync with a status line at
    // once, the second is worth one attempt at the shown track.
    music.toggleAnswer = MusicToggleResult::noContext;
    service->send(PlayerAction::toggle);
    settle();
    EXPECT_TRUE(logged(u"music sync end reason=no-context"_qs, u"nowplaying"_qs));
    // An assertion, because the next line reads through the optional.
    ASSERT_TRUE(service->transientStatus());
    EXPECT_EQ(service->transientStatus()->primary.toStdString(), "Nothing playing in Music");

    // A failed toggle plays the shown track once; a second within 1.5 s ends
    // the sync instead.
    step(2s);
    music.toggleAnswer = MusicToggleResult::failed;
    service->send(PlayerAction::toggle);
    settle();
    EXPECT_EQ(asked(u"playTrack"_qs), 1);
    EXPECT_TRUE(loggedMusic(u"music toggle failed: re-targeting remembered track once"_qs));
    // Sent with no step after the failed one, so it falls inside the 1.5 s in which the shown
    // track is not played again.
    service->send(PlayerAction::toggle);
    settle();
    // Still 1: without that window, an app that keeps failing would be sent the same track at
    // every toggle.
    EXPECT_EQ(asked(u"playTrack"_qs), 1);
    EXPECT_TRUE(logged(u"music sync end reason=toggle-failed"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, APlayThatDoesNotTakeIsSentOnceMoreThenReported)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    // The app accepts the play and stays paused, so the readings keep contradicting the prediction
    // until the sync runs out.
    music.ignoresPlay = true;
    service->send(PlayerAction::resume);
    ASSERT_TRUE(
        runUntil([this] { return loggedMusic(u"music sync: re-targeted track landed paused, sending play once"_qs); }));
    // The user's own resume and the single repeat. A third would mean that the driver goes on
    // pushing an app that does not start.
    EXPECT_EQ(count(MusicScripts::resume()), 2);
    ASSERT_TRUE(runUntil([this] { return service->transientStatus().has_value(); }));
    EXPECT_EQ(service->transientStatus()->primary.toStdString(), "Music didn't start");
    EXPECT_EQ(service->transientStatus()->secondary.value_or(QString()).toStdString(), "Check the Music app");
}

TEST_F(MusicDriverTest, APlayOnceThatEndsAfterASwitchSendsNothing)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    music.ignoresPlay = true;
    service->send(PlayerAction::resume);
    // The sync times out at 1.2 s; the play-once read takes 1.5 s, and the
    // user picks Spotify meanwhile.
    step(1100ms);
    // Queued at 1100 ms, just before the sync runs out at 1.2 s, so that the read made then is the
    // slow one. It is still open when the source changes at 1300 ms.
    music.readDelays = {1500ms};
    step(200ms);
    switchTo(PlaybackSource::spotify);
    // Outlasts the 1.5 s read, so its answer does arrive while Spotify is the source.
    step(3s);
    EXPECT_FALSE(loggedMusic(u"music sync: re-targeted track landed paused, sending play once"_qs));
    // This one is the user's own resume; the read that would have led to a second answered too
    // late to count.
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_FALSE(service->transientStatus()) << "no Music line over Spotify";
}

TEST_F(MusicDriverTest, AToggleAnsweredAfterASwitchTouchesNothing)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    music.toggleAnswer = MusicToggleResult::noContext;
    // The answer comes 500 ms after the command, and the switch follows in the same turn, so the
    // noContext result lands when Music is no longer the source.
    music.toggleDelay = 500ms;
    service->send(PlayerAction::toggle);
    switchTo(PlaybackSource::spotify);
    step(1s);
    // The command itself did go out; only its late answer is ignored.
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 1);
    EXPECT_FALSE(service->transientStatus()) << "no Music line over Spotify";
}

// ---------------------------------------------------------------- track changes the app reports late

TEST_F(MusicDriverTest, AnAutoAdvanceWithTheOldTitleIsProbedUntilTheAppNamesTheNextTrack)
{
    // 2.2 s before the end, close enough for a jump back to the start to look like the next track.
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 197.8, 200, P));
    // The app moved on but still names the old track, without an ID, back at
    // the start.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 0.4, 200);
    ASSERT_TRUE(runUntil([this] { return loggedMusic(u"music auto-next probe started"_qs); }));
    EXPECT_EQ(shown().track.toStdString(), "Song") << "the late reading is not shown";
    music.current = musicReading(u"Late Title"_qs, u"playing"_qs, 0.6, 240, Q);
    ASSERT_TRUE(runUntil([this] { return shown().track == u"Late Title"_qs; }, 1s));
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    // Checks every published state and not just the last, since a wrong one could have shown for a
    // moment: "Song" at 0.4 s would be caught by the limit of 5.
    for (const PlayerState& state : published) {
        EXPECT_FALSE(state.track == u"Song"_qs && state.position < 5) << "the late reading never showed";
    }
}

TEST_F(MusicDriverTest, ARepeatOneWrapIsProbedThenShownBackAtTheStart)
{
    MusicNowPlaying looping = musicReading(u"Song"_qs, u"playing"_qs, 199.3, 200, P);
    // Set before the start so that the first reading already carries the mode. With it, the same
    // track back at the beginning is a possible answer and not only a late title.
    music.repeat = MusicRepeatMode::one;
    startPlaying(looping);
    ASSERT_EQ(service->repeatMode(), RepeatModeState::one);
    // The app loops the track: it starts again and still names it.
    looping.position = 0.6;
    music.current = looping;
    music.positionRuns = true;
    // The fake counts the position on from this moment, so the probe's readings move forward from
    // 0.6 s as a playing track's would.
    music.positionSince = manual.now();
    ASSERT_TRUE(runUntil([this] { return loggedMusic(u"music auto-next probe started"_qs); }));
    ASSERT_TRUE(runUntil([this] { return !shown().pending && shown().position < 5; }));
    EXPECT_EQ(shown().track.toStdString(), "Song");
    EXPECT_EQ(shown().state.toStdString(), "playing");
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
}

TEST_F(MusicDriverTest, ANewIDWithTheOldTitleIsLookedUpByItsID)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    MusicNowPlaying next = musicReading(u"Next Song"_qs, u"paused"_qs, 0, 180, Q);
    next.artist = QStringLiteral("Other Artist");
    // Filed under the new ID with another artist, so a shown "Other Artist" can only come from the
    // look-up. Its "paused" is not to be taken over.
    music.library[Q] = next;
    // The ID is already Q while the title is still the old one: the two contradict each other, and
    // the ID is the one to follow.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 1, 180, Q);
    ASSERT_TRUE(runUntil([this] { return shown().track == u"Next Song"_qs; }));
    EXPECT_EQ(shown().artist.toStdString(), "Other Artist");
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    EXPECT_GE(asked(u"fetchTrackMetadata"_qs), 1);
}

TEST_F(MusicDriverTest, ANewIDWithTheOldTitleThatNoLookUpNamesIsHeldForFourSeconds)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    // The library has no entry for Q, so the look-up cannot settle which of the ID and the title
    // is late.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 1, 180, Q);
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music hold stale metadata reason="_qs); }));
    EXPECT_EQ(shown().url, u"music:"_qs + P);
    // After the window the app's word is taken as it is.
    ASSERT_TRUE(runUntil([this] { return shown().url == u"music:"_qs + Q; }, 6s));
    EXPECT_EQ(shown().track.toStdString(), "Song");
}

TEST_F(MusicDriverTest, TenMinutesOfOneTrackPublishItOnceAndNeverLookItUp)
{
    // A length of 900 s keeps the end out of reach: 10 s plus ten minutes is 610 s, so no wrap or
    // advance disturbs the count.
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 900, P));
    music.positionRuns = true;
    music.positionSince = manual.now();
    // The cache is written once; a second write would bring the file back.
    service->waitForStateFiles();
    ASSERT_TRUE(QFile::remove(supportFile(QLatin1String(MusicCache::fileName))));
    const auto publishedAfterStart = published.size();
    const int readsBefore = asked(u"fetchNowPlaying"_qs);
    // 600 × 20 steps of 50 ms are 600 s. The coarser step keeps the number of turns at 12,000.
    for (int i = 0; i < 600 * 20; ++i) {
        advance(50ms);
    }
    // A second write, had there been one, must be on disk before the file is looked for.
    service->waitForStateFiles();
    const int reads = asked(u"fetchNowPlaying"_qs) - readsBefore;
    // The one metadata read is the artwork lookup's, once for the track: the
    // readings themselves never look the track up.
    EXPECT_EQ(asked(u"fetchTrackMetadata"_qs), 1);
    // Guards the checks around it: if polling had stopped, few publications and no look-ups would
    // prove nothing.
    EXPECT_GE(reads, 500);
    EXPECT_FALSE(QFile::exists(supportFile(QLatin1String(MusicCache::fileName))));
    // The reading runs with the ticker: besides the no-artwork placeholder,
    // at most a position nudge per reading, never a whole state again.
    EXPECT_LE(published.size() - publishedAfterStart, static_cast<std::size_t>(reads));
    for (auto i = publishedAfterStart; i < published.size(); ++i) {
        EXPECT_EQ(published[i].track.toStdString(), "Song");
        EXPECT_EQ(published[i].artPath.toStdString(), DriverHost::artworkClearMarker);
    }
}

// ---------------------------------------------------------------- an app that does not answer

TEST_F(MusicDriverTest, OneMissingReadingIsBridgedAndALongStallShowsTheCachedTrackIdle)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // One read that gives nothing: the reading before it stands.
    music.readDelays = {5s};
    step(3500ms);
    EXPECT_EQ(shown().state.toStdString(), "playing");
    // From here on no read answers, and one missing reading turns into a stall. The track is kept
    // from the cache, but it is no longer claimed to be playing.
    music.answersReads = false;
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs; }, 10s));
    EXPECT_EQ(shown().track.toStdString(), "Song") << "the cached track";
    EXPECT_TRUE(logged(u"music: no nowPlaying"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, ASyncWithoutReadingsEndsAsAPollTimeout)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    music.answersReads = false;
    // The silence begins well before the skip, so the sync starts without a fresh reading and gets
    // none afterwards.
    step(3s);
    service->send(PlayerAction::next);
    ASSERT_TRUE(runUntil([this] { return !musicDriver->isSyncingAction(); }));
    // Either limit may be reached first. What must hold is that the sync ends and the pending mark
    // goes, even though no reading ever settles it.
    EXPECT_TRUE(logged(u"music sync end reason=timeout"_qs, u"nowplaying"_qs)
                || logged(u"music sync end reason=poll-timeout"_qs, u"nowplaying"_qs));
    ASSERT_TRUE(runUntil([this] { return !shown().pending; }));
}

TEST_F(MusicDriverTest, AnOlderPollThatAnswersLastIsDropped)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // The loop's next read is slow; a seek's read starts after it, when the
    // app already plays another track, and answers first.
    music.readDelays = {900ms};
    const int reads = asked(u"fetchNowPlaying"_qs);
    // The slow read has to be under way before the app's track changes, or it would report the new
    // one.
    ASSERT_TRUE(runUntil([&] { return asked(u"fetchNowPlaying"_qs) > reads; }));
    music.current = musicReading(u"Newer"_qs, u"playing"_qs, 5, 200, Q);
    service->seek(5);
    // At 400 ms the seek's read has answered and the slow one, due at 900 ms, has not. The further
    // second lets it finish.
    step(400ms);
    ASSERT_EQ(shown().track.toStdString(), "Newer");
    // The slow read answers "Song" last: it is dropped.
    step(1s);
    EXPECT_EQ(shown().track.toStdString(), "Newer");
}

// ---------------------------------------------------------------- a track chosen here

TEST_F(MusicDriverTest, AChosenTrackShowsAtOnceAndOutlastsTheAppsLateReadings)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    // Announces the track before the app plays it. Until a reading with the ID Q arrives, those
    // that still name P are refused, so the screen does not jump back to "Song".
    musicDriver->registerExpectedMusicSelection(Q, u"Chosen"_qs, u"Artist"_qs, u"Album"_qs, std::nullopt,
                                                u"playlist"_qs);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(loggedMusic(u"music selection expected key=music:00000000000000bb reason=playlist title=Chosen"_qs));
    // The app still plays the old track for a moment.
    step(500ms);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    // The refusal rests on the ID: bb is expected and aa was read.
    EXPECT_TRUE(loggedStart(u"music poll stale pid expected=00000000000000bb got=00000000000000aa"_qs));
    music.current = musicReading(u"Chosen"_qs, u"playing"_qs, 0.2, 210, Q);
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music expected matched key=music:00000000000000bb"_qs); }));
    step(200ms);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    EXPECT_FALSE(shown().pending);
    // No cover anywhere: the placeholder replaces the loading mark in time.
    ASSERT_TRUE(runUntil([this] { return !shown().metaLoading; }, 6s));
    EXPECT_EQ(shown().artPath.toStdString(), DriverHost::artworkClearMarker);
}

// ---------------------------------------------------------------- broadcasts

QVariantMap playerInfo(const QString& state, const QString& name, double position, double totalMs,
                       const QString& pid = {})
{
    // The position is in seconds but the total time in milliseconds, so 185000 stands for a track
    // of 185 s.
    QVariantMap info{{u"Player State"_qs, state},
                     {u"Name"_qs, name},
                     {u"Artist"_qs, u"Artist"_qs},
                     {u"Player Position"_qs, position},
                     {u"Total Time"_qs, totalMs}};
    // Without an ID the key is missing altogether, rather than present with an empty value.
    if (!pid.isEmpty()) {
        info.insert(u"PersistentID"_qs, pid);
    }
    return info;
}

TEST_F(MusicDriverTest, ABroadcastShowsItsTrackAtOnceAndBeatsAPollStillOnTheOldOne)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Broadcast"_qs, 0, 185000, Q));
    // No time has passed since the post, so this can only come from the broadcast.
    EXPECT_EQ(shown().track.toStdString(), "Broadcast") << "shown without waiting for a poll";
    EXPECT_EQ(shown().duration, 185);
    // The next poll still reads the old track: the broadcast stands.
    step(1s);
    EXPECT_EQ(shown().track.toStdString(), "Broadcast");
    // The fake app still holds "Song", so each poll contradicts the broadcast, and the log shows
    // that the driver chose between them.
    EXPECT_TRUE(loggedStart(u"music poll preferred recent player-info title=Broadcast over polled=Song"_qs));
}

TEST_F(MusicDriverTest, AStaleBroadcastAtTheWrapIsIgnoredAndTheAppAskedAgain)
{
    // About a second before the end: a broadcast of the same title at 1 s, without an ID, may be a
    // late message about the old track.
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 198.9, 200, P));
    const auto reads = asked(u"fetchNowPlaying"_qs);
    // Posted under the iTunes name, where the other tests use the Music one: both must reach the
    // driver.
    musicBroadcasts.post(u"com.apple.iTunes.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Song"_qs, 1, 200000));
    EXPECT_TRUE(loggedMusic(u"music player-info stale ignored state=playing title=Song"_qs));
    step(100ms);
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=music-player-info-stale aggressive=true"_qs));
    // The stale message is not simply dropped: a track change is likely at this point, so the app
    // itself is asked.
    EXPECT_GT(asked(u"fetchNowPlaying"_qs), reads);
}

TEST_F(MusicDriverTest, BroadcastsWhileAnotherSourcePlaysChangeNothing)
{
    localFiles.snapshot = track(u"Local"_qs, u"playing"_qs, 1, 100);
    start(PlaybackSource::localFiles);
    step(200ms);
    const auto reads = asked(u"fetchNowPlaying"_qs);
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Broadcast"_qs, 0, 185000, Q));
    // A broadcast without any info must pass just as quietly as one that names a track.
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, std::nullopt);
    step(500ms);
    EXPECT_EQ(shown().track.toStdString(), "Local");
    // Not even a read may follow, since the Music app is not the source.
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), reads);
}

// ---------------------------------------------------------------- consent

TEST_F(MusicDriverTest, ACommandWhileConsentIsOpenIsDroppedAndThePromptAskedOncePerRun)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::needsPrompt, 0};
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_EQ(musicDriver->automationStatus().kind, MusicAutomationStatus::Kind::needsPrompt);
    EXPECT_EQ(musicDriver->statusMessage().value_or(QString()).toStdString(), "Grant Music control");
    // Sent twice to show that the second command neither opens another prompt nor runs the probe
    // script again.
    service->send(PlayerAction::next);
    service->send(PlayerAction::next);
    settle();
    EXPECT_EQ(count(MusicScripts::nextTrack()), 0);
    EXPECT_EQ(musicPermissions.prompts, 1);
    EXPECT_EQ(count(MusicScripts::automationProbe()), 1);
    EXPECT_TRUE(logged(u"music sync end reason=missing-automation"_qs, u"nowplaying"_qs)
                || !musicDriver->isSyncingAction());

    // Once allowed, the next command passes.
    musicPermissions.automation = {MusicAutomationStatus::Kind::granted, 0};
    // The consent is asked for at most every two seconds, so the new answer needs time to be
    // noticed; 4 s is ample.
    step(4s);
    service->send(PlayerAction::next);
    // Exactly one: the two skips dropped earlier were not kept and sent later.
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
}

TEST_F(MusicDriverTest, ARefusedConsentShowsItsLinesAndEveryCommandIsDropped)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::denied, 0};
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    service->send(PlayerAction::toggle);
    service->seek(42);
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 0);
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
    // A seek is normally shown before the app answers, so the consent has to be checked before the
    // prediction is made.
    EXPECT_NE(shown().position, 42) << "a refused seek shows nothing";
    EXPECT_TRUE(loggedMusic(u"music automation denied reason=transport-toggle"_qs));
    EXPECT_TRUE(loggedMusic(u"music automation denied reason=seek"_qs));
    const std::optional<StatusDisplay> lines = musicDriver->statusLines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->primary.toStdString(), "Larkspin can't control Music");
    EXPECT_EQ(lines->secondary.value_or(QString()).toStdString(), "Allow in Privacy, Automation");
}

// The system may take its time to answer (and a prompt waits on the user):
// the windows go on meanwhile, and the answer lands when it comes.
TEST_F(MusicDriverTest, AConsentCheckThatHangsNeverHoldsTheMainThread)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    const MusicAutomationStatus before = musicDriver->automationStatus();
    // With no time allowed for waiting, the driver has to carry on without the answer. The checks
    // are held before the refresh so that this one is sure to hang.
    consentWaitBound = std::chrono::milliseconds(0);
    musicPermissions.holdAutomationChecks();
    musicPermissions.automation = {MusicAutomationStatus::Kind::needsPrompt, 0};
    musicDriver->refreshMusicAutomation();

    bool handled = false;
    // A queued call runs only when the event loop turns, so the flag stays false if the main
    // thread is blocked.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 0, 200, Q);
    EXPECT_TRUE(runUntil([this] { return shown().track == u"Other"_qs; })) << "readings still land";
    EXPECT_TRUE(handled) << "events are still handled";
    // A check without an answer must not be read as a refusal or a consent.
    EXPECT_EQ(musicDriver->automationStatus(), before) << "no answer yet";

    musicPermissions.releaseAutomationChecks();
    consentWaitBound = std::chrono::milliseconds(2000);
    settle();
    EXPECT_EQ(musicDriver->automationStatus().kind, MusicAutomationStatus::Kind::needsPrompt);
    // The prompt the next command asks for is shown off the main thread too.
    service->send(PlayerAction::next);
    settle();
    // Read with load() because the permission calls run on other threads.
    EXPECT_EQ(musicPermissions.prompts.load(), 1);
    EXPECT_FALSE(musicPermissions.automationAskedOnMainThread.load());
}

TEST_F(MusicDriverTest, ManyPollsAskForTheConsentAtMostEveryTwoSeconds)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    const int before = musicPermissions.automationReads;
    for (int i = 0; i < 50; ++i) {
        // The task is let go without being awaited; a QCoro coroutine runs on without its handle,
        // so the 50 polls overlap.
        auto poll = musicDriver->poll();
        Q_UNUSED(poll);
    }
    settle();
    // The clock is not stepped between the polls, so they share one consent window and may cause
    // one check at most.
    EXPECT_LE(musicPermissions.automationReads - before, 1);
}

// ---------------------------------------------------------------- repeat and seek

TEST_F(MusicDriverTest, RepeatIsSetDirectlyAndVerified)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    service->toggleRepeatMode();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all) << "shown at once";
    settle();
    // Read from the fake itself: the mode shown above was only the prediction.
    EXPECT_EQ(music.repeat, MusicRepeatMode::all);
    EXPECT_TRUE(loggedMusic(u"music repeat applied directly mode=all"_qs));
    EXPECT_TRUE(loggedMusic(u"music repeat verified mode=all"_qs));
    // The reading that follows still says "off": the mode stands.
    step(1s);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);
}

TEST_F(MusicDriverTest, AnAppThatIgnoresTheDirectSetIsCycledAtMostFiveTimes)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // The direct set has no effect and cycling is stuck as well, so each attempt still observes
    // "off". Without a bound on the attempts the driver would cycle without end.
    music.ignoresRepeatSet = true;
    music.cycleStuck = true;
    service->setRepeatModeToggling(RepeatModeState::one);
    settle();
    EXPECT_EQ(asked(u"cycleRepeatMode"_qs), 5);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_TRUE(loggedMusic(u"music repeat fallback cycle attempt=%1 observed=off target=one"_qs.arg(attempt)));
    }
    EXPECT_TRUE(loggedMusic(u"music repeat verify mismatch target=one verified=off"_qs));
    // The target is held for 2.2 s against the app's "off", then the app wins.
    step(1500ms);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
}

TEST_F(MusicDriverTest, ASeekShowsAtOnceAndAQuickPollBringsTheAppsPosition)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    const int reads = asked(u"fetchNowPlaying"_qs);
    service->seek(83);
    EXPECT_EQ(shown().position, 83);
    ASSERT_EQ(argumentsOf(u"setPlayerPosition"_qs), QStringList{u"83"_qs});
    // 190 ms leaves room for exactly one quick poll after the seek.
    step(190ms);
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), reads + 1);
    // The position runs on while the track plays, by up to 0.19 s in this step, so it may be a
    // little past 83.
    EXPECT_NEAR(shown().position, 83, 0.3);
}

// ---------------------------------------------------------------- the source switch

TEST_F(MusicDriverTest, LeavingForAnotherSourcePausesTheAppAndDropsAReadUnderWay)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // Both of the next reads are slow, so one is still under way when the source changes.
    music.readDelays = {500ms, 500ms};
    step(1s);
    music.current = musicReading(u"Late"_qs, u"playing"_qs, 10, 200, Q);
    switchTo(PlaybackSource::localFiles);
    // Twice as long as a slow read takes, so "Late" has had its chance to arrive before it is
    // ruled out.
    step(1s);
    EXPECT_EQ(asked(u"pauseIfPlaying"_qs), 1);
    EXPECT_NE(shown().track.toStdString(), "Late");
    EXPECT_TRUE(logged(u"music sync end reason=source-switch"_qs, u"nowplaying"_qs) || !musicDriver->isSyncingAction());
}

TEST_F(MusicDriverTest, ComingBackShowsTheCachedTrackAndAsksTheAppAtOnce)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    switchTo(PlaybackSource::localFiles);
    step(300ms);
    // Differs from the "idle" of the cached track, so the change to "paused" proves that a real
    // reading landed.
    music.current->state = QStringLiteral("paused");
    const int reads = asked(u"fetchNowPlaying"_qs);
    switchTo(PlaybackSource::music);
    EXPECT_EQ(shown().track.toStdString(), "Song");
    // The cached track comes back without its old "playing", which was true before the switch and
    // may not be now.
    EXPECT_EQ(shown().state.toStdString(), "idle");
    step(300ms);
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=mode-switch aggressive=false"_qs));
    // Coming back causes at least two reads within 300 ms, rather than leaving the screen on the
    // cache until the next regular poll.
    EXPECT_GE(asked(u"fetchNowPlaying"_qs) - reads, 2);
    EXPECT_EQ(shown().state.toStdString(), "paused");
}

TEST_F(MusicDriverTest, FromYouTubeTheSameSongContinuesInTheMusicAppFromItsPosition)
{
    youtubeTab.openTab(test::FakeYouTubeBridge::watchURL(u"aaaaaaaaaaa"_qs), true);
    // The title matches that of the playing video, which is what makes the app's paused track the
    // same song.
    music.current = musicReading(u"Video aaaaaaaaaaa"_qs, u"paused"_qs, 0, 203, P);
    start(PlaybackSource::youtube);
    step(3s);
    ASSERT_EQ(shown().state.toStdString(), "playing");
    // Copied before the switch, since the shown position belongs to another source afterwards.
    const double position = shown().position;
    switchTo(PlaybackSource::music);
    step(100ms);
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    const QStringList positions = argumentsOf(u"setPlayerPosition"_qs);
    ASSERT_EQ(positions.size(), 1);
    // The app's own position was 0, so a value near three seconds of playing can only come from
    // the video.
    EXPECT_NEAR(positions[0].toDouble(), position, 0.3);
}

TEST_F(MusicDriverTest, AHandOffFromYouTubeThatAnswersAfterAnotherSwitchDoesNothing)
{
    youtubeTab.openTab(test::FakeYouTubeBridge::watchURL(u"aaaaaaaaaaa"_qs), true);
    music.current = musicReading(u"Video aaaaaaaaaaa"_qs, u"paused"_qs, 0, 203, P);
    start(PlaybackSource::youtube);
    step(3s);
    // Holds back the app's answer for a second, while both switches happen in one turn. The
    // hand-off learns that the songs match only when Music has already been left.
    music.readDelays = {1s};
    switchTo(PlaybackSource::music);
    switchTo(PlaybackSource::localFiles);
    step(2s);
    EXPECT_EQ(count(MusicScripts::resume()), 0);
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
}

// ---------------------------------------------------------------- status lines

TEST_F(MusicDriverTest, AnAppThatGivesNoReadingShowsNothingPlayingAndNeverHangs)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::unavailable, -1};
    start(PlaybackSource::music);
    step(3s);
    const std::optional<StatusDisplay> lines = musicDriver->statusLines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->primary.toStdString(), "Nothing playing in Music");
    EXPECT_TRUE(lines->isIdle);
    // There is no message as there is for missing consent: an app that cannot be asked gives the
    // user nothing to grant.
    EXPECT_FALSE(musicDriver->statusMessage());

    // Play and next go ahead (nothing refused them), then the line returns.
    service->send(PlayerAction::resume);
    service->send(PlayerAction::next);
    // An unavailable status is not a refusal, so both commands reach the app, whereas a denied one
    // drops them.
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
    EXPECT_TRUE(loggedMusic(u"music automation status unavailable code=-1 reason=transport-resume"_qs));
    // The predictions hide the line for a while. It has to come back once both commands have gone
    // unanswered, and 8 s bounds that wait.
    ASSERT_TRUE(runUntil(
        [this] {
            const std::optional<StatusDisplay> now = musicDriver->statusLines();
            return now && now->primary == u"Nothing playing in Music"_qs;
        },
        8s));
    EXPECT_FALSE(shown().pending);
}

} // namespace larkspin::music_driver_test
