/*
 * Exercises the mini player's model against a playback coordinator fed by fake sources, with time
 * moved by hand. A test puts a player state in the local files fake, lets the coordinator read it
 * and then checks what the model shows, which commands reach the source and which change signals
 * went out. The order matters: the coordinator starts first, then come the lyrics engine and the
 * local files store, and the model is built last on top of them. Settings, panel state and seams
 * are then changed under the live model. Many checks count signals, so that needless wake-ups fail
 * a test as surely as wrong values do.
 */
#include "ui/panel/ArtworkExpandHint.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelHotKeys.h"
#include "ui/panel/PanelAccent.h"
#include "ui/panel/PanelSeasons.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/PanelTransport.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "tests/ui/panel/NoLyrics.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// Counts the emissions of one signal.
struct Emissions {
    // The slot takes no arguments, so one counter fits signals of different signatures. Counting
    // starts at construction, so earlier emissions are left out.
    template <typename Sender, typename Signal>
    Emissions(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, sender, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Counts every grouped change signal of the model.
struct GroupEmissions {
    // The five counters are built in place from the same model, so they start from zero together
    // and their counts can be compared.
    explicit GroupEmissions(MiniPlayerModel* model)
        : track(model, &MiniPlayerModel::trackChanged)
        , transport(model, &MiniPlayerModel::transportChanged)
        , position(model, &MiniPlayerModel::positionChanged)
        , status(model, &MiniPlayerModel::statusChanged)
        , layout(model, &MiniPlayerModel::layoutChanged)
    {
    }
    // Leaves the position group out on purpose: a playing song moves it constantly, and the tests
    // want to see that this movement disturbs no other group.
    int others() const { return track.count() + transport.count() + status.count() + layout.count(); }
    Emissions track;
    Emissions transport;
    Emissions position;
    Emissions status;
    Emissions layout;
};

// The seasons' zone in these tests: UTC+01:00 all year.
QTimeZone seasonsZone()
{
    // The argument is the offset east of UTC in seconds. A fixed offset has no daylight saving
    // change that could shift a midnight.
    return QTimeZone(3600);
}

// Turns a wall-clock time in the seasons' zone into an instant for the manual clock. For example,
// 2026-12-31 23:59:45 here is 22:59:45 UTC, and that is what the milliseconds count.
Clock::TimePoint seasonsInstant(int year, int month, int day, int h, int m, int s = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(h, m, s), seasonsZone());
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Adds the panel's own objects to the coordinator fixture. A test calls build() before it touches
// the model, because until then the pointers below are null.
class MiniPlayerModelTest : public CoordinatorFixture {
protected:
    // Takes things down in reverse order of use: the model sits on the store and the lyrics, and
    // these sit on the settings and clock that come from the base fixture. The base teardown
    // therefore has to run last.
    void TearDown() override
    {
        model.reset();
        localStore.reset();
        lyrics.reset();
        CoordinatorFixture::TearDown();
    }

    // The coordinator on `source` showing `shown`, with the panel model over it.
    void build(PlaybackSource source, const PlayerState& shown = {})
    {
        // The snapshot is in place before the coordinator starts, so the wait below is enough for
        // it to be on display when the model is built.
        localFiles.snapshot = shown;
        start(source);
        advance(100ms);
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        auto fake = std::make_unique<FakeAudioPlayer>();
        // The plain pointer is taken before the player moves into the store, which owns it from
        // then on. It is valid only while that store lives.
        audio = fake.get();
        LocalFilesStore::Dependencies deps;
        deps.player = std::move(fake);
        deps.log = [](const QString&, const QString&) {};
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        makeModel();
    }

    // Kept apart from the rest of the setup because the model needs its seams after construction:
    // the constructor receives the services, while the store's functions and the time zone come in
    // through setSeams().
    void makeModel()
    {
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, defaults);
        model->setSeams(storeSeams());
    }

    // The seams the app gives the model: the local-files store's.
    MiniPlayerModel::Seams storeSeams() const
    {
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localStore);
        // Pins the zone, so the midnight tests give the same result whatever zone the machine is
        // set to.
        seams.timeZone = [] { return seasonsZone(); };
        return seams;
    }

