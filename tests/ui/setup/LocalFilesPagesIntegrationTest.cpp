// The Floating player and Local files pages over the real local-files store
// and a temporary folder of generated audio files; only the folder chooser
// is a fake (it answers as the user would).
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/ui/setup/FakeFolderChooser.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/FloatingPlayerPage.h"
#include "ui/setup/LocalFilesPage.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/SettingsSwitches.h"

namespace larkspin {
namespace {

using test::scanEndsWith;

// Both pages share one store and one folder choice, so a folder picked on either page shows on the
// other.
class LocalFilesPages : public test::SetupFixture {
protected:
    void SetUp() override
    {
        // Provides the temporary folder and the settings used from here on.
        SetupFixture::SetUp();
        music = dir.filePath(QStringLiteral("Music"));
        // Two of the three songs lie in a sub-folder, so a scan that ends with 3 also shows that
        // sub-folders are searched.
        test::writeWav(music + QStringLiteral("/Album/01 one.wav"), 0.2);
        test::writeWav(music + QStringLiteral("/Album/02 two.wav"), 0.2);
        test::writeWav(music + QStringLiteral("/03 three.wav"), 0.2);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<test::FakeAudioPlayer>();
        deps.log = [](const QString&, const QString&) {};
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        // The floating player page below takes the model by reference, so it has to be made by
        // then.
        makeModel();
        settings->markSetupCompleted();
        // Built in order of need: the choice refers to the store, and both pages refer to the
        // choice.
        choice = std::make_unique<MusicFolderChoice>(chooser, *store);
        localPage = std::make_unique<LocalFilesPage>(*settings, *store, *choice);
        playerPage = std::make_unique<FloatingPlayerPage>(
            FloatingPlayerPage::Services{*settings, *model, *store, *choice, nullptr});
    }
    void TearDown() override
    {
        // The reverse of SetUp, so nothing outlives what it refers to.
        playerPage.reset();
        localPage.reset();
        choice.reset();
        // The store is still null if SetUp stopped before making it.
        if (store) {
            // A scan may still be running when a test ends, so it is waited for before the store
            // goes.
            store->waitForBackgroundWork();
        }
        store.reset();
    }

    QStringList offeredSources() const
    {
        QStringList ids;
        // Keeps the page's own order, so a test can check the order as well as the content.
        for (const QVariant& option : playerPage->sourceOptions()) {
            ids << option.toMap().value(QStringLiteral("id")).toString();
        }
        return ids;
    }

