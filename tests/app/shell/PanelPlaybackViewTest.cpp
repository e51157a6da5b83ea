// The panel over a real local file: the delegate with its own local-files
// store and GStreamer player, the player view in the panel,
// and the user's clicks on it.
#include "app/shell/AppDelegate.h"
#include "app/shell/PlaybackWiring.h"
#include "tests/app/shell/PanelWindowFixture.h"
#include "core/async/ManualClock.h"
#include "library/RecentHistoryStore.h"
#include "settings/SettingsStore.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"
#include "ui/menubar/StatusBarController.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelStatusLine.h"
#include "ui/panel/PanelTransport.h"

#include <QImage>
#include <QQuickItem>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// The tests share one path: write a single FLAC into a folder, pass it to `useFolder()`, show the
// panel, then drive playback through a click or the model's transport. Scanning, exposure and
// playback finish in their own time, so each of those steps is followed by a `pumpUntil()` before
// anything depends on it.
class PanelPlayback : public test::PanelWindowFixture {
protected:
    void SetUp() override
    {
        // `GTEST_SKIP` returns from here, so without sox neither the base `SetUp()` nor the test's
        // body runs.
        if (!test::haveSox()) {
            GTEST_SKIP() << "sox is needed to make the test's song";
        }
        PanelWindowFixture::SetUp();
    }

    // Saves a cover of one colour into `music` and makes it the local files'
    // folder, scanned, with local files selected.
    ::testing::AssertionResult useFolder(const QString& music, const QColor& coverColour)
    {
        QImage cover(300, 300, QImage::Format_RGB32);
        cover.fill(coverColour);
        // The cover has to be on disk before `chooseFolder()`, so that it is already there when
        // the folder is scanned.
        if (!cover.save(music + QStringLiteral("/cover.png"))) {
            return ::testing::AssertionFailure() << "the cover was not saved";
        }
        LocalFilesStore& store = delegate->playback().localFiles();
        if (!store.chooseFolder(music)) {
            return ::testing::AssertionFailure() << "the folder was refused";
        }
        // Not scanning would also be true of a store that found nothing, so the track count is
        // checked too. It must be exactly one: a caller that puts two songs in the folder gets the
        // failure below.
        if (!pumpUntil([&] {
                store.waitForBackgroundWork();
                return !store.isScanning() && store.tracks().size() == 1;
            })) {
            return ::testing::AssertionFailure() << "the folder was not scanned";
        }
        delegate->settingsStore().setPlaybackSource(PlaybackSource::localFiles);
        return ::testing::AssertionSuccess();
    }