    // Replaces what the fake source reports and pushes it, instead of waiting for the next poll.
    // The 100 ms that follow count in tests that add up exact times.
    void show(const PlayerState& state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(100ms);
    }

    NoLyrics noLyrics;
    PanelState panel;
    // Lives in a file in the fixture's directory, so a test can open a second store over the same
    // path to act out a restart.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<LocalFilesStore> localStore;
    FakeAudioPlayer* audio = nullptr;
    std::unique_ptr<MiniPlayerModel> model;
};

// The command depends on the displayed state: a paused song gets an explicit resume, and only a
// playing one gets the toggle.
TEST_F(MiniPlayerModelTest, PlayPauseTogglesWhilePlayingAndResumesOtherwise)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    ASSERT_EQ(model->displayStateName(), QStringLiteral("paused"));
    EXPECT_EQ(model->playIcon(), QStringLiteral("play.fill"));
    model->transport().performPlayPause();
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("resume")));
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("togglePlayPause")));

    show(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    ASSERT_EQ(model->displayStateName(), QStringLiteral("playing"));
    EXPECT_EQ(model->playIcon(), QStringLiteral("pause.fill"));
    // Without this the resume recorded in the first half would still be in the list and fail the
    // last check.
    localFiles.calls.clear();
    model->transport().performPlayPause();
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("togglePlayPause")));
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("resume")));
}

// A step is offered to the queue first, and the source gets the command only if the queue
// declines. The lyrics transition begins in both cases, so its count goes up even when the queue
// takes the step.
TEST_F(MiniPlayerModelTest, StepsGoToTheUpNextQueueFirstAndTheQueueIsAskedOnce)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    int transitions = 0;
    std::vector<PlayerAction> offered;
    // Captured by reference, so changing it later changes the answer of the seam already
    // installed.
    bool queueTakes = true;
    // Starts from the store's seams, so that the local files source and the time zone are still
    // there when the set is handed over again.
    MiniPlayerModel::Seams seams = storeSeams();
    seams.beginLyricsTrackTransition = [&] { ++transitions; };
    seams.queueTransport = [&](PlayerAction action) {
        offered.push_back(action);
        return queueTakes;
    };
    model->setSeams(seams);

    model->transport().previous();
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(offered, std::vector<PlayerAction>{PlayerAction::prev});
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("previous"))) << "the queue took it";

    queueTakes = false;
    model->transport().next();
    EXPECT_EQ(transitions, 2);
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("next")));

    // Spotify's own command path offers steps to the queue; the panel leaves
    // that to it instead of asking a second time.
    switchTo(PlaybackSource::spotify);
    ASSERT_EQ(service->playbackSource(), PlaybackSource::spotify);
    spotify.running = true;
    int coordinatorOffers = 0;
    // Returning true says the queue took the step, which is why no command may reach Spotify
    // below.
    spotifyDriver->setQueueTransportHandler([&](PlayerAction) {
        ++coordinatorOffers;
        return true;
    });
    // Drops the two offers made under local files, so that an empty list proves the panel's seam
    // was not asked for this step.
    offered.clear();
    spotify.commands.clear();
    model->transport().next();
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(coordinatorOffers, 1);
    EXPECT_TRUE(spotify.commands.isEmpty()) << spotify.commands.join(QLatin1Char(',')).toStdString();
}

// Progress is a fraction of the song: 20 s of 200 s is 0.1. While dragging, only the shown value
// moves, and 1.6 is held at 1.0. Letting go at 0.5 sends one position, 0.5 * 200 = 100 s, to both
// the source and the lyrics.
TEST_F(MiniPlayerModelTest, ScrubShowsTheDragAndSeeksWhereItEnds)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 20, 200));
    ASSERT_DOUBLE_EQ(model->seekbarProgress(), 0.1);
    ASSERT_TRUE(model->isSeekbarInteractive());
    Emissions progress(model.get(), &MiniPlayerModel::positionChanged);

    model->transport().scrub(0.25, false);
    EXPECT_DOUBLE_EQ(model->seekbarProgress(), 0.25);
    model->transport().scrub(1.6, false);
    EXPECT_DOUBLE_EQ(model->seekbarProgress(), 1.0);
    EXPECT_EQ(progress.count(), 2);
    EXPECT_FALSE(localFiles.calls.filter(QStringLiteral("seek:")).size()) << "no seek while dragging";

    model->transport().scrub(0.5, true);
    settle();
    // With the drag value gone, the bar goes back to following the real position.
    EXPECT_FALSE(model->seekDragProgress());
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("seek:100")))
        << localFiles.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_DOUBLE_EQ(lyrics->currentTime(), 100);
}

