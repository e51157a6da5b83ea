/*
 * Checks when OnboardingPlayback publishes a track, loads artwork and sends play commands, with a
 * real coordinator over fake sources. Readings arrive in two ways: pushed through the local files
 * fake, or emitted straight from the service's displayStateChanged signal to try one state at a
 * time. Artwork requests are held in loads until a test answers them, and the clock is advanced by
 * hand, so the 0.7 s and 2 s waits of play can be checked at their edges.
 */
#include "ui/onboarding/OnboardingPlayback.h"

#include "core/UserDefaults.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QSignalSpy>

#include <map>

namespace larkspin::test {
namespace {

// The follower over a real coordinator whose sources are fakes: the local
// files and Subsonic players record the commands that reach them.
class OnboardingPlaybackTest : public CoordinatorFixture {
protected:
    // One artwork request whose answer is still owed; calling done, in whatever order, is how a
    // test finishes it.
    struct PendingLoad {
        QString artPath;
        QString artURL;
        std::function<void(std::optional<QImage>)> done;
    };

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<OnboardingPlayback> playback;
    std::vector<PendingLoad> loads;
    int musicRefreshes = 0;

    void SetUp() override
    {
        start(PlaybackSource::localFiles);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        playback = std::make_unique<OnboardingPlayback>(OnboardingPlayback::Services{
            .settings = *settings,
            .defaults = *defaults,
            .clock = clock,
            .nowPlaying = service.get(),
            .loadImage =
                [this](const QString& path, const QString& url, std::function<void(std::optional<QImage>)> done) {
                    loads.push_back({path, url, std::move(done)});
                },
            .refreshMusicAutomation = [this] { ++musicRefreshes; },
            .log = [this](const QString& m, const QString& c) { lines.push_back({m, c}); },
        });
    }

    void showLocal(PlayerState state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(200ms);
    }

    // The coordinator enters a source once its state file has been read on
    // the state queue.
    void switched()
    {
        service->waitForStateFiles();
        settle();
    }

