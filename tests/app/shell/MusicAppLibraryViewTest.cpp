#include "app/shell/ArtworkAdapters.h"
#include "app/shell/LibraryPageAdapters.h"
#include "artwork/ArtworkService.h"
#include "app/shell/MusicAppLibrary.h"
#include "app/shell/MusicKitAdapters.h"
#include "library/MusicPlaylistStore.h"
#include "library/MusicSourceQueue.h"
#include "library/PlaylistOrderStore.h"
#include "library/QueueStore.h"
#include "logging/Logger.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicLibraryReplies.h"
#include "sources/music/MusicLibraryScripts.h"
#include "sources/music/MusicLibraryService.h"
#include "sources/music/MusicPlayScripts.h"
#include "sources/music/MusicPlaylistSession.h"
#include "sources/music/MusicReadScripts.h"
#include "tests/support/FakeAppleScriptRunner.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/MusicKitRig.h"
#include "tests/support/VisibleTexts.h"
#include "tests/ui/librarypage/LibraryPageFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageTypes.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

using Answer = FakeAppleScriptRunner::Answer;

const QString kMusic = QStringLiteral("com.apple.Music");
const QString kRoadTrip = QStringLiteral("B1C2D3E4F5A60001");
const QString kBlue = QStringLiteral("AAAA000000000001");
const QString kRed = QStringLiteral("AAAA000000000002");
const QString kGold = QStringLiteral("AAAA000000000003");

// The library page over the real Music adapter, the Music app's library
// (store, context, play paths, fill-in, search) and Up Next's queue store,
// with the Music app answered by a scripted runner that knows two user
// playlists and the tracks of one.
class MusicAppLibraryView : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes();
        registerLibraryPageTypes();
        Motion::shared().setReduceMotion(true);

        makeSettings(PlaybackSource::music);
        start(PlaybackSource::music);
        favorites = std::make_unique<FavoritesStore>(supportDir(), manual);
        reloadRecents();
        LocalFilesStore::Dependencies ldeps;
        ldeps.player = std::make_unique<FakeAudioPlayer>();
        ldeps.log = [](const QString&, const QString&) {};
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(ldeps));

        workspace.setInstalled(kMusic, QStringLiteral("file:///Applications/Music.app"));
        workspace.setRunning(kMusic, 4242);
        runner.answerBy([this](const QString& script) { return answer(script); });
        musicApp = std::make_unique<MusicController>(runner, workspace, manual, [](const QString&) {});
        reader = std::make_unique<MusicLibraryService>(runner, manual, MusicLibraryService::Catalogue{},
                                                       dir.filePath(QStringLiteral("music-art")),
                                                       MusicLibraryService::Logs{.musicFile = [](const QString&) {},
                                                                                 .app = [](const QString&) {}});
        rig = std::make_unique<MusicKitRig>(manual, dir.path());
        orders = std::make_unique<PlaylistOrderStore>(dir.path(), manual);
        artworkService = std::make_unique<ArtworkService>(network, manual);
        library = std::make_unique<MusicAppLibrary>(MusicAppLibrary::Services{
            .musicApp = *musicApp,
            .reader = *reader,
            .appleMusic = *rig->controller,
            .workspace = workspace,
            .orders = *orders,
            .clock = manual,
            .resolveArtwork = ArtworkAdapters::resolve(*artworkService),
            .registerExpected =
                [this](const QString& persistentID, const QString& title, const QString& artist,
                       const std::optional<QString>& artworkURL, const QString& reason) {
                    expected << persistentID + u'|' + title + u'|' + reason;
                    musicDriver->registerExpectedMusicSelection(persistentID, title, artist, std::nullopt, artworkURL,
                                                                reason);
                },
            .musicLog = [this](const QString& line) { musicLog << line; },
            .log = [](const QString&, const QString&) {},
        });
        access = std::make_unique<MusicKitLibraryAccess>(*rig->controller, library.get());
        musicQueue = std::make_unique<MusicSourceQueue>(*library);
        QObject::connect(library.get(), &MusicAppLibrary::changed, musicQueue.get(), &SourceQueue::aboutToChange);
        queueStore = std::make_unique<QueueStore>(QueueStore::Sources{
            .playbackSource = [this] { return settings->playbackSource(); },
            .queues = {musicQueue.get()},
            .log = [](const QString&, const QString&) {},
        });
        upNext = std::make_unique<QueueStoreUpNext>(*queueStore);
        page = std::make_unique<LibraryPageModel>(LibraryPageServices{
            .settings = *settings,
            .panelState = panelState,
            .nowPlaying = *service,
            .favorites = *favorites,
            .recents = *recents,
            .localFiles = *localStore,
            .subsonic = nullptr,
            .youtube = youtube,
            .music = *access,
            .spotify = spotifyLibrary,
            .queue = *upNext,
            .updater = nullptr,
            .clock = manual,
            .artworkLookup = nullptr,
            .openSettings = {},
            .log = [](const QString&, const QString&) {},
        });
        showPage();
    }

    void TearDown() override
    {
        view.reset();
        page.reset();
        upNext.reset();
        queueStore.reset();
        musicQueue.reset();
        access.reset();
        library.reset();
        reader.reset();
        runner.release();
        MusicController::queue().waitForIdle();
        musicApp.reset();
        orders->waitForWrites();
        orders.reset();
        rig.reset();
        artworkService.reset();
        LibraryPageFixture::TearDown();
        Logger::flush();
    }

    Answer answer(const QString& script)
    {
        QMutexLocker lock(&mutex);
        scripts << script;
        if (script.contains(MusicLibraryScripts::playlists())) {
            return Answer::reply(kRoadTrip + u"|||Road Trip\nB1C2D3E4F5A60002|||Quiet Hours"_qs);
        }
        if (script.contains(MusicLibraryScripts::userPlaylistClause(kRoadTrip))) {
            return Answer::reply(kBlue + u"|||Blue River|||The Tides|||Shore\n"_qs + kRed +
                                 u"|||Red Sky|||The Tides|||Shore\n"_qs + kGold + u"|||Gold Dust|||Marrow|||Dunes"_qs);
        }
        const QStringList known{kBlue, kRed, kGold};
        for (const QString& id : known) {
            if (script.contains(*MusicPlayScripts::trackExists(id.toLower()))) {
                return Answer::reply(u"1"_qs);
            }
        }
        if (const QStringList candidates = MusicReadScripts::playableCandidates(known);
            script.contains(MusicReadScripts::playableIDs(candidates))) {
            return Answer::reply(candidates.join(u',') + u',');
        }
        return Answer::reply(QString());
    }

    // Lets every queued script finish and its answer reach the main thread.
    void drain()
    {
        for (int i = 0; i < 6; ++i) {
            reader->queue().waitForIdle();
            MusicController::queue().waitForIdle();
            runner.queue().waitForIdle();
            settle();
            manual.advance(std::chrono::milliseconds(50));
        }
    }

    QStringList scriptsWith(const QString& part)
    {
        QMutexLocker lock(&mutex);
        return scripts.filter(part);
    }

    void showView()
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject*>(page.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/LibraryPage.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->resize(320, 460);
        view->show();
        settle();
        QCoreApplication::processEvents();
        view->grabWindow();
        settle();
    }

    FakeAppleScriptRunner runner;
    FakeWorkspace workspace;
    std::unique_ptr<MusicController> musicApp;
    std::unique_ptr<MusicLibraryService> reader;
    std::unique_ptr<MusicKitRig> rig;
    std::unique_ptr<PlaylistOrderStore> orders;
    // The artwork service the fill-in asks last; its outside requests fail
    // at once (tests stay on this machine).
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> artworkService;
    std::unique_ptr<MusicAppLibrary> library;
    std::unique_ptr<MusicKitLibraryAccess> access;
    std::unique_ptr<MusicSourceQueue> musicQueue;
    std::unique_ptr<QueueStore> queueStore;
    std::unique_ptr<QueueStoreUpNext> upNext;
    std::unique_ptr<QQuickView> view;
    QMutex mutex;
    QStringList scripts;
    QStringList musicLog;
    QStringList expected;
};