// With a length of 0 a fraction has no place in the song, so no seek goes out, while the lyrics
// are still told a time of 0.
TEST_F(MiniPlayerModelTest, ScrubWithoutALengthSeeksNothingButTellsTheLyricsZero)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Stream"), QStringLiteral("playing"), 20, 0));
    // Moves the lyrics away from 0 first; otherwise the last check would pass even if the scrub
    // told them nothing.
    lyrics->updatePlaybackTime(42, false, true);
    model->transport().scrub(0.7, true);
    EXPECT_TRUE(localFiles.calls.filter(QStringLiteral("seek:")).isEmpty());
    EXPECT_DOUBLE_EQ(lyrics->currentTime(), 0);
}

// The hint stays up for 2200 ms: still there after 2199 ms, gone one millisecond later. The two
// emissions are one for showing and one for hiding. That it has been shown is stored in the
// defaults, which is what stops it in a later run.
TEST_F(MiniPlayerModelTest, ExpandHintShowsOnceHidesAfterItsTimeAndNeverAfterARestart)
{
    PlayerState shown = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    shown.artURL = QStringLiteral("https://example.com/cover.jpg");
    build(PlaybackSource::localFiles, shown);
    ASSERT_TRUE(model->canExpandArt());

    Emissions hint(&model->expandHint(), &ArtworkExpandHint::shownChanged);
    model->maybeShowArtworkExpandHint();
    EXPECT_TRUE(model->expandHint().shown());
    manual.advance(2199ms);
    EXPECT_TRUE(model->expandHint().shown());
    manual.advance(1ms);
    EXPECT_FALSE(model->expandHint().shown());
    EXPECT_EQ(hint.count(), 2);

    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->expandHint().shown());

    // A restart: a new store over the same file and a new model.
    model.reset();
    UserDefaults reopened(dir.filePath(QStringLiteral("defaults.ini")));
    // The first store is still open here, so the flag has to be readable without that store being
    // closed first.
    EXPECT_TRUE(reopened.boolValue(QLatin1String(ArtworkExpandHint::shownKey)));
    model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, reopened);
    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->expandHint().shown());
}

// A cover that cannot expand must not use up the hint: it stays hidden and its flag stays unset,
// so it can still come for a later cover.
TEST_F(MiniPlayerModelTest, ExpandHintWaitsForAnExpandableCover)
{
    PlayerState shown = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    shown.artURL = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    build(PlaybackSource::localFiles, shown);
    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->expandHint().shown());
    EXPECT_FALSE(defaults.boolValue(QLatin1String(ArtworkExpandHint::shownKey)));

    model->toggleArtworkExpansion();
    EXPECT_FALSE(panel.isArtExpanded()) << "a thumbnail never expands";
    PlayerState nextSong = track(QStringLiteral("Next song"), QStringLiteral("playing"), 0, 200);
    nextSong.artURL = QStringLiteral("https://example.com/cover.jpg");
    show(nextSong);
    ASSERT_TRUE(model->canExpandArt());
    // The same call that did nothing for the thumbnail now works, because whether it may expand is
    // judged by the cover on display at that moment.
    model->toggleArtworkExpansion();
    EXPECT_TRUE(panel.isArtExpanded());
    EXPECT_TRUE(panel.wantsArtExpanded());
    EXPECT_EQ(model->artSide(), 96);
}

