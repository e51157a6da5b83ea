/*
 * Drives quick search from key press to playback over a scripted Apple Music catalogue. Keys typed
 * into the real panel reach the view model, which asks the library-backed sources for rows, and a
 * chosen row goes through the music target, the controller and the engine into a fake player.
 * SetUp builds this chain from the bottom up, because the later stages hold references or raw
 * pointers to the earlier ones. Time comes from a manual clock, so answers show only once settle()
 * has moved it on. Each test therefore scripts the catalogue first, then types, then checks the
 * rows, the message or the player.
 */
#include "app/shell/MusicKitAdapters.h"
#include "app/shell/QuickSearchAdapters.h"
#include "app/shell/ViewTypes.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "platform/standin/StandinSongRecognizerEngine.h"
#include "search/QuickSearchLibrarySources.h"
#include "search/QuickSearchResultTargets.h"
#include "search/QuickSearchViewModel.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/music/MusicKitController.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeMusicApp.h"
#include "tests/support/FakeMusicCatalog.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/chrome/Motion.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Derives both addresses from the id, so songs with different ids never share one: id 1001 gives a
// page ending in song/1001 and artwork ending in 1001/{w}x{h}.jpg. The size placeholders stay in
// the text as they are.
MusicSong song(const QString& id, const QString& title, const QString& artist)
{
    MusicSong s;
    s.id = id;
    s.title = title;
    s.artistName = artist;
    s.url = QUrl(QStringLiteral("https://music.example/song/") + id);
    s.artwork = MusicArtwork{QStringLiteral("https://img.example/") + id + QStringLiteral("/{w}x{h}.jpg")};
    return s;
}

// Quick search as the composition root builds it where the music framework
// exists: the store-backed library over the Apple Music adapter, the Music
// source and its target playing rows through the controller, on a scripted
// framework and the manual clock. The panel is the real one, typed into.
class AppleMusicQuickSearch : public test::ManualClockTest {
protected:
    // Members are initialised in the order they are declared, not the order written here. The
    // folder, login item, player, music app and log list must therefore stay declared above the
    // stores and the engine that take them.
    AppleMusicQuickSearch()
        : settings(dir.filePath(QStringLiteral("settings.json")), clock, loginItem), favorites(dir.path(), clock),
          recents(clock, {dir.path(), nullptr, [](const QString&, const QString&) {}}), localFiles(settings, clock, {}),
          engine(player, musicApp, clock, [this](const QString& line) { logs << line; })
    {
    }

