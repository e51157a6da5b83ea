#include "ui/panel/MiniPlayerModel.h"

#include "core/UserDefaults.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

class NoLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        co_return std::optional<LyricsResult>{};
    }
};

// Counts the emissions of one signal.
struct Emissions {
    template <typename Signal>
    Emissions(MiniPlayerModel* model, Signal signal)
    {
        QObject::connect(model, signal, model, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

class MiniPlayerModelTest : public CoordinatorFixture {
protected:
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
        localFiles.snapshot = shown;
        start(source);
        advance(100ms);
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        auto fake = std::make_unique<FakeAudioPlayer>();
        audio = fake.get();
        LocalFilesStore::Dependencies deps;
        deps.player = std::move(fake);
        deps.log = [](const QString&, const QString&) {};
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        makeModel();
    }

    void makeModel()
    {
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, nullptr, *localStore, spotify,
                                                  manual, defaults);
    }

    void show(const PlayerState& state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(100ms);
    }

    NoLyrics noLyrics;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<LocalFilesStore> localStore;
    FakeAudioPlayer* audio = nullptr;
    std::unique_ptr<MiniPlayerModel> model;
};

TEST_F(MiniPlayerModelTest, PlayPauseTogglesWhilePlayingAndResumesOtherwise)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    ASSERT_EQ(model->displayStateName(), QStringLiteral("paused"));
    EXPECT_EQ(model->playIcon(), QStringLiteral("play.fill"));
    model->performPlayPause();
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("resume")));
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("togglePlayPause")));

    show(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    ASSERT_EQ(model->displayStateName(), QStringLiteral("playing"));
    EXPECT_EQ(model->playIcon(), QStringLiteral("pause.fill"));
    localFiles.calls.clear();
    model->performPlayPause();
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("togglePlayPause")));
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("resume")));
}

TEST_F(MiniPlayerModelTest, StepsGoToTheUpNextQueueFirstAndTheQueueIsAskedOnce)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    int transitions = 0;
    std::vector<PlayerAction> offered;
    bool queueTakes = true;
    MiniPlayerModel::Seams seams;
    seams.beginLyricsTrackTransition = [&] { ++transitions; };
    seams.queueTransport = [&](PlayerAction action) {
        offered.push_back(action);
        return queueTakes;
    };
    model->setSeams(seams);

    model->previous();
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(offered, std::vector<PlayerAction>{PlayerAction::prev});
    EXPECT_FALSE(localFiles.calls.contains(QStringLiteral("previous"))) << "the queue took it";

    queueTakes = false;
    model->next();
    EXPECT_EQ(transitions, 2);
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("next")));

    // Spotify's own command path offers steps to the queue; the panel leaves
    // that to it instead of asking a second time.
    switchTo(PlaybackSource::spotify);
    ASSERT_EQ(service->playbackSource(), PlaybackSource::spotify);
    spotify.running = true;
    int coordinatorOffers = 0;
    spotifyDriver->setQueueTransportHandler([&](PlayerAction) {
        ++coordinatorOffers;
        return true;
    });
    offered.clear();
    spotify.commands.clear();
    model->next();
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(coordinatorOffers, 1);
    EXPECT_TRUE(spotify.commands.isEmpty()) << spotify.commands.join(QLatin1Char(',')).toStdString();
}

TEST_F(MiniPlayerModelTest, ScrubShowsTheDragAndSeeksWhereItEnds)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 20, 200));
    ASSERT_DOUBLE_EQ(model->seekbarProgress(), 0.1);
    ASSERT_TRUE(model->isSeekbarInteractive());
    Emissions progress(model.get(), &MiniPlayerModel::seekbarProgressChanged);

    model->scrub(0.25, false);
    EXPECT_DOUBLE_EQ(model->seekbarProgress(), 0.25);
    model->scrub(1.6, false);
    EXPECT_DOUBLE_EQ(model->seekbarProgress(), 1.0);
    EXPECT_EQ(progress.count(), 2);
    EXPECT_FALSE(localFiles.calls.filter(QStringLiteral("seek:")).size()) << "no seek while dragging";

    model->scrub(0.5, true);
    settle();
    EXPECT_FALSE(model->seekDragProgress());
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("seek:100")))
        << localFiles.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_DOUBLE_EQ(lyrics->currentTime(), 100);
}

TEST_F(MiniPlayerModelTest, ScrubWithoutALengthSeeksNothingButTellsTheLyricsZero)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Stream"), QStringLiteral("playing"), 20, 0));
    lyrics->updatePlaybackTime(42, false, true);
    model->scrub(0.7, true);
    EXPECT_TRUE(localFiles.calls.filter(QStringLiteral("seek:")).isEmpty());
    EXPECT_DOUBLE_EQ(lyrics->currentTime(), 0);
}