// Leaving the playlist has to clear the active playlist in the store and in the model's inputs,
// and bring the panel back from the playlist page to the player.
TEST_F(MiniPlayerModelTest, LeavingALocalFilesPlaylistReturnsToThePlayer)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    const QString music = dir.filePath(QStringLiteral("Music"));
    writeMp3(music + QStringLiteral("/a.mp3"));
    writeMp3(music + QStringLiteral("/b.mp3"));
    ASSERT_TRUE(localStore->chooseFolder(music));
    // The folder is read in the background and its results come back through the event loop.
    // Waiting and processing take turns, so work started by one delivery is waited for in the next
    // round.
    for (int i = 0; i < 5; ++i) {
        localStore->waitForBackgroundWork();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(localStore->playlists().isEmpty());
    const Playlist all = localStore->playlists()[0];
    localStore->play(all.items[0], all, 0);
    ASSERT_EQ(localStore->player().activePlaylistId(), QStringLiteral("localfiles-library"));
    EXPECT_EQ(model->inputs().activePlaylistId, QStringLiteral("localfiles-library"));

    // The wish for large art and its display are separate: the playlist page hides the art but
    // keeps the wish, so the art is back once the player returns.
    panel.setWantsArtExpanded(true);
    panel.togglePlaylists();
    ASSERT_EQ(panel.mode(), PanelState::Mode::playlist);
    ASSERT_FALSE(panel.isArtExpanded());
    const int revision = panel.layoutRevision();

    model->exitActivePlaylistContext();
    EXPECT_FALSE(localStore->player().activePlaylistId());
    EXPECT_FALSE(model->inputs().activePlaylistId);
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_TRUE(panel.isArtExpanded());
    // The mode and the art change together but count as one layout revision, so the layout is not
    // worked out for a state halfway between.
    EXPECT_EQ(panel.layoutRevision(), revision + 1);
    EXPECT_FALSE(panel.isLocalLoading());
}

// The song is paused so that no position change can add to the counts.
TEST_F(MiniPlayerModelTest, PublishesOnlyWhenWhatItReadsChanges)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    GroupEmissions emitted(model.get());

    // Flipping the current value makes this a real change whatever the default is.
    settings->setShowMiniSeekbar(!settings->showMiniSeekbar());
    EXPECT_EQ(emitted.layout.count(), 1);
    // A total of 1, next to a layout count of 1, shows that no other group was published.
    EXPECT_EQ(emitted.others() + emitted.position.count(), 1);
    // Read, but nothing local files show depends on it.
    settings->setShowShuffleRepeatControls(!settings->showShuffleRepeatControls());
    EXPECT_EQ(emitted.others() + emitted.position.count(), 1);
    panel.setPinned(true);
    EXPECT_EQ(emitted.layout.count(), 2);
    EXPECT_EQ(emitted.others() + emitted.position.count(), 2);
    EXPECT_TRUE(model->isPinned());
    EXPECT_EQ(model->pinHelp(), QStringLiteral("Unpin panel"));
    model->refreshInputs();
    EXPECT_EQ(emitted.others() + emitted.position.count(), 2) << "nothing new, nothing published";

    // Both songs stand at 10 s of 200 s, so the new title changes the track group and gives the
    // position group nothing to report.
    show(track(QStringLiteral("Other"), QStringLiteral("paused"), 10, 200));
    EXPECT_EQ(emitted.track.count(), 1);
    EXPECT_EQ(emitted.position.count(), 0) << "the position did not move";
    EXPECT_EQ(model->titleText(), QStringLiteral("Other"));
    EXPECT_EQ(model->artworkTrackIdentity(), QStringLiteral("local_files||Other|Artist"));
}

// Repeat, shuffle and pin each give one haptic pulse, hence 3. With haptics off the pin still
// flips, but the count stays at 3.
TEST_F(MiniPlayerModelTest, RepeatAndShuffleBumpTheirTicksAndPinFlips)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    int haptics = 0;
    MiniPlayerModel::Seams seams = storeSeams();
    seams.hapticFeedback = [&] { ++haptics; };
    model->setSeams(seams);
    settings->setHapticsEnabled(true);

    model->transport().toggleRepeat();
    model->transport().toggleShuffle();
    model->togglePin();
    EXPECT_EQ(model->transport().repeatTick(), 1);
    EXPECT_EQ(model->transport().shuffleTick(), 1);
    EXPECT_TRUE(panel.isPinned());
    EXPECT_EQ(haptics, 3);

    settings->setHapticsEnabled(false);
    model->togglePin();
    EXPECT_FALSE(panel.isPinned());
    EXPECT_EQ(haptics, 3);
}