TEST_F(MusicAppLibraryView, ListsOpensPlaysAndUpNextShowsTheFollowingTrack)
{
    access->loadPlaylists();
    drain();
    QStringList listed = column(page->libraryRows(), "title");
    listed.removeAll(QString());
    EXPECT_EQ(listed, (QStringList{u"Library"_qs, u"Quiet Hours"_qs, u"Road Trip"_qs}));
    showView();
    const QStringList shown = visibleTexts(qobject_cast<QQuickItem*>(view->rootObject()));
    EXPECT_TRUE(shown.contains(u"Road Trip"_qs)) << shown.join(u'\n').toStdString();

    page->openPlaylist(kRoadTrip);
    drain();
    ASSERT_EQ(column(page->trackRows(), "title"), (QStringList{u"Blue River"_qs, u"Red Sky"_qs, u"Gold Dust"_qs}));

    // The row plays in the Music app: the script names the track by its
    // persistent ID, the driver is told what to expect, and the context
    // stands on the playlist with Up Next naming the track after it.
    page->trackClicked(page->trackRows()->value(0, u"key"_qs).toString());
    drain();
    EXPECT_FALSE(scriptsWith(kBlue).filter(u"play"_qs).isEmpty()) << scripts.join(u"\n---\n").toStdString();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(expected.first().startsWith(kBlue.toLower() + u"|Blue River|"_qs)) << expected.join(u'\n').toStdString();
    EXPECT_EQ(library->activePlaylistId(), kRoadTrip);
    EXPECT_EQ(queueStore->activeQueueTitle(), u"Road Trip"_qs);
    page->back();
    drain();
    EXPECT_EQ(page->nextTitle(), u"Red Sky"_qs);
    page->openUpNext();
    drain();
    EXPECT_EQ(column(page->upNextRows(), "title"), (QStringList{u"Blue River"_qs, u"Red Sky"_qs, u"Gold Dust"_qs}));
}

// Quick search's run: a result list the app has no playlist for plays
// through the scratch playlist and becomes the context.
TEST_F(MusicAppLibraryView, AResultListPlaysThroughTheScratchQueue)
{
    Playlist results{.id = u"mix-quick-search"_qs, .title = u"Results"_qs};
    for (const char* row : {"AAAA000000000002|||Red Sky|||The Tides|||Shore", "AAAA000000000003|||Gold Dust|||Marrow|||Dunes"}) {
        results.items.append(*MusicLibraryReplies::parseTrackRow(QString::fromLatin1(row)));
    }
    MusicPlaylistRun& run = *library;
    run.setCustomPlaylist(results);
    run.play(results.items.at(1), results, 1);
    drain();
    EXPECT_FALSE(scriptsWith(QString::fromLatin1(MusicPlaylistStore::transientQueueName)).isEmpty())
        << musicLog.join(u'\n').toStdString();
    EXPECT_EQ(library->activePlaylistId(), results.id);
    EXPECT_EQ(library->activePlaylist()->title, u"Results"_qs);
}

} // namespace
} // namespace larkspin::test