    // A play press reaches the fake players as a resume command, so counting those counts presses.
    qsizetype resumes(const FakeInAppPlayback& player) const { return player.calls.count(QStringLiteral("resume")); }
};

TEST_F(OnboardingPlaybackTest, FollowsOnlyWhileTheCardIsShownAndPublishesOnlyRecordChanges)
{
    // The song is playing before the card is shown, and no new reading is pushed afterwards, so
    // the first track below has to come from the state already there.
    showLocal(track(QStringLiteral("Before"), QStringLiteral("playing")));
    EXPECT_FALSE(playback->track().has_value());

    QSignalSpy changes(playback.get(), &OnboardingPlayback::trackChanged);
    playback->cardAppeared();
    // The repeated call must not publish the track again, hence the single change counted below.
    playback->cardAppeared();
    settle();
    ASSERT_TRUE(playback->track().has_value());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(*playback->track(),
              (OnboardingPlayback::Track{QStringLiteral("Before"), QStringLiteral("Artist"), true,
                                         PlaybackSource::localFiles}));

    // Position ticks and a new position in a reading publish nothing.
    advance(3000ms);
    showLocal(track(QStringLiteral("Before"), QStringLiteral("playing"), 42, 200));
    EXPECT_EQ(changes.count(), 1);

    // Title and numbers stay as they were, so the second change can only come from the state.
    showLocal(track(QStringLiteral("Before"), QStringLiteral("paused"), 42, 200));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(playback->track()->isPlaying);

    playback->cardDisappeared();
    EXPECT_FALSE(playback->track().has_value());
    // Counted after leaving, since clearing the track may itself publish.
    const auto afterStop = changes.count();
    showLocal(track(QStringLiteral("After"), QStringLiteral("playing")));
    EXPECT_EQ(changes.count(), afterStop);
    EXPECT_FALSE(playback->track().has_value());
}

TEST_F(OnboardingPlaybackTest, TitlesAreTrimmedAndBlankOrPlaceholderStatesClear)
{
    playback->cardAppeared();
    settle();
    // Surrounding white space is cut from titles and artists, and a title with nothing left means
    // no track, even while playing. The state ignores case but is not trimmed: PLAYING counts as
    // playing, while the same word with a trailing space keeps the track and marks it as not
    // playing. The 5000 character title has to come through uncut.
    const struct {
        QString title;
        QString state;
        std::optional<QString> want;
        bool playing;
    } cases[] = {
        {QStringLiteral("  Song\n"), QStringLiteral("PLAYING"), QStringLiteral("Song"), true},
        {QStringLiteral(" \n\t "), QStringLiteral("playing"), std::nullopt, false},
        {QString(5000, QChar('x')), QStringLiteral("Playing"), QString(5000, QChar('x')), true},
        {QStringLiteral("Song"), QStringLiteral("playing "), QStringLiteral("Song"), false},
        {QString(), QStringLiteral("playing"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        PlayerState s = track(c.title, c.state);
        s.artist = QStringLiteral("  Band ");
        emit service->displayStateChanged(s);
        ASSERT_EQ(playback->track().has_value(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(playback->track()->title, *c.want);
            EXPECT_EQ(playback->track()->artist, QStringLiteral("Band"));
            EXPECT_EQ(playback->track()->isPlaying, c.playing) << c.state.toStdString();
        }
    }
    // The last row left no track, so a real one is set first; otherwise the placeholder would have
    // nothing to clear.
    emit service->displayStateChanged(track(QStringLiteral("Song"), QStringLiteral("playing")));
    emit service->displayStateChanged(PlayerState::placeholder());
    EXPECT_FALSE(playback->track().has_value());
    EXPECT_EQ(playback->track(PlaybackSource::localFiles), std::nullopt);
}

TEST_F(OnboardingPlaybackTest, ArtworkLoadsOncePerKeyAndDropsStaleResults)
{
    playback->cardAppeared();
    settle();
    PlayerState s = track(QStringLiteral("One"), QStringLiteral("playing"));
    s.artPath = QStringLiteral("/missing/cover.jpg");
    emit service->displayStateChanged(s);
    ASSERT_EQ(loads.size(), 1u);

    // Same key, new title: no second load.
    s.track = QStringLiteral("Two");
    emit service->displayStateChanged(s);
    EXPECT_EQ(loads.size(), 1u);

    // A new key before the first answers: the first result is dropped.
    s.artPath = QStringLiteral("/other.jpg");
    emit service->displayStateChanged(s);
    ASSERT_EQ(loads.size(), 2u);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Answers the first cover after the second was asked for, so even a good image must be thrown
    // away.
    loads[0].done(red);
    EXPECT_FALSE(playback->artwork().has_value());
    loads[1].done(red);
    ASSERT_TRUE(playback->artwork().has_value());

    // A missing file answers none: the artwork goes, nothing is retried.
    s.artPath = QStringLiteral("/gone.jpg");
    emit service->displayStateChanged(s);
    loads[2].done(std::nullopt);
    EXPECT_FALSE(playback->artwork().has_value());
    // The failed key is remembered too: the same state again must not ask a second time.
    emit service->displayStateChanged(s);
    EXPECT_EQ(loads.size(), 3u);

    // Both addresses empty: no artwork at once, and no load.
    s.artPath.clear();
    emit service->displayStateChanged(s);
    EXPECT_EQ(loads.size(), 3u);
    EXPECT_FALSE(playback->artwork().has_value());

    // A load in flight when the card goes is ignored.
    s.artURL = QStringLiteral("https://example.invalid/a.jpg");
    emit service->displayStateChanged(s);
    playback->cardDisappeared();
    // The callback can still be called after the card has gone, so the follower has to tell a late
    // answer from a current one.
    loads.back().done(red);
    EXPECT_FALSE(playback->artwork().has_value());
}

TEST_F(OnboardingPlaybackTest, PlayPressesAfterAPauseAndOnceMoreOnlyWhenNothingStarted)
{
    playback->cardAppeared();
    settle();
    switchTo(PlaybackSource::subsonic);
    playback->play(PlaybackSource::localFiles);
    switched();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_TRUE(logged(QStringLiteral("setup: the player moves to local_files for a labelled play"),
                       QStringLiteral("setup")));
    advance(400ms);
    // A second press within 0.7 s starts the wait again.
    playback->play(PlaybackSource::localFiles);
    // 600 ms after the second press is 1000 ms after the first, whose own wait would have ended at
    // 700 ms. No command yet means the first wait was replaced; 100 ms more completes the second.
    advance(600ms);
    EXPECT_EQ(resumes(localFiles), 0);
    advance(100ms);
    EXPECT_EQ(resumes(localFiles), 1);
    EXPECT_TRUE(logged(QStringLiteral("setup: play pressed for local_files"), QStringLiteral("setup")));
    advance(2000ms);
    // No playing state was shown within the 2 s, so one more press follows. The ten seconds after
    // it bring no third.
    EXPECT_EQ(resumes(localFiles), 2);
    advance(10000ms);
    EXPECT_EQ(resumes(localFiles), 2);
}

TEST_F(OnboardingPlaybackTest, NoSecondPressOnceSomethingStartedOrTheSourceChanged)
{
    playback->cardAppeared();
    settle();
    playback->play(PlaybackSource::localFiles);
    advance(700ms);
    ASSERT_EQ(resumes(localFiles), 1);
    // Started, then paused again before the 2 s ran out: still no second press.
    emit service->displayStateChanged(track(QStringLiteral("Song"), QStringLiteral("playing")));
    emit service->displayStateChanged(track(QStringLiteral("Song"), QStringLiteral("paused")));
    advance(2000ms);
    EXPECT_EQ(resumes(localFiles), 1);

    // Another source chosen during the first pause: nothing is pressed.
    playback->play(PlaybackSource::localFiles);
    advance(300ms);
    switchTo(PlaybackSource::subsonic);
    // Long enough for both waits to run out, so a press that was merely late would show up here
    // too.
    advance(5000ms);
    EXPECT_EQ(resumes(localFiles), 1);
    EXPECT_EQ(resumes(subsonic), 0);

    // ... or during the second.
    playback->play(PlaybackSource::localFiles);
    switched();
    advance(700ms);
    ASSERT_EQ(resumes(localFiles), 2);
    switchTo(PlaybackSource::subsonic);
    advance(3000ms);
    EXPECT_EQ(resumes(localFiles), 2);
}

TEST_F(OnboardingPlaybackTest, LeavingTheCardCancelsThePlaySequenceButAnIdleLeaveDoesNot)
{
    playback->play(PlaybackSource::localFiles);
    playback->cardDisappeared(); // never appeared: changes nothing
    advance(700ms);
    EXPECT_EQ(resumes(localFiles), 1);

    playback->cardAppeared();
    settle();
    playback->play(PlaybackSource::localFiles);
    playback->cardDisappeared();
    advance(5000ms);
    // Still the one press from the first half: leaving after the card has appeared cancels the
    // wait.
    EXPECT_EQ(resumes(localFiles), 1);
}

TEST_F(OnboardingPlaybackTest, MusicAsksForItsPermissionBeforeThePause)
{
    playback->play(PlaybackSource::music);
    settle();
    // Only settle ran since play, not the 700 ms advance the other tests make before a press, so
    // the request comes ahead of the pause.
    EXPECT_EQ(musicRefreshes, 1);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
}

TEST_F(OnboardingPlaybackTest, TheResumeEntryIsWrittenReplacedAndRemoved)
{
    const QString key = QString::fromLatin1(OnboardingPlayback::resumeKey);
    // Clearing an entry that was never written must leave none behind rather than store an empty
    // one.
    playback->setResumeSource(std::nullopt);
    EXPECT_FALSE(defaults->contains(key));
    playback->setResumeSource(QStringLiteral("music"));
    playback->setResumeSource(QStringLiteral("spotify"));
    EXPECT_EQ(defaults->stringValue(key), QStringLiteral("spotify"));
    playback->setResumeSource(std::nullopt);
    EXPECT_FALSE(defaults->contains(key));
}

} // namespace
} // namespace larkspin::test