// Shortcuts arrive as action names. They reach the same commands as the buttons but leave the
// ticks that drive the buttons' animation alone.
TEST_F(MiniPlayerModelTest, ShortcutsRunTheTransportWithoutTheButtonsBounce)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    const auto press = [&](const char* action) { PanelHotKeys::handle(QLatin1String(action), *model, *service); };
    press("playPause");
    press("next");
    press("previous");
    // The anchored pattern drops other recorded calls, so the comparison checks just these
    // commands and their order.
    EXPECT_EQ(localFiles.calls.filter(QRegularExpression(QStringLiteral("^(resume|next|previous)$"))),
              QStringList({QStringLiteral("resume"), QStringLiteral("next"), QStringLiteral("previous")}));

    localFiles.calls.clear();
    press("shuffle");
    press("togglePanel");
    // An unknown name must be ignored and not fall through to some transport command.
    press("no such shortcut");
    EXPECT_EQ(model->transport().shuffleTick(), 0) << "a shortcut turns shuffle without the button's bounce";
    EXPECT_TRUE(localFiles.calls.filter(QRegularExpression(QStringLiteral("^(resume|next|previous|togglePlayPause)$")))
                    .isEmpty());
}

} // namespace

namespace {

// A second of playing takes the song from 170 s to 171 s and may publish only the position group,
// even with a queued title waiting to be shown.
TEST_F(MiniPlayerModelTest, APositionTickMovesTheSeekBarAndNothingElse)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 170, 200));
    MiniPlayerModel::Seams seams = storeSeams();
    seams.storeInputs = [](PanelInputs& in) { in.nextQueuedTitle = QStringLiteral("Following"); };
    model->setSeams(seams);
    ASSERT_DOUBLE_EQ(model->seekbarProgress(), 0.85);
    GroupEmissions emitted(model.get());

    advance(1s);
    EXPECT_GE(emitted.position.count(), 1);
    EXPECT_EQ(emitted.others(), 0);
    EXPECT_DOUBLE_EQ(model->position(), service->displayState().position);
    EXPECT_NEAR(model->seekbarProgress(), 171.0 / 200, 1e-9);
    // There are still 29 s to go, too many for the line to show.
    EXPECT_TRUE(model->upNextPreview().isEmpty());

    // Hidden, the panel does not follow the ticks; shown again, it catches up.
    panel.setPanelVisible(false);
    const int whileShown = emitted.position.count();
    advance(10s);
    EXPECT_EQ(emitted.position.count(), whileShown);
    panel.setPanelVisible(true);
    // Ten seconds of ticks are made up for by a single emission, and the position goes straight to
    // 181 s.
    EXPECT_EQ(emitted.position.count(), whileShown + 1);
    EXPECT_NEAR(model->position(), 181, 1e-9);

    // The Up Next line counts down with the position: a tick brings it in
    // 15 s before the end, as one change of the track's group.
    GroupEmissions nearTheEnd(model.get());
    advance(5s);
    EXPECT_EQ(model->upNextPreview(), QStringLiteral("Following"));
    EXPECT_EQ(nearTheEnd.track.count(), 1);
    EXPECT_EQ(nearTheEnd.transport.count() + nearTheEnd.status.count() + nearTheEnd.layout.count(), 0);
    // The ticker runs four times a second, so these 5 s hold about 20 ticks, yet the model
    // publishes only as the song goes from 181 s to 186 s, once for each second.
    EXPECT_EQ(nearTheEnd.position.count(), 5) << "one a second of the song, not one a tick";
}

// The panel keeps the display state its signals carried; ticks it does not
// follow (hidden) still move it, so a reading for another input neither
// loses them nor their time stamp.
TEST_F(MiniPlayerModelTest, AReadingForAnotherInputKeepsTheTicksTheModelDidNotFollow)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    panel.setPanelVisible(false);
    advance(3s);
    // Any setting the model reads would do: it makes the hidden model take a new reading after 3 s
    // of ticks it did not follow.
    settings->setShowMiniSeekbar(!settings->showMiniSeekbar());
    // Compares the whole state, time stamp included. A correct position with an old stamp would
    // put later time sums out.
    EXPECT_EQ(model->inputs().display, service->displayState());
    EXPECT_NEAR(model->position(), 13, 1e-9);
}