    QString music;
    test::FakeFolderChooser chooser;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<MusicFolderChoice> choice;
    std::unique_ptr<LocalFilesPage> localPage;
    std::unique_ptr<FloatingPlayerPage> playerPage;
};

TEST_F(LocalFilesPages, ChoosingAFolderScansItAndMakesLocalFilesTheSource)
{
    settings->setLocalFilesEnabled(true);
    EXPECT_EQ(localPage->folderTitle(), QStringLiteral("No folder chosen"));
    // The fake answers within the call, so the checks after chooseFolder need no waiting. What
    // takes time is the scan.
    chooser.answer = music;
    localPage->chooseFolder();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(chooser.last.acceptLabel, QStringLiteral("Use This Folder"));
    EXPECT_EQ(chooser.last.message, QStringLiteral("Choose a folder of music. Sub-folders are included."));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(settings->localFilesFolderBookmark().has_value(), true);
    EXPECT_EQ(localPage->folderTitle(), QStringLiteral("Music"));
    EXPECT_FALSE(localPage->rescanEnabled()); // scanning
    EXPECT_EQ(localPage->folderValue(), QStringLiteral("Scanning…"));
    // Waits for the scan to end and checks how many songs it found. Until then the page shows its
    // scanning state, as the two lines above expect.
    ASSERT_TRUE(scanEndsWith(*store, 3));
    EXPECT_EQ(localPage->folderValue(), QStringLiteral("3 songs"));
    EXPECT_TRUE(localPage->rescanEnabled());

    // A rescan sees a new file; the chooser reopens at the chosen folder.
    test::writeWav(music + QStringLiteral("/04 four.wav"), 0.2);
    localPage->rescan();
    ASSERT_TRUE(scanEndsWith(*store, 4));
    EXPECT_EQ(localPage->folderValue(), QStringLiteral("4 songs"));
    // An empty answer means the user cancelled. This request is made just to see which folder the
    // chooser would open at.
    chooser.answer.reset();
    localPage->chooseFolder();
    EXPECT_EQ(chooser.last.startFolder, store->folderPath());
}

TEST_F(LocalFilesPages, CancellingWithoutAFolderLeavesTheSourceAndWithAFolderSelectsLocalFiles)
{
    settings->setLocalFilesEnabled(true);
    // Set to something other than local files, so that a wrong switch on cancelling would show.
    settings->setPlaybackSource(PlaybackSource::music);
    // No answer has been set, so this request is cancelled. With no folder to fall back on, the
    // source must stay as it was.
    localPage->chooseFolder();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    EXPECT_FALSE(store->isConfigured());

    // The folder goes straight to the store and not through the page, which leaves the cancelled
    // request below as the page's own part in the outcome.
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanEndsWith(*store, 3));
    localPage->chooseFolder(); // cancelled again, but a folder is kept
    // The store keeps a cleaned path, so the expected one is cleaned too before they are compared.
    EXPECT_EQ(store->folderPath(), QDir::cleanPath(music));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
}

TEST_F(LocalFilesPages, ForgetHandsTheSourceToYouTubeOnlyWhenLocalFilesHadIt)
{
    settings->setLocalFilesEnabled(true);
    // Each pass chooses the folder anew, because the one before ended by forgetting it.
    for (const PlaybackSource before : {PlaybackSource::music, PlaybackSource::localFiles}) {
        ASSERT_TRUE(store->chooseFolder(music));
        ASSERT_TRUE(scanEndsWith(*store, 3));
        // Set after the folder is chosen and scanned, so the source is the intended one at the
        // moment of forgetting.
        settings->setPlaybackSource(before);
        localPage->forgetFolder();
        EXPECT_FALSE(store->isConfigured());
        EXPECT_FALSE(settings->localFilesFolderBookmark().has_value());
        EXPECT_FALSE(localPage->showsFolderActions());
        // From local files the source moves to YouTube, since its folder is gone; from music it
        // stays at music.
        EXPECT_EQ(settings->playbackSource(),
                  before == PlaybackSource::localFiles ? PlaybackSource::youtube : PlaybackSource::music);
    }
}

TEST_F(LocalFilesPages, AnEmptyFolderShowsZeroSongsAndTheStoresNote)
{
    settings->setLocalFilesEnabled(true);
    const QString empty = dir.filePath(QStringLiteral("Empty"));
    QDir().mkpath(empty);
    chooser.answer = empty;
    localPage->chooseFolder();
    // Zero songs is a finished scan and not a failed one, so the page goes on to show a count and
    // the store's note.
    ASSERT_TRUE(scanEndsWith(*store, 0));
    EXPECT_EQ(localPage->folderValue(), QStringLiteral("0 songs"));
    EXPECT_EQ(localPage->rescanSubtitle(), QStringLiteral("No music found in this folder."));
}

TEST_F(LocalFilesPages, PickingLocalFilesWithoutAFolderOpensTheChooserWhileThePageShows)
{
    settings->setLocalFilesEnabled(true);
    // Local files are offered as soon as they are switched on, even before a folder is chosen.
    EXPECT_TRUE(offeredSources().contains(QStringLiteral("local_files")));

    // Off screen the page does not react.
    playerPage->pickSource(QStringLiteral("local_files"));
    EXPECT_EQ(chooser.asked, 0);
    // The pick above may have changed the source, so it is put back; the next pick is then a real
    // change, made with the page on screen.
    settings->setPlaybackSource(PlaybackSource::youtube);

    playerPage->setOnScreen(true);
    // The same pick as before. Being on screen is what makes the page ask for a folder.
    playerPage->pickSource(QStringLiteral("local_files"));
    EXPECT_EQ(chooser.asked, 1);
    // Cancelled: Local Files stays selected, with no folder.
    EXPECT_EQ(playerPage->source(), QStringLiteral("local_files"));
    EXPECT_TRUE(playerPage->showsFolderRow());
    EXPECT_EQ(playerPage->folderTitle(), QStringLiteral("Choose a music folder"));
    EXPECT_EQ(playerPage->folderSubtitle(), QStringLiteral("No folder"));
    EXPECT_EQ(playerPage->folderButton(), QStringLiteral("Choose Folder…"));

    // A source that is not offered is not taken.
    playerPage->pickSource(QStringLiteral("subsonic"));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
}

TEST_F(LocalFilesPages, TheFolderActionSwitchesLocalFilesOnAndSelectsThem)
{
    // The feature starts switched off and its source is not offered, so the one call to
    // chooseFolder has to turn it on, take the folder and select the source.
    ASSERT_FALSE(settings->localFilesEnabled());
    EXPECT_FALSE(offeredSources().contains(QStringLiteral("local_files")));
    chooser.answer = music;
    playerPage->chooseFolder();
    EXPECT_TRUE(settings->localFilesEnabled());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    ASSERT_TRUE(scanEndsWith(*store, 3));
    EXPECT_EQ(playerPage->folderTitle(), QStringLiteral("Music"));
    EXPECT_EQ(playerPage->folderSubtitle(), QStringLiteral("3 songs"));
    // With a folder in place the button offers to change it; with none it read "Choose Folder…".
    EXPECT_EQ(playerPage->folderButton(), QStringLiteral("Change…"));
    EXPECT_EQ(offeredSources(), (QStringList{QStringLiteral("youtube"), QStringLiteral("music"),
                                             QStringLiteral("local_files")}));

    // The page's switches write through to the settings.
    auto* switches = qobject_cast<SettingsSwitches*>(playerPage->switches());
    // The page's switches are cast to their class here, and the cast gives null for an object of
    // another type.
    ASSERT_TRUE(switches);
    // The starting value is read and then flipped, so the test does not depend on the default.
    const bool before = settings->showMiniSeekbar();
    switches->set(QStringLiteral("showMiniSeekbar"), !before);
    EXPECT_EQ(settings->showMiniSeekbar(), !before);
    EXPECT_EQ(switches->values().value(QStringLiteral("showMiniSeekbar")).toBool(), !before);
    switches->set(QStringLiteral("launchAtLogin"), true); // not this page's
    // A key that does not belong to the page must not be added to its values by setting it.
    EXPECT_FALSE(switches->values().contains(QStringLiteral("launchAtLogin")));
}

} // namespace
} // namespace larkspin