    // Searches all descendants by object name and gives null when there is no match, so callers
    // check the result before they click on it.
    QQuickItem* find(const char* name) const
    {
        return delegate->panel().window()->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // Clicks at a fraction of the item's width and at half its height. `QTest::mouseClick` wants
    // window coordinates, hence the mapping: on an item 200 wide and 20 high, 0.5 means (100, 10)
    // within the item, then shifted to its place in the scene. The target must not be null.
    void click(QQuickItem* target, double xFraction = 0.5)
    {
        const QPointF local(target->width() * xFraction, target->height() / 2);
        QTest::mouseClick(delegate->panel().window(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
};

TEST_F(PanelPlayback, ShowsThePlayingFileAndItsCoverAndControlsIt)
{
    const QString music = path(QStringLiteral("Music"));
    const QString song = music + QStringLiteral("/01 dawn.flac");
    ASSERT_TRUE(test::writeFlac(song, 8.0));
    test::Tags tags;
    tags.title = QStringLiteral("Dawn Chorus");
    tags.artist = QStringLiteral("The Wrens");
    tags.album = QStringLiteral("Hedgerow");
    // Tags go in before the folder is chosen, because the title, artist and album expected below
    // come from them.
    test::writeTags(song, tags);
    ASSERT_TRUE(useFolder(music, QColor(200, 80, 40)));
    LocalFilesStore& store = delegate->playback().localFiles();
    delegate->panel().showPanel();
    ASSERT_TRUE(pumpUntil([&] { return delegate->panel().window()->isExposed(); }));

    MiniPlayerModel* model = delegate->playerModel();
    ASSERT_NE(model, nullptr);
    QQuickItem* playPause = find("playPauseButton");
    ASSERT_NE(playPause, nullptr);
    // Nothing has played yet, so this click has to start the folder's only song.
    click(playPause);

    ASSERT_TRUE(pumpUntil([&] { return model->titleText() == u"Dawn Chorus"_qs && model->isPlaying(); }))
        << "title " << model->titleText().toStdString() << " state " << model->displayStateName().toStdString();
    EXPECT_EQ(model->subtitleText(), u"The Wrens • Hedgerow"_qs);
    // The icon shows what the next click would do, not the current state: pause while playing, and
    // play once paused at the end.
    EXPECT_EQ(model->playIcon(), u"pause.fill"_qs);
    // The title row draws the song's title.
    QStringList shown;
    // The text sits somewhere below the marquee, so every descendant is asked; those without a
    // text property add only an empty string.
    for (const QQuickItem* child : find("titleMarquee")->findChildren<QQuickItem*>()) {
        shown << child->property("text").toString();
    }
    EXPECT_TRUE(shown.contains(u"Dawn Chorus"_qs)) << shown.join(u'|').toStdString();
    // The recent history records the play from its first displayed state (on
    // the next turn: it follows the display through a queued connection).
    const RecentHistoryStore& recents = delegate->recentHistory();
    ASSERT_TRUE(pumpUntil([&] { return !recents.items().isEmpty(); }, 1000));
    EXPECT_EQ(recents.items().first().title, u"Dawn Chorus"_qs);
    EXPECT_EQ(recents.items().first().source, std::optional(u"local_files"_qs));

    // The folder's cover reaches the cover view.
    ASSERT_TRUE(pumpUntil([&] {
        // Looked up again on each try, as the image may not exist yet when the wait begins.
        QQuickItem* image = find("artworkPlainImage");
        return image && image->isVisible() && image->property("status").toInt() == 1; // Image.Ready
    })) << "cover path " << model->effectiveArtPath().toStdString();

    // The position moves, and a click on the bar's middle seeks there.
    ASSERT_TRUE(pumpUntil([&] { return model->seekbarProgress() > 0.05; }));
    QQuickItem* seekbar = find("minimalSeekbar");
    ASSERT_NE(seekbar, nullptr);
    click(seekbar, 0.5);
    // The song lasts 8 s, so the bar's middle is 4.0 s. `click()` rounds to a whole pixel and the
    // seek may land slightly early; 3.9 allows for that.
    ASSERT_TRUE(pumpUntil([&] { return store.player().snapshotPlayerState().position >= 3.9; }))
        << "position " << store.player().snapshotPlayerState().position;

    // The same button now pauses, and the model's state, icon and status line must all follow.
    click(playPause);
    ASSERT_TRUE(pumpUntil([&] { return model->displayStateName() == u"paused"_qs; }));
    EXPECT_EQ(model->playIcon(), u"play.fill"_qs);
    EXPECT_EQ(model->status().statusCase(), u"paused"_qs);
}

TEST_F(PanelPlayback, TheArtworkLayoutDimsItsLyricsByTheBrightnessOfThePlayingCover)
{
    const QString music = path(QStringLiteral("Music"));
    ASSERT_TRUE(test::writeFlac(music + QStringLiteral("/01 noon.flac"), 8.0));
    // This song gets no tags and no picture of its own, so the white `cover.png` is the brightness
    // source.
    ASSERT_TRUE(useFolder(music, Qt::white));
    delegate->settingsStore().setPlayerLayout(PlayerLayout::artwork);
    delegate->panel().showPanel();
    ASSERT_TRUE(pumpUntil([&] { return delegate->panel().window()->isExposed(); }));
    ASSERT_NE(find("artworkLayout"), nullptr);

    MiniPlayerModel* model = delegate->playerModel();
    ASSERT_NE(model, nullptr);
    // Kept only for the failure message, to tell a brightness that never changed from one that
    // changed to the wrong value.
    const double before = model->artworkLayout().artworkAverageLuma();
    model->transport().performPlayPause();
    // The white folder cover, read by the delegate's one colour resolver.
    ASSERT_TRUE(pumpUntil([&] { return model->artworkLayout().artworkAverageLuma() > 0.99; }))
        << "brightness " << model->artworkLayout().artworkAverageLuma() << " (was " << before << ") art " << model->effectiveArtPath().toStdString() << " key " << model->refreshURL().toStdString();
    // The wait accepts any brightness above 0.99, yet the dim must match 0.82 to within 1e-9, so a
    // change to the dimming formula near white shows up here.
    EXPECT_NEAR(model->artworkLayout().lyricsDim(), 0.82, 1e-9);
}

// The application's speed button over the cover reaches the playing file's
// player through the application's playback extras.
TEST_F(PanelPlayback, TheSpeedButtonOnTheCoverSpeedsUpThePlayingFile)
{
    const QString music = path(QStringLiteral("Music"));
    ASSERT_TRUE(test::writeFlac(music + QStringLiteral("/01 dusk.flac"), 8.0));
    ASSERT_TRUE(useFolder(music, QColor(40, 60, 120)));
    LocalFilesStore& store = delegate->playback().localFiles();
    delegate->settingsStore().setPlayerLayout(PlayerLayout::artwork);
    delegate->panel().showPanel();
    ASSERT_TRUE(pumpUntil([&] { return delegate->panel().window()->isExposed(); }));
    MiniPlayerModel* model = delegate->playerModel();
    ASSERT_NE(model, nullptr);
    model->transport().performPlayPause();
    // The rate is checked on the playing engine at the end, so the player has to be running before
    // the button is clicked.
    ASSERT_TRUE(pumpUntil([&] { return store.player().isPlaying(); }));

    // Set directly on the model, since no pointer has entered the panel at this point.
    model->artworkLayout().setPointerInsidePanel(true);
    QQuickItem* speed = find("speedButton");
    ASSERT_NE(speed, nullptr);
    // An item stays visible in Qt even while its parent is transparent, so the cluster's opacity
    // is awaited as well; exactly 1 means that it has fully appeared.
    ASSERT_TRUE(pumpUntil([&] { return speed->isVisible() && find("artworkExtrasCluster")->opacity() == 1; }));
    click(speed);
    PlaybackExtrasController& extras = delegate->playbackExtras();
    // A single click must give 1.25, so a changed first speed step fails here.
    ASSERT_TRUE(pumpUntil([&] { return extras.playbackRate() == 1.25; }));
    EXPECT_EQ(extras.currentSource(), PlaybackSource::localFiles);
    // The controller could report the new rate without passing it on; reading the engine proves
    // that it arrived.
    EXPECT_EQ(store.player().playbackEngine().engineRate(), 1.25);
}

} // namespace