// The shown position alone is not enough to decide when the line appears; the age of the reading
// has to be added.
TEST_F(MiniPlayerModelTest, TheUpNextLineCountsFromTheTimeItIsRead)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    MiniPlayerModel::Seams seams = storeSeams();
    seams.storeInputs = [](PanelInputs& in) { in.nextQueuedTitle = QStringLiteral("Following"); };
    model->setSeams(seams);
    advance(2min);

    // A reading taken 2 s ago, 16 s before the end: 14 s are left now.
    PlayerState reading = track(QStringLiteral("Song"), QStringLiteral("playing"), 184, 200);
    reading.updated = manual.nowMs() - 2000;
    localFiles.snapshot = reading;
    pushLocalFiles();
    advance(80ms);
    ASSERT_EQ(model->displayStateName(), QStringLiteral("playing"));
    // The position is still the 184 s that was read, which leaves 16 s and would keep the line
    // hidden. It shows because the 2 s since the reading count too.
    ASSERT_DOUBLE_EQ(model->position(), 184);
    EXPECT_EQ(model->upNextPreview(), QStringLiteral("Following"));
}

// Wake-ups per simulated minute, idle, paused and playing, with the panel
// hidden and open: the coordinator's timers, its publishes of the whole
// display state (every subscriber of it wakes on each), its position ticks,
// the system now-playing writes, and the panel model's grouped signals.
TEST_F(MiniPlayerModelTest, WakesPerMinuteWhileIdlePausedAndPlaying)
{
    struct Case {
        const char* state;
        bool panelOpen;
        int coordinatorWakes; // the table's polls, and the ticker while playing
        int ticks;            // position ticks, each a system now-playing write
        int seekbarMoves;     // the model's position group
    };
    // Local files are polled every 12 s idle (5 a minute), 4.5 s paused (13
    // or 14) and 2.5 s playing (24), when the ticker adds 240. The panel
    // takes one tick a second of the song: its times turn no more often.
    const Case cases[] = {
        {"idle", false, 5, 0, 0}, {"paused", false, 14, 0, 0}, {"playing", false, 264, 240, 0},
        {"idle", true, 5, 0, 0},  {"paused", true, 14, 0, 0},  {"playing", true, 264, 240, 60},
    };
    for (const Case& c : cases) {
        // The model goes before the service it was built over, and each case then starts with a
        // new pair, so timers of the last case do not add to this one.
        model.reset();
        service.reset();
        published.clear();
        // A length of 600 s keeps the song far from its end: it starts at 10 s and reaches about
        // 90 s by the end of the measurement.
        build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QString::fromLatin1(c.state), 10, 600));
        panel.setPanelVisible(c.panelOpen);
        advance(20s); // past start-up
        int ticks = 0;
        QObject::connect(service.get(), &NowPlayingService::positionChanged, [&ticks] { ++ticks; });
        GroupEmissions emitted(model.get());
        // What follows whole readings (the heart, the popover's menu) sleeps through the ticks.
        Emissions readings(model.get(), &MiniPlayerModel::inputsChanged);
        // The fixture's counters run on from start-up, so each figure is the difference across the
        // measured minute.
        const int wakesBefore = clock.fired;
        const std::size_t publishesBefore = published.size();
        const std::size_t infoBefore = systemInfo.writes.size();
        advance(60s);
        const int wakes = clock.fired - wakesBefore;
        const auto publishes = static_cast<int>(published.size() - publishesBefore);
        const auto infoWrites = static_cast<int>(systemInfo.writes.size() - infoBefore);
        const std::string label = std::string(c.state) + (c.panelOpen ? ", panel open" : ", panel hidden");
        // One wake fewer is allowed, because where the minute begins between two polls decides the
        // count: 60 / 4.5 is 13.3, which gives 13 or 14.
        EXPECT_LE(wakes, c.coordinatorWakes) << label;
        EXPECT_GE(wakes, c.coordinatorWakes - 1) << label;
        EXPECT_EQ(publishes, 0) << label;
        EXPECT_EQ(ticks, c.ticks) << label;
        EXPECT_EQ(infoWrites, c.ticks) << label;
        EXPECT_EQ(emitted.position.count(), c.seekbarMoves) << label;
        EXPECT_EQ(emitted.others(), 0) << label;
        EXPECT_EQ(readings.count(), 0) << label;
        std::printf("[ perf ] local files %s: per simulated minute, coordinator wakes %d, state publishes %d, "
                    "position ticks %d, system info writes %d, model signals %d (seek bar %d)\n",
                    label.c_str(), wakes, publishes, ticks, infoWrites, emitted.position.count() + emitted.others(),
                    emitted.position.count());
    }
}

} // namespace