TEST_F(MiniPlayerModelTest, ExpandHintShowsOnceHidesAfterItsTimeAndNeverAfterARestart)
{
    PlayerState shown = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    shown.artURL = QStringLiteral("https://example.com/cover.jpg");
    build(PlaybackSource::localFiles, shown);
    ASSERT_TRUE(model->canExpandArt());

    Emissions hint(model.get(), &MiniPlayerModel::showArtworkExpandHintChanged);
    model->maybeShowArtworkExpandHint();
    EXPECT_TRUE(model->showArtworkExpandHint());
    manual.advance(2199ms);
    EXPECT_TRUE(model->showArtworkExpandHint());
    manual.advance(1ms);
    EXPECT_FALSE(model->showArtworkExpandHint());
    EXPECT_EQ(hint.count(), 2);

    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->showArtworkExpandHint());

    // A restart: a new store over the same file and a new model.
    model.reset();
    UserDefaults reopened(dir.filePath(QStringLiteral("defaults.ini")));
    EXPECT_TRUE(reopened.boolValue(QLatin1String(MiniPlayerModel::expandHintShownKey)));
    model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, nullptr, *localStore, spotify,
                                              manual, reopened);
    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->showArtworkExpandHint());
}

TEST_F(MiniPlayerModelTest, ExpandHintWaitsForAnExpandableCover)
{
    PlayerState shown = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    shown.artURL = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    build(PlaybackSource::localFiles, shown);
    model->maybeShowArtworkExpandHint();
    EXPECT_FALSE(model->showArtworkExpandHint());
    EXPECT_FALSE(defaults.boolValue(QLatin1String(MiniPlayerModel::expandHintShownKey)));

    model->toggleArtworkExpansion();
    EXPECT_FALSE(panel.isArtExpanded()) << "a thumbnail never expands";
    PlayerState nextSong = track(QStringLiteral("Next song"), QStringLiteral("playing"), 0, 200);
    nextSong.artURL = QStringLiteral("https://example.com/cover.jpg");
    show(nextSong);
    ASSERT_TRUE(model->canExpandArt());
    model->toggleArtworkExpansion();
    EXPECT_TRUE(panel.isArtExpanded());
    EXPECT_TRUE(panel.wantsArtExpanded());
    EXPECT_EQ(model->artSide(), 96);
}

TEST_F(MiniPlayerModelTest, LeavingALocalFilesPlaylistReturnsToThePlayer)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    const QString music = dir.filePath(QStringLiteral("Music"));
    writeMp3(music + QStringLiteral("/a.mp3"));
    writeMp3(music + QStringLiteral("/b.mp3"));
    ASSERT_TRUE(localStore->chooseFolder(music));
    for (int i = 0; i < 5; ++i) {
        localStore->waitForBackgroundWork();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(localStore->playlists().isEmpty());
    const Playlist all = localStore->playlists()[0];
    localStore->play(all.items[0], all, 0);
    ASSERT_EQ(localStore->activePlaylistId(), QStringLiteral("localfiles-library"));
    EXPECT_EQ(model->inputs().localFilesActivePlaylistId, QStringLiteral("localfiles-library"));

    panel.setWantsArtExpanded(true);
    panel.togglePlaylists();
    ASSERT_EQ(panel.mode(), PanelState::Mode::playlist);
    ASSERT_FALSE(panel.isArtExpanded());
    const int revision = panel.layoutRevision();

    model->exitActivePlaylistContext();
    EXPECT_FALSE(localStore->activePlaylistId());
    EXPECT_FALSE(model->inputs().localFilesActivePlaylistId);
    EXPECT_EQ(panel.mode(), PanelState::Mode::player);
    EXPECT_TRUE(panel.isArtExpanded());
    EXPECT_EQ(panel.layoutRevision(), revision + 1);
    EXPECT_FALSE(panel.isLocalLoading());
}

TEST_F(MiniPlayerModelTest, PublishesOnlyWhenWhatItReadsChanges)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    Emissions changed(model.get(), &MiniPlayerModel::changed);

    settings->setShowShuffleRepeatControls(!settings->showShuffleRepeatControls());
    EXPECT_EQ(changed.count(), 1);
    panel.setPinned(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model->isPinned());
    EXPECT_EQ(model->pinHelp(), QStringLiteral("Unpin panel"));
    model->refreshInputs();
    EXPECT_EQ(changed.count(), 2) << "nothing new, nothing published";

    show(track(QStringLiteral("Other"), QStringLiteral("paused"), 10, 200));
    EXPECT_GE(changed.count(), 3);
    EXPECT_EQ(model->titleText(), QStringLiteral("Other"));
    EXPECT_EQ(model->artworkTrackIdentity(), QStringLiteral("local_files||Other|Artist"));
}

TEST_F(MiniPlayerModelTest, RepeatAndShuffleBumpTheirTicksAndPinFlips)
{
    build(PlaybackSource::localFiles, track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    int haptics = 0;
    MiniPlayerModel::Seams seams;
    seams.hapticFeedback = [&] { ++haptics; };
    model->setSeams(seams);
    settings->setHapticsEnabled(true);

    model->toggleRepeat();
    model->toggleShuffle();
    model->togglePin();
    EXPECT_EQ(model->repeatTick(), 1);
    EXPECT_EQ(model->shuffleTick(), 1);
    EXPECT_TRUE(panel.isPinned());
    EXPECT_EQ(haptics, 3);

    settings->setHapticsEnabled(false);
    model->togglePin();
    EXPECT_FALSE(panel.isPinned());
    EXPECT_EQ(haptics, 3);
}

} // namespace
