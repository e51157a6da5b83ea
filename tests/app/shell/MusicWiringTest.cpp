#include "app/shell/MusicWiring.h"
#include "app/shell/QuickSearchAdapters.h"
#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/RecentHistoryStore.h"
#include "platform/MotionArtworkCatalogue.h"
#include "platform/standin/StandinAppleScriptRunner.h"
#include "search/QuickSearchLibrarySources.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "core/async/SerialQueue.h"
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicLibraryService.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/TempAppFolders.h"
#include "ui/librarypage/LibraryPageSources.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Apple Music as this system composes it: no framework, so access reads as
// restricted and no surface prompts, requests or offers a control for it.
class MusicOnThisSystem : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        music = std::make_unique<MusicWiring>(MusicWiring::Services{
            .appleScriptRunner = runner,
            .clock = clock,
            .supportFolder = root(),
            .log = [this](const QString& message, const QString& category) { logs << category + u": "_qs + message; },
        });
    }
    void TearDown() override
    {
        music.reset();
        TempAppFolders::TearDown();
    }

    StandinAppleScriptRunner runner;
    ManualClock clock;
    QStringList logs;
    std::unique_ptr<MusicWiring> music;
};

TEST_F(MusicOnThisSystem, AccessReadsRestrictedAndNothingIsAskedOrOffered)
{
    EXPECT_FALSE(music->frameworkAvailable());
    MusicKitController& controller = music->musicKit();
    EXPECT_EQ(controller.status(), MusicKitController::Status::restricted);
    EXPECT_FALSE(QCoro::waitFor(controller.requestAuthorization(QStringLiteral("quick-search"))));
    EXPECT_FALSE(QCoro::waitFor(controller.ensureAuthorized()));
    EXPECT_FALSE(QCoro::waitFor(music->motionCatalogue().fetchMotionArtwork(QStringLiteral("Album"),
                                                                             QStringLiteral("Artist"), true)));
    EXPECT_FALSE(QCoro::waitFor(controller.fetchArtwork(QStringLiteral("Song"), QStringLiteral("Artist"),
                                                        QStringLiteral("Album"), 600)));

    // The page's Music gate: restricted, with no settings to open; no in-app play.
    MusicLibraryAccess& library = music->libraryAccess();
    EXPECT_EQ(library.status(), MusicLibraryAccess::AppleMusicStatus::restricted);
    EXPECT_FALSE(library.canOpenPrivacySettings());
    EXPECT_EQ(music->catalogPlayback(), nullptr);
    const MusicLibraryAccess::CatalogueSearch catalogue =
        QCoro::waitFor(library.searchCatalog(QStringLiteral("night"), 20, {}));
    EXPECT_TRUE(catalogue.rows.isEmpty());
    EXPECT_EQ(catalogue.failureLine, AppleMusicSearchPolicy::line(AppleMusicSearchPolicy::CatalogueSearchFailure::notAuthorised(
                                         AppleMusicSearchPolicy::Access::restricted)));

    // The album-video lookup says why it stopped; nothing was asked or failed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(logs.contains(u"artwork: motion abort reason=not-authorized status=restricted"_qs))
        << logs.join(u'\n').toStdString();
    for (const QString& line : logs) {
        EXPECT_FALSE(line.contains(u"requested"_qs) || line.contains(u"failed"_qs) || line.contains(u"search"_qs)
                     || line.contains(u"storefront"_qs))
            << line.toStdString();
    }
}

TEST_F(MusicOnThisSystem, TheLibraryReaderFindsNoMusicAppAndLogsNothing)
{
    MusicLibraryService& library = music->library();
    const QList<Playlist> playlists = library.queue().runBlocking([&library] { return library.fetchPlaylists(); });
    EXPECT_TRUE(playlists.isEmpty());
    EXPECT_EQ(library.cachedArtworkURL(QStringLiteral("ABCDEF0123456789")), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(logs.isEmpty()) << logs.join(u'\n').toStdString();
}

TEST_F(MusicOnThisSystem, WithoutTheMusicAppThereIsNoLibraryContextOrPlaylists)
{
    EXPECT_EQ(music->musicAppLibrary(), nullptr);
    MusicLibraryAccess& library = music->libraryAccess();
    library.loadPlaylists();
    EXPECT_TRUE(library.playlists().isEmpty());
    EXPECT_FALSE(library.isLoading());
}

// Where a Music app is installed, the page's Music reads its library: the
// Music app's playlists, Favourites and Library first, through the same
// runner (here the stand-in, which reads no app).
TEST_F(MusicOnThisSystem, AnInstalledMusicAppLendsThePageItsPlaylists)
{
    PlaylistOrderStore orders(root(), clock);
    music.reset();
    music = std::make_unique<MusicWiring>(MusicWiring::Services{
        .appleScriptRunner = runner,
        .clock = clock,
        .supportFolder = root(),
        .log = [this](const QString& message, const QString& category) { logs << category + u": "_qs + message; },
        .musicAppInstalled = true,
        .playlistOrders = [&orders]() -> PlaylistOrderStore& { return orders; },
    });
    ASSERT_NE(music->musicAppLibrary(), nullptr);
    MusicLibraryAccess& library = music->libraryAccess();
    library.loadPlaylists();
    EXPECT_TRUE(library.isLoading());
    music->library().queue().waitForIdle();
    QCoreApplication::processEvents();
    QStringList titles;
    for (const Playlist& p : library.playlists()) {
        titles << p.title;
    }
    EXPECT_EQ(titles, (QStringList{u"Favourites"_qs, u"Library"_qs}));
    EXPECT_FALSE(library.isLoading());
    music.reset();
    orders.waitForWrites();
}

TEST_F(MusicOnThisSystem, QuickSearchReadsAccessThroughTheControllerAndSendsNobodyToTheSystemsSettings)
{
    test::FakeLoginItem loginItem;
    SettingsStore settings(path(QStringLiteral("settings.json")), clock, loginItem);
    FavoritesStore favorites(root(), clock);
    RecentHistoryStore recents(clock, {root(), nullptr, [](const QString&, const QString&) {}});
    LocalFilesStore localFiles(settings, clock, {});
    StoreQuickSearchLibrary library(StoreQuickSearchLibrary::Stores{favorites, recents, localFiles, nullptr, nullptr,
                                                                    &music->musicKit(), nullptr, settings,
                                                                    music->libraryAccess(), nullptr, {}, nullptr});
    EXPECT_EQ(library.appleMusicStatus(), MusicAccessStatus::restricted);
    EXPECT_EQ(library.canPlayCatalogContent(), std::nullopt);

    // Even where quick search would believe a Music app is there.
    const auto sources = makeLibraryQuickSearchSources(settings, library, [] { return std::nullopt; }, true);
    for (const auto& source : sources) {
        const QString line = source->availability().line;
        EXPECT_FALSE(line.contains(u"System Settings"_qs)) << line.toStdString();
    }
}

} // namespace
} // namespace larkspin