// Having a plan and running it are separate. The setting and the page decide whether there is a
// plan; reduced motion or a hidden panel keeps the plan and its seek bar season but stops the
// movement.
TEST_F(MiniPlayerModelTest, TheSeasonalPlanFollowsTheSettingLayoutModeAndReduceMotion)
{
    // The clock is set before build(), so the model finds the December date on its first look.
    manual.setNow(seasonsInstant(2026, 12, 20, 12, 0));
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    PanelSeasons& seasons = model->seasons();
    ASSERT_TRUE(seasons.hasPlan());
    EXPECT_EQ(seasons.seasonName(), QStringLiteral("christmas"));
    EXPECT_EQ(model->seekbarSeason(), QStringLiteral("christmas"));
    EXPECT_TRUE(seasons.running());
    EXPECT_FALSE(model->spooky());

    const struct {
        const char* what;
        bool touches;
        PanelState::Mode mode;
        bool reduceMotion;
        bool visible;
        bool plan, running;
    } cases[] = {
        { "seasonal touches off", false, PanelState::Mode::player, false, true, false, false },
        { "the playlist page", true, PanelState::Mode::playlist, false, true, false, false },
        { "reduce motion stills", true, PanelState::Mode::player, true, true, true, false },
        { "hidden panel stills", true, PanelState::Mode::player, false, false, true, false },
        { "back on", true, PanelState::Mode::player, false, true, true, true },
    };
    // The rows run in order on one model. Each sets all four inputs, so none depends on what the
    // row before left behind, and the last shows that everything comes back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Emissions changed(&seasons, &PanelSeasons::changed);
        settings->setSeasonalTouchesEnabled(c.touches);
        panel.setMode(c.mode);
        model->setReduceMotion(c.reduceMotion);
        panel.setPanelVisible(c.visible);
        advance(100ms);
        EXPECT_EQ(seasons.hasPlan(), c.plan);
        EXPECT_EQ(seasons.running(), c.running);
        EXPECT_EQ(model->seekbarSeason(), c.plan ? QStringLiteral("christmas") : QString());
        EXPECT_GE(changed.count(), 1);
    }
}

// Building takes 0.1 s, so 30 s after 23:59:30 it is just past midnight on 31 October. Nothing but
// the clock has changed, so the model must have been waiting for that moment itself.
TEST_F(MiniPlayerModelTest, TheSeasonsChangeAtLocalMidnightWithoutAnyOtherChange)
{
    manual.setNow(seasonsInstant(2026, 10, 30, 23, 59, 30));
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    Emissions layout(model.get(), &MiniPlayerModel::layoutChanged);
    EXPECT_FALSE(model->spooky());
    advance(30s);
    EXPECT_TRUE(model->spooky());
    EXPECT_GE(layout.count(), 1);

    settings->setSeasonalTouchesEnabled(false);
    advance(100ms);
    EXPECT_FALSE(model->spooky());

    // The clock jumps past the midnight that was waited for: the date is read
    // again and the next midnight waited for.
    manual.setNow(seasonsInstant(2026, 12, 17, 23, 59, 30));
    settings->setSeasonalTouchesEnabled(true);
    advance(100ms);
    EXPECT_FALSE(model->spooky());
    // 17 December belongs to no season yet; half a minute later it is the 18th and the Christmas
    // one begins.
    EXPECT_EQ(model->seekbarSeason(), QString());
    advance(30s);
    EXPECT_EQ(model->seekbarSeason(), QStringLiteral("christmas"));
}