    void SetUp() override
    {
        // Granted before the controller first reads it.
        permissions.access = MusicAccessStatus::authorized;
        controller = std::make_unique<MusicKitController>(MusicKitController::Services{
            .permissions = permissions,
            .catalog = catalog,
            .engine = engine,
            .clock = clock,
            .supportFolder = dir.path(),
            .log = [this](const QString& line, const QString&) { logs << line; },
            .componentLog = [](const QString&) {},
        });
        // Both adapters are built over the controller, so it has to exist first. The library below
        // then takes the controller and this access object together.
        access = std::make_unique<MusicKitLibraryAccess>(*controller, nullptr);
        playback = std::make_unique<MusicKitCatalogPlayback>(*controller);
        // The null places are services this fixture does not supply; favorites, recents, local
        // files and the controller are the ones filled in.
        library = std::make_unique<StoreQuickSearchLibrary>(StoreQuickSearchLibrary::Stores{
            favorites, recents, localFiles, nullptr, nullptr, controller.get(), nullptr, settings, *access, nullptr, {},
            nullptr});
        settings.setPlaybackSource(PlaybackSource::music);
        registerViewTypes();
        Motion::shared().setReduceMotion(true);
        qmlEngine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        sources = makeLibraryQuickSearchSources(settings, *library, [] { return std::nullopt; }, true);
        // Playback is the only thing this target is given, so a chosen row can start nowhere but
        // in the controller's playback adapter.
        targets.push_back(std::make_unique<MusicResultTarget>(nullptr, playback.get()));
        QuickSearchPlayback::Targets playTargets;
        // The lists passed on hold raw pointers, while the vectors in the fixture keep ownership.
        // Neither vector may be changed or cleared while the view model is alive.
        for (const auto& target : targets)
            playTargets.sources.append(target.get());
        QList<QuickSearchSource*> searchSources;
        for (const auto& source : sources)
            searchSources.append(source.get());
        QuickSearchViewModel::Actions actions;
        // Fixed answers keep the outcome independent of the desktop the test runs on: no settings
        // shortcut, application not active, and a placeholder for the front application.
        actions.openSettingsChord = [] { return std::nullopt; };
        actions.applicationActive = [] { return false; };
        actions.frontApplication = [] { return QStringLiteral("-"); };
        const QuickSearchViewModel::Log log = [this](const QString& line, const QString&) { logs << line; };
        model = std::make_unique<QuickSearchViewModel>(
            QuickSearchViewModel::Services{settings, clock, *library, searchSources, allowance,
                                           QuickSearchPlayback(playTargets, clock, log), recogniser, playback.get(),
                                           nullptr, actions, log},
            false);
        panel = std::make_unique<QuickSearchPanelController>(QuickSearchPanelController::Services{
            qmlEngine, log, [] { return true; }, [] { return false; }, [] { return false; },
            [] { return QPointF(10, 10); }});
        panel->configure(model.get());
        panel->show(false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test types into a
        // panel that is not shown.
        ASSERT_TRUE(panel->isShown());
    }
    void TearDown() override
    {
        // The panel was configured with a raw pointer to the model, so it goes first. The model
        // goes next, while the sources, targets and playback it points to still exist.
        panel.reset();
        model.reset();
    }

    void type(const QString& text)
    {
        // The clock stands still between letters, so a word arrives as a burst of keys at one
        // moment. Each character passes through Latin-1, so text outside that range cannot be
        // typed this way.
        for (QChar c : text)
            QTest::keyClick(panel->panel(), c.toLatin1());
        settle();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(panel->panel(), key);
        settle();
    }
    // The network search's wait, the searches' answers and the hide before a play.
    void settle()
    {
        // Moves 600 ms in six steps rather than one jump, so that work started during one step has
        // later steps in which to fall due.
        for (int i = 0; i < 6; ++i)
            advance(100ms);
    }
    QStringList rowIDs() const
    {
        // Rows without a track are skipped, so the result can be shorter than the model's row
        // count, but it keeps the order shown.
        QStringList out;
        for (qsizetype i = 0; i < model->rows().size(); ++i)
            if (const Track* track = model->rows().trackAt(i))
                out << track->id;
        return out;
    }

    QTemporaryDir dir;
    test::FakeLoginItem loginItem;
    SettingsStore settings;
    FavoritesStore favorites;
    RecentHistoryStore recents;
    LocalFilesStore localFiles;
    test::FakeMusicPermissions permissions;
    test::FakeMusicCatalog catalog;
    test::FakeApplicationMusicPlayer player;
    test::FakeMusicApp musicApp;
    // Declared above the engine and the controller because their log callbacks append to it, which
    // means it is destroyed after them.
    QStringList logs;
    MusicKitPlaybackEngine engine;
    std::unique_ptr<MusicKitController> controller;
    std::unique_ptr<MusicKitLibraryAccess> access;
    std::unique_ptr<MusicKitCatalogPlayback> playback;
    std::unique_ptr<StoreQuickSearchLibrary> library;
    YouTubeSearchAllowance allowance;
    StandinSongRecognizerEngine recogniser;
    std::vector<std::unique_ptr<QuickSearchSource>> sources;
    std::vector<std::unique_ptr<ResultTarget>> targets;
    QQmlEngine qmlEngine;
    std::unique_ptr<QuickSearchViewModel> model;
    std::unique_ptr<QuickSearchPanelController> panel;
};

TEST_F(AppleMusicQuickSearch, TypingShowsCatalogueRowsAndEnterPlaysTheChosenOneInTheAppWithTheRestAsItsQueue)
{
    const MusicSong first = song(QStringLiteral("1001"), QStringLiteral("Night Drive"), QStringLiteral("Aurora Lane"));
    const MusicSong second = song(QStringLiteral("1002"), QStringLiteral("Night Swim"), QStringLiteral("Aurora Lane"));
    // The same songs are scripted twice, under the search term and under their ids. The term is
    // the whole word, so a search for only part of it would not find them here.
    catalog.catalogSongsByTerm[QStringLiteral("night")] = {first, second};
    catalog.catalogue = {{first.id, first}, {second.id, second}};

    type(QStringLiteral("night"));
    EXPECT_EQ(rowIDs(), (QStringList{QStringLiteral("amcat:1001"), QStringLiteral("amcat:1002")}));
    // Five keys lead to a single library query, because the search waits until the typing has
    // paused.
    EXPECT_EQ(catalog.count(QStringLiteral("librarySongs")), 1) << "the library is searched first";

    // The first row is already selected, so one Down moves to the second and Return plays that
    // one.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The queue holds both rows and starts at index 1, so the row above the chosen one stays in
    // it. This check is fatal because index 1 is read below.
    ASSERT_EQ(player.queue.size(), 2);
    EXPECT_EQ(player.queueStart, 1);
    EXPECT_EQ(player.queue.at(1).id, second.id);
    EXPECT_EQ(player.status, ApplicationMusicPlayer::PlaybackStatus::playing);
    EXPECT_TRUE(engine.isActive());
    ASSERT_TRUE(engine.snapshot());
    // The key is the row id with the source in front: amcat:1002 becomes music:amcat:1002.
    EXPECT_EQ(engine.snapshot()->key, QStringLiteral("music:amcat:1002"));
}

TEST_F(AppleMusicQuickSearch, ACatalogueThatRefusesTheBuildsTokenShowsTheDeveloperTokenLine)
{
    // Only the catalogue song search is scripted to fail. The 403 has to reach the user as a
    // message of its own, with no rows and without a single command sent to the player.
    catalog.catalogSongsError = MusicCatalogError::http(403, QStringLiteral("Forbidden."));

    type(QStringLiteral("night"));
    EXPECT_TRUE(rowIDs().isEmpty());
    EXPECT_EQ(model->messageText(), QStringLiteral("Apple Music catalogue search is not enabled for this build."));
    EXPECT_TRUE(player.commands.isEmpty());
}

} // namespace
} // namespace larkspin