// Passing midnight while watching raises a tick that is the last part of the moment's key. The key
// changes from "|0" to "|1", and a new key is what lets the same moment play again.
TEST_F(MiniPlayerModelTest, TheNewYearMidnightTickReplaysTheMomentOnceAndNotAfterAJump)
{
    manual.setNow(seasonsInstant(2026, 12, 31, 23, 59, 45));
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    PanelSeasons& seasons = model->seasons();
    ASSERT_TRUE(seasons.midnightWatchActive());
    EXPECT_EQ(model->seekbarSeason(), QStringLiteral("newYear"));
    const QString before = seasons.momentKey();
    EXPECT_TRUE(before.endsWith(QStringLiteral("|0")));
    // 23:59:45 + the 0.1 s of building: the first look after midnight.
    advance(15s);
    EXPECT_EQ(seasons.midnightTick(), 1);
    EXPECT_EQ(seasons.momentKey(), before.chopped(1) + QStringLiteral("1"));
    advance(5min);
    // Five more minutes of looking must not count the same midnight again.
    EXPECT_EQ(seasons.midnightTick(), 1);

    // Touches off: no season, so no watch; a stilled panel keeps the slow look.
    settings->setSeasonalTouchesEnabled(false);
    advance(100ms);
    EXPECT_FALSE(seasons.midnightWatchActive());
    settings->setSeasonalTouchesEnabled(true);
    model->setReduceMotion(true);
    advance(100ms);
    EXPECT_TRUE(seasons.midnightWatchActive());
}

// The clock jumps from about 23:59:40 to 00:04:40, as after a sleep. The first look after that
// finds midnight long past, so the tick stays 0, while the watch itself goes on.
TEST_F(MiniPlayerModelTest, AMidnightSleptThroughPlaysNothing)
{
    manual.setNow(seasonsInstant(2026, 12, 31, 23, 59, 40));
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    manual.setNow(manual.now() + 5min);
    advance(2min);
    EXPECT_EQ(model->seasons().midnightTick(), 0);
    EXPECT_TRUE(model->seasons().midnightWatchActive());
}

// A cover's colour is looked up asynchronously, so an answer may come after the song has changed.
// An answer counts only if it belongs to the cover still on display.
TEST_F(MiniPlayerModelTest, TheAccentLandsOnlyForTheCoverStillShownAndClearsWithTheSetting)
{
    PlayerState first = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    first.artURL = QStringLiteral("file:///covers/a.jpg");
    build(PlaybackSource::localFiles, first);
    settings->setEnableDynamicAccentFromArtwork(true);
    int asked = 0;
    model->accent().setResolve(
        [this, &asked](QString, QString, QString url) -> QCoro::Task<std::optional<QColor>> {
            ++asked;
            // Sleeps on the manual clock, so the answer comes only when the test moves time. The
            // strings are taken by value and so outlive the wait.
            co_await manual.sleep(500ms);
            co_return url.endsWith(QStringLiteral("a.jpg")) ? QColor(Qt::red) : QColor(Qt::blue);
        });
    // No time has passed since the resolver was set, so the question went out at once; the colour
    // stays transparent until the answer is in.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model->accent().accentColor(), QColor(Qt::transparent));

    // A new cover before the first answer: only the newer one lands.
    PlayerState second = track(QStringLiteral("Next song"), QStringLiteral("playing"), 0, 180);
    second.artURL = QStringLiteral("file:///covers/b.jpg");
    show(second);
    EXPECT_EQ(asked, 2);
    // With the 100 ms spent in show(), this is 550 ms after the first question, whose answer was
    // due at 500 ms. Red here would mean an outdated answer was accepted.
    advance(450ms); // past the first answer, before the second
    EXPECT_EQ(model->accent().accentColor(), QColor(Qt::transparent));
    advance(100ms);
    EXPECT_EQ(model->accent().accentColor(), QColor(Qt::blue));
    // The same cover again costs nothing.
    model->accent().refreshDynamicAccent();
    EXPECT_EQ(asked, 2);

    settings->setEnableDynamicAccentFromArtwork(false);
    advance(100ms);
    EXPECT_EQ(model->accent().accentColor(), QColor(Qt::transparent));
    // The key names the cover already dealt with. If it stayed, switching the setting back on
    // would look like the same cover again and nothing would be asked.
    EXPECT_TRUE(model->accent().accentKey().isEmpty());
    // Back on, the same cover is asked again.
    settings->setEnableDynamicAccentFromArtwork(true);
    advance(600ms);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(model->accent().accentColor(), QColor(Qt::blue));
}
