/*
 * Runs LocalFilesStore on real files in a temporary folder, from choosing the folder through
 * scanning, searching and playing to finding covers. The fixture gives the store a clock the tests
 * move by hand and a fake audio player whose songs they finish, fail or make ready. Scans and
 * cover work run in the background, so a test sees their results only after settle has waited for
 * them and run the event loop. The settings outlive a store, so building another store over them
 * stands for a relaunch. The player tests extend the fixture with four scanned songs.
 */
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/support/TrackCopies.h"

#include "LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"
#include "core/AppConfig.h"
#include "core/CachePaths.h"
#include "core/Normalizer.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalCoverArt.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalRowCovers.h"
#include "sources/localfiles/LocalFolderReference.h"
#include "sources/localfiles/LocalFolderScanner.h"
#include "sources/localfiles/LocalTagReader.h"

#include <QImage>
#include <QUrl>
#include <QThread>

#include <mutex>

#include <unistd.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// Owns the settings, the store and the recorder of the player's change reasons. The store works on
// references to settings and clock, so both must outlive it.
class LocalFilesStoreTest : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        music = path(QStringLiteral("Music"));
        QDir().mkpath(music);
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
    }
    // The store goes first because it refers to the settings, and the base class cleans up only
    // when neither is left.
    void TearDown() override
    {
        store.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }

    // Builds the store over the current settings, replacing any earlier one. If the settings hold
    // a folder bookmark, the store restores that folder and starts scanning it right away.
    // References to the earlier store and its player are invalid afterwards.
    LocalFilesStore& makeStore(LocalFilesStore::CatalogueLookup catalogue = {}, LocalFilesStore::Scan scan = {})
    {
        auto fake = std::make_unique<FakeAudioPlayer>();
        // Taken before ownership moves into the dependencies. The pointer is good only as long as
        // the store lives.
        player = fake.get();
        LocalFilesStore::Dependencies deps;
        deps.player = std::move(fake);
        deps.catalogueLookup = std::move(catalogue);
        deps.scan = std::move(scan);
        // This count and logLines belong to the fixture and run on when a test builds several
        // stores, whereas the reasons start afresh with each one.
        deps.localTrackChanged = [this] { ++trackChanges; };
        deps.log = [this](const QString& message, const QString&) { logLines << message; };
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        reasons = std::make_unique<ReasonRecorder>(store->player());
        return *store;
    }

    // Waiting lets the worker finish, and processing events then delivers its result to the main
    // thread. That delivery can start further work, such as the cover of a song that begins to
    // play, so the pair is repeated.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            store->waitForBackgroundWork();
            QCoreApplication::processEvents();
        }
    }

    // Three tagged songs in "Album" (one of them missing its tags) and one in the root.
    void makeLibrary()
    {
        // The track tags "2/3" and "1" put "First" before "Second", against the order of the file
        // names.
        writeMp3(music + QStringLiteral("/Album/02 second.mp3"));
        writeTags(music + QStringLiteral("/Album/02 second.mp3"),
                  {QStringLiteral("Second"), QStringLiteral("Band"), QStringLiteral("Record"), QStringLiteral("2/3"), {}});
        writeMp3(music + QStringLiteral("/Album/first.mp3"));
        writeTags(music + QStringLiteral("/Album/first.mp3"),
                  {QStringLiteral("First"), QStringLiteral("Band"), QStringLiteral("Record"), QStringLiteral("1"), {}});
        // Without tags, the file name supplies the artist "Someone" and the title "Untagged".
        // Having no track number, the song comes last in its folder.
        writeMp3(music + QStringLiteral("/Album/Someone - Untagged.mp3"));
        writeWav(music + QStringLiteral("/Loose.WAV"), 0.2);
    }

    // The tracks at a search's hits, in order.
    static QList<Track> rowsAt(const LocalFilesStore& s, const QList<qsizetype>& hits)
    {
        // Hits are positions in the store's current tracks, so they must be used before another
        // scan replaces the list.
        QList<Track> out;
        for (const qsizetype at : hits) {
            out << s.tracks()[at];
        }
        return out;
    }

    QStringList titles(const QList<Track>& tracks) const
    {
        QStringList out;
        for (const auto& t : tracks) {
            out << t.title;
        }
        return out;
    }

    // Time stands still unless a test advances it, so debounce and retry pauses run out exactly
    // when the test says so.
    ManualClock clock;
    NoLoginItem loginItem;
    QString music;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<ReasonRecorder> reasons;
    // Not owned: the store holds the fake, and this is set anew by each makeStore.
    FakeAudioPlayer* player = nullptr;
    QStringList logLines;
    int trackChanges = 0;
};

TEST_F(LocalFilesStoreTest, FolderIsChosenRememberedRestoredAndForgotten)
{
    auto& s = makeStore();
    EXPECT_FALSE(s.isConfigured());
    EXPECT_TRUE(reasons->reasons.isEmpty());
    // A folder that does not exist is refused, and nothing is written to the settings.
    EXPECT_FALSE(s.chooseFolder(path(QStringLiteral("nope"))));
    EXPECT_FALSE(settings->localFilesFolderBookmark().has_value());

    makeLibrary();
    ASSERT_TRUE(s.chooseFolder(music));
    // The scanning state is set at once, before the worker has delivered anything.
    EXPECT_TRUE(s.isScanning());
    settle();
    EXPECT_EQ(s.folderName(), QStringLiteral("Music"));
    EXPECT_EQ(s.tracks().size(), 4);
    ASSERT_TRUE(settings->localFilesFolderBookmark().has_value());
    EXPECT_EQ(LocalFolderReference::resolve(*settings->localFilesFolderBookmark())->stale, false);

    // A new store (next launch) restores the folder and scans it.
    store.reset();
    // The new store is given no folder here: it finds the path through the bookmark in the
    // settings.
    auto& again = makeStore();
    EXPECT_EQ(again.folderPath(), music);
    settle();
    EXPECT_EQ(again.tracks().size(), 4);

    // Forgetting empties the library, removes the bookmark and stops playback, all without waiting
    // for background work.
    again.forgetFolder();
    EXPECT_FALSE(again.isConfigured());
    EXPECT_TRUE(again.tracks().isEmpty());
    EXPECT_FALSE(settings->localFilesFolderBookmark().has_value());
    EXPECT_TRUE(reasons->reasons.contains(QStringLiteral("deactivate-playback")));
    EXPECT_TRUE(logLines.contains(QStringLiteral("localfiles: folder forgotten")));
}

TEST_F(LocalFilesStoreTest, ReplacedFolderIsAdoptedAndItsReferenceRefreshedButAGoneOneIsKept)
{
    // The reference is made before the swap, so it knows the old folder. The path then leads to
    // another one, which makes the reference stale: the store accepts the folder at that path and
    // saves a new reference to it.
    const auto original = LocalFolderReference::make(music);
    ASSERT_TRUE(original);
    // Another folder under the same path (the old one still exists, so its inode is not reused).
    ASSERT_TRUE(QDir().rename(music, music + QStringLiteral(".old")));
    QDir().mkpath(music);
    settings->setLocalFilesFolderBookmark(original);
    auto& s = makeStore();
    EXPECT_EQ(s.folderPath(), music);
    EXPECT_NE(settings->localFilesFolderBookmark(), original);
    EXPECT_FALSE(LocalFolderReference::resolve(*settings->localFilesFolderBookmark())->stale);
    settle();

    store.reset();
    ASSERT_TRUE(QDir(music).removeRecursively());
    // A bookmark that cannot be resolved leaves the store without a folder but stays in the
    // settings, so a later launch can try it again.
    const auto kept = settings->localFilesFolderBookmark();
    auto& gone = makeStore();
    EXPECT_FALSE(gone.isConfigured());
    EXPECT_EQ(settings->localFilesFolderBookmark(), kept);
    EXPECT_TRUE(logLines.contains(QStringLiteral("localfiles: bookmark did not resolve")));

    // Bytes that are no reference at all are treated like a missing folder.
    settings->setLocalFilesFolderBookmark(QByteArray("garbage"));
    store.reset();
    EXPECT_FALSE(makeStore().isConfigured());
}

TEST_F(LocalFilesStoreTest, ScanReadsTagsFallsBackToFileNamesAndBuildsPlaylists)
{
    makeLibrary();
    // Neither this hidden file nor the .ogg below is listed, so the count in the log stays at 4.
    writeMp3(music + QStringLiteral("/.hidden.mp3"));
    writeBytes(music + QStringLiteral("/notes.ogg"), "x");
    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    // The root folder comes first with "Loose". In "Album" follow track 1, track 2 and then the
    // song without a number.
    EXPECT_EQ(titles(s.tracks()),
              (QStringList{QStringLiteral("Loose"), QStringLiteral("First"), QStringLiteral("Second"),
                           QStringLiteral("Untagged")}));
    EXPECT_EQ(s.tracks()[3].artist, QStringLiteral("Someone"));
    ASSERT_EQ(s.playlists().size(), 3);
    EXPECT_EQ(s.playlists()[1].title, QStringLiteral("Music"));
    EXPECT_EQ(s.playlists()[2].title, QStringLiteral("Album"));
    EXPECT_EQ(s.scanMessage(), std::nullopt);
    // The whole scan reaches listeners as one change, not one for each file or playlist.
    EXPECT_EQ(reasons->reasons, QStringList{QStringLiteral("scan")});
    EXPECT_TRUE(logLines.contains(QStringLiteral("localfiles: scanned tracks=4 folders=2 truncated=false")));
    EXPECT_EQ(s.search(QStringLiteral("album")).size(), 3); // the folder name
    // The three words are found in artist, album and title, and "sec" shows that part of a word is
    // enough.
    EXPECT_EQ(titles(rowsAt(s, s.search(QStringLiteral("band RECORD sec")))), QStringList{QStringLiteral("Second")});

    // A selected folder playlist whose folder lost its files is dropped.
    s.select(s.playlists()[2]);
    ASSERT_TRUE(QDir(music + QStringLiteral("/Album")).removeRecursively());
    // Only "Loose" is left after this. With one folder there are no folder playlists, so the
    // selection has nothing to point to; as a song remains, there is no message either.
    s.rescan();
    settle();
    EXPECT_EQ(s.selectedPlaylist(), std::nullopt);
    EXPECT_EQ(s.scanMessage(), std::nullopt);
}

TEST_F(LocalFilesStoreTest, SearchKeystrokesCopyNoTrackBeyondTheRowsShown)
{
    makeLibrary();
    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    // The count is taken after the scan, so the checks below see only what searching adds to it.
    const int library = liveCopies(s.tracks());
    // Every result is kept alive, so a track copied into one would still be counted at the next
    // check.
    QList<QList<qsizetype>> held;
    for (const char* typed : {"b", "ba", "band", "band r", "band rec"}) {
        held.append(s.search(QString::fromUtf8(typed)));
        EXPECT_EQ(liveCopies(s.tracks()), library) << typed;
    }
    EXPECT_EQ(held.last().size(), 2);
    // Of the two hits, First and Second, mid(1, 5) leaves only the second. Turning it into a row
    // makes the single extra copy that is expected below.
    const QList<Track> shown = rowsAt(s, held.last().mid(1, 5));
    ASSERT_EQ(titles(shown), QStringList{QStringLiteral("Second")});
    EXPECT_EQ(liveCopies(s.tracks()), library + 1);
}

TEST_F(LocalFilesStoreTest, ScanRunsOnTheWorkerAndARescanReadsOnlyChangedFiles)
{
    makeLibrary();
    std::mutex mutex;
    QStringList reads;
    QList<bool> ranOnMain;
    QList<qsizetype> tracksBuilt;
    // The scan keeps references to locals of this test, but the store lives until TearDown. No
    // scan may be running when the test ends, so each one started here is followed by settle.
    auto& s = makeStore({}, [&](const LocalFolderScanner::Request& request, const std::stop_token& stop,
                                const LocalFolderScanner::Log& log) {
        LocalFolderScanner::Request counted = request;
        counted.readTag = [&](const QString& path) {
            {
                // The lock covers only the list, not the tag reading after it, so files read at
                // the same time do not wait for each other here.
                const std::lock_guard lock(mutex);
                reads << path;
            }
            return LocalTagReader::readTag(path);
        };
        auto outcome = LocalFolderScanner::scan(counted, stop, log);
        // Locked only after the scan has returned. Holding the mutex during the scan would
        // deadlock, because readTag takes the same one.
        const std::lock_guard lock(mutex);
        ranOnMain << (QThread::currentThread() == QCoreApplication::instance()->thread());
        // -1 marks a scan that returned no outcome, which keeps it apart from one that found no
        // songs.
        tracksBuilt << (outcome ? outcome->library.tracks.size() : -1);
        return outcome;
    });
    s.chooseFolder(music);
    settle();
    // Walk, tags, album order, library and search keys all came back done
    // from the worker; the main thread only took them over.
    EXPECT_EQ(ranOnMain, QList<bool>{false});
    EXPECT_EQ(tracksBuilt, QList<qsizetype>{4});
    EXPECT_EQ(reads.size(), 4);
    const QList<Track> first = s.tracks();

    // Cleared without the lock, which is fine because settle has waited for the worker and no scan
    // is running.
    reads.clear();
    s.rescan();
    settle();
    // Unchanged files take their tags from the earlier scan, and the resulting tracks are equal to
    // the first ones.
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_EQ(s.tracks(), first);

    const QString edited = music + QStringLiteral("/Album/first.mp3");
    writeTags(edited, {QStringLiteral("Renamed"), QStringLiteral("Band"), QStringLiteral("Record"), QStringLiteral("1"), {}});
    s.rescan();
    settle();
    // Only the rewritten file is read again, and its new title appears among the three songs
    // carried over.
    EXPECT_EQ(reads, QStringList{edited});
    EXPECT_EQ(titles(s.tracks()), (QStringList{QStringLiteral("Loose"), QStringLiteral("Renamed"), QStringLiteral("Second"),
                                               QStringLiteral("Untagged")}));
    EXPECT_EQ(ranOnMain, (QList<bool>{false, false, false}));
}

TEST_F(LocalFilesStoreTest, BadFilesAndFoldersNeverStopTheScan)
{
    writeBytes(music + QStringLiteral("/zero.mp3"), QByteArray());
    writeBytes(music + QStringLiteral("/junk.flac"), QByteArray(5000, '\x7f'));
    writeMp3(music + QStringLiteral("/good.mp3"));
    writeMp3(music + QStringLiteral("/cut.mp3"));
    writeTags(music + QStringLiteral("/cut.mp3"), {QStringLiteral("Cut"), {}, {}, {}, {}});
    QFile cut(music + QStringLiteral("/cut.mp3"));
    cut.resize(30); // the tag header survives, its frames do not
    // The length 24 is given because the data contains zero bytes, at which a plain C string would
    // end.
    writeBytes(music + QStringLiteral("/latin.mp3"), QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0e"
                                                                "TIT2\x00\x00\x00\x04\x00\x00\x03\xff\xfe\x80", 24));
    QDir().mkpath(music + QStringLiteral("/loop"));
    // The link leads from loop/back to the music folder itself, so a walk that followed it without
    // a check would go round and round.
    ASSERT_EQ(::symlink(QFile::encodeName(music).constData(),
                        QFile::encodeName(music + QStringLiteral("/loop/back")).constData()), 0);
    QDir().mkpath(music + QStringLiteral("/locked"));
    writeMp3(music + QStringLiteral("/locked/x.mp3"));
    QFile::setPermissions(music + QStringLiteral("/locked"), QFileDevice::Permissions());

    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    // The rights are given back before anything is checked, so the folder can be removed at
    // teardown even if a check fails.
    QFile::setPermissions(music + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    EXPECT_FALSE(s.isScanning());
    // Files with no sound in them are no songs: not listed, and the scan goes on past them.
    EXPECT_FALSE(titles(s.tracks()).contains(QStringLiteral("zero")));
    EXPECT_FALSE(titles(s.tracks()).contains(QStringLiteral("junk")));
    EXPECT_TRUE(titles(s.tracks()).contains(QStringLiteral("good")));
    // Root can read a folder without any permissions, so for root the scan has nothing to skip and
    // logs no such line.
    if (::geteuid() != 0) {
        EXPECT_TRUE(logLines.contains(QStringLiteral("localfiles: folder could not be read, skipping")));
    }
}

TEST_F(LocalFilesStoreTest, OnlyTheNewestScanOfTheCurrentFolderIsApplied)
{
    makeLibrary();
    auto& s = makeStore();
    // Three scans are asked for before the first can be delivered. The two older ones are
    // superseded, so listeners hear of a single scan.
    s.chooseFolder(music);
    s.rescan();
    s.rescan();
    settle();
    EXPECT_EQ(reasons->reasons.count(QStringLiteral("scan")), 1);

    // The folder is forgotten while its scan is under way. The late result has to be dropped, or
    // the forgotten songs would come back.
    s.rescan();
    s.forgetFolder();
    EXPECT_FALSE(s.isScanning());
    settle();
    EXPECT_TRUE(s.tracks().isEmpty());
    EXPECT_EQ(reasons->reasons.count(QStringLiteral("scan")), 1);
}

TEST_F(LocalFilesStoreTest, FolderChangesAreDebouncedIntoOneRescan)
{
    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    EXPECT_TRUE(s.isWatching());
    // Each change restarts a wait of 1500 ms. The second change comes at 1000, so the rescan is
    // due at 2500: nothing happens at 2499, and it starts 1 ms later. Counted from the first
    // change it would already have started at 1500.
    s.folderDidChange();
    clock.advance(std::chrono::milliseconds(1000));
    s.folderDidChange();
    clock.advance(std::chrono::milliseconds(1499));
    EXPECT_FALSE(s.isScanning());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(s.isScanning());
    settle();
    EXPECT_EQ(logLines.count(QStringLiteral("localfiles: folder changed, rescanning")), 1);

    // Forgetting the folder also cancels a rescan that is still waiting, so nothing starts even
    // 5000 ms later.
    s.folderDidChange();
    s.forgetFolder();
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.isWatching());
}

// ---- player

class LocalPlayerTest : public LocalFilesStoreTest {
protected:
    // The four files lie in the root folder without tags, so their order is a, b, c, d by name and
    // "All Songs" is the only playlist. The recorded reasons are cleared last, so the tests see
    // only what the player reports.
    void SetUp() override
    {
        LocalFilesStoreTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"}) {
            writeMp3(music + QStringLiteral("/%1.mp3").arg(QLatin1String(name)));
        }
        makeStore().chooseFolder(music);
        settle();
        ASSERT_EQ(store->tracks().size(), 4);
        reasons->reasons.clear();
    }
    Playlist all() const { return store->playlists()[0]; }
    // Needs a current item, so tests that may have none check for it first.
    QString playing() const { return QFileInfo(player->current->source).baseName(); }
    // Delivers queued player events without waiting for background work, which is what settle
    // adds.
    void pump() { QCoreApplication::processEvents(); }
};

TEST_F(LocalPlayerTest, PlaysInOrderWithTheNextTrackPreloadedAndEndsTheQueue)
{
    // The index 7 lies outside the four songs, so the place is found by the track's id instead,
    // which is index 1.
    store->play(all().items[1], all(), 7);
    EXPECT_EQ(store->player().activePlaylistId(), QStringLiteral("localfiles-library"));
    EXPECT_EQ(playing(), QStringLiteral("b"));
    EXPECT_EQ(QFileInfo(player->nextItem->source).baseName(), QStringLiteral("c"));
    // The expected list is cut to its first three entries, so at this point no artwork reason may
    // have arrived: the cover work is still in the background.
    EXPECT_EQ(reasons->reasons, (QStringList{QStringLiteral("activate-playlist"), QStringLiteral("play-current-selected"),
                                             QStringLiteral("stream-started"), QStringLiteral("artwork-missing")})
                                    .mid(0, 3));
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("playing"));
    EXPECT_EQ(store->player().snapshotPlayerState().url, QStringLiteral("localfile:") + all().items[1].id);

    reasons->reasons.clear();
    // The prepared song takes over when the current one finishes. This is reported as a gapless
    // advance and not as a new start, and the song after it is prepared in turn.
    player->finishCurrent();
    pump();
    EXPECT_EQ(store->player().queueIndex(), 2);
    EXPECT_EQ(playing(), QStringLiteral("c"));
    EXPECT_TRUE(reasons->reasons.contains(QStringLiteral("gapless-advance")));
    EXPECT_FALSE(reasons->reasons.contains(QStringLiteral("play-current-selected")));
    EXPECT_EQ(QFileInfo(player->nextItem->source).baseName(), QStringLiteral("d"));

    player->finishCurrent();
    pump();
    player->finishCurrent();
    pump();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_FALSE(player->current.has_value());
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("idle"));
    EXPECT_EQ(trackChanges, 3);
}

// Whatever left the player without an item, a play request plays.
TEST_F(LocalPlayerTest, APlayRequestPlaysWhenThePlayerHoldsNoItem)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString song;
    };
    // The lambdas reach player and store through the fixture, so they use the pair built by the
    // makeStore of the same pass and not the one from SetUp.
    const Case cases[] = {
        {"relaunch", [] {}, "a"},
        {"last song ended",
         [&] {
             // Index 3 is the last song, so its end leaves an empty queue and a player without an
             // item.
             store->player().playQueue(all().items, 3, std::nullopt);
             player->finishCurrent();
             pump();
         },
         "a"},
    };
    for (const Case& c : cases) {
        for (const bool toggle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (toggle ? " / toggle" : " / resume"));
            makeStore().chooseFolder(music);
            settle();
            c.arrange();
            ASSERT_FALSE(player->current);
            toggle ? store->player().togglePlayPause() : store->player().resume();
            ASSERT_TRUE(player->current);
            EXPECT_EQ(playing(), c.song);
            EXPECT_TRUE(store->player().isPlaying());
        }
    }
}

// After a relaunch the state file's song is what a play request starts, where
// it stood, with the rest of its folder after it; whether the scan had ended
// when the song came back, or even when the request came.
TEST_F(LocalPlayerTest, APlayRequestResumesTheRestoredSongInItsFolder)
{
    // Taken from the store made in SetUp. The id comes from the path, so it also names the song in
    // every store built below.
    const QString cId = all().items[2].id;
    // A second folder, so that each has its own folder playlist.
    writeMp3(music + QStringLiteral("/Other/x.mp3"));
    writeMp3(music + QStringLiteral("/Other/y.mp3"));
    struct Case {
        const char* name;
        bool restoredBeforeTheScan;
        bool requestedBeforeTheScan;
    };
    const Case cases[] = {
        {"restored after the scan", false, false},
        {"restored during the scan", true, false},
        {"requested during the scan", true, true},
    };
    for (const Case& c : cases) {
        for (const bool toggle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (toggle ? " / toggle" : " / resume"));
            // The scan begins in the constructor, but its result is applied only when events are
            // processed. Until settle is called, the library is still empty.
            makeStore(); // the relaunch: the remembered folder, scanned afresh
            const auto request = [&] { toggle ? store->player().togglePlayPause() : store->player().resume(); };
            if (!c.restoredBeforeTheScan) {
                settle();
            }
            PlayerState restored;
            restored.track = QStringLiteral("c");
            restored.url = QStringLiteral("localfile:") + cId;
            restored.state = QStringLiteral("paused");
            restored.position = 30;
            store->player().restoreSong(restored);
            if (c.requestedBeforeTheScan) {
                request();
                // The song's file is not known before the scan ends, so the request has to wait.
                // The settle below then starts playback without a second request.
                EXPECT_FALSE(player->current);
            }
            settle();
            EXPECT_EQ(store->player().snapshotPlayerState().track, QStringLiteral("c"));
            if (!c.requestedBeforeTheScan) {
                // The restored position is already reported while the song is only waiting to be
                // played.
                EXPECT_EQ(store->player().snapshotPlayerState().position, 30);
                request();
            }
            ASSERT_TRUE(player->current);
            EXPECT_EQ(playing(), QStringLiteral("c"));
            ASSERT_TRUE(player->nextItem);
            // The queue continues with d from the song's own folder, and the playlist id checked
            // below is that of a folder rather than of the whole library.
            EXPECT_EQ(QFileInfo(player->nextItem->source).baseName(), QStringLiteral("d")); // its folder's order
            ASSERT_TRUE(store->player().activePlaylistId());
            EXPECT_TRUE(store->player().activePlaylistId()->startsWith(QLatin1String("localfolder:")));
            // The jump to second 30 is checked once the item has reported that it is ready.
            player->readyCurrent();
            pump();
            EXPECT_EQ(player->lastSeek(), 30);
        }
    }
}

// A song the state file names that the folder no longer has, or a song the
// user chose since, leaves a play request as it was.
TEST_F(LocalPlayerTest, ARestoredSongGivesWayToWhatIsThereNow)
{
    // Kept as a separate list, because the store it comes from is replaced below.
    const QList<Track> songs = all().items;
    PlayerState gone;
    gone.track = QStringLiteral("Gone");
    gone.url = QStringLiteral("localfile:nothere");
    gone.position = 30;
    makeStore();
    settle();
    store->player().restoreSong(gone);
    // The id is not in the scanned library, so the restored song is dropped and the next play
    // request starts the library from its first song.
    EXPECT_TRUE(store->player().snapshotPlayerState().track.isEmpty());
    store->player().togglePlayPause();
    EXPECT_EQ(playing(), QStringLiteral("a"));
    EXPECT_EQ(store->player().transientQueueTitle(), QStringLiteral("All Songs"));

    PlayerState b;
    b.track = QStringLiteral("b");
    b.url = QStringLiteral("localfile:") + songs[1].id;
    b.position = 30;
    // No settle here: the scan has to be running while the song is restored and another one
    // chosen.
    makeStore();
    store->player().restoreSong(b);
    store->player().playQueue({songs[3]}, 0, std::nullopt); // chosen while the scan runs
    settle();
    EXPECT_EQ(playing(), QStringLiteral("d"));
    player->readyCurrent();
    pump();
    // The 30 seconds belonged to b and must not be applied to d.
    EXPECT_FALSE(player->lastSeek());
}

TEST_F(LocalPlayerTest, MissingFilesAreSkippedAndARunOfThemStopsWithTheDriveMessage)
{
    // Removed from disk but still in the library, as no rescan has run. The player notices the
    // loss when it looks for the file.
    QFile::remove(music + QStringLiteral("/b.mp3"));
    store->player().playQueue(all().items, 0, QStringLiteral("Q"));
    EXPECT_FALSE(player->nextItem.has_value()); // b is gone: nothing to prepare
    // After a, the missing b is passed over and c plays. The store keeps a message about the
    // skipped song.
    player->finishCurrent();
    pump();
    EXPECT_EQ(playing(), QStringLiteral("c"));
    EXPECT_EQ(store->scanMessage(), QStringLiteral("A song could not be found on disk. Rescan the folder."));

    // The fifteen missing songs are followed by one that exists. The run is given up after ten, so
    // the real song is never reached. The music folder itself is still there, which sets this
    // apart from the test below.
    QList<Track> ghosts;
    for (int i = 0; i < 15; ++i) {
        Track t;
        t.id = QStringLiteral("ghost%1").arg(i);
        t.sourceURL = QStringLiteral("file:///nowhere/%1.mp3").arg(i);
        ghosts << t;
    }
    ghosts << all().items[0];
    store->player().playQueue(ghosts, 0, std::nullopt);
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_EQ(store->scanMessage(),
              QStringLiteral("Songs in this folder could not be played. Is the drive still connected?"));
    // One line for b and ten for the missing songs; the remaining five were not tried.
    EXPECT_EQ(logLines.count(QStringLiteral("localfiles: track has no resolvable file, skipping")), 11);
    EXPECT_EQ(store->player().stoppedMessage(), store->scanMessage()) << "the panel says what the settings say";
}

// A music folder that was renamed or lost its drive: the first song found
// missing stops playback with a word on the folder, in the settings and the
// panel alike, instead of walking the queue song by song.
TEST_F(LocalPlayerTest, AFolderThatIsGoneStopsPlaybackAtOnceAndSaysSo)
{
    store->player().playQueue(all().items, 0, std::nullopt);
    ASSERT_EQ(store->player().stoppedMessage(), std::nullopt);
    ASSERT_TRUE(QDir().rename(music, music + QStringLiteral(" (old)")));
    // The next song's file cannot be found, and neither can the music folder. This ends playback
    // at the first miss, so only one skip is logged although three songs were left.
    store->player().next();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("idle"));
    EXPECT_EQ(logLines.count(QStringLiteral("localfiles: track has no resolvable file, skipping")), 1);
    const QString gone = QString::fromLatin1(LocalFilesPolicy::folderMissingMessage);
    EXPECT_EQ(store->player().stoppedMessage(), gone);
    EXPECT_EQ(store->scanMessage(), gone);

    // A rescan of the folder that is not there says the same.
    store->rescan();
    settle();
    EXPECT_TRUE(store->tracks().isEmpty());
    EXPECT_EQ(store->scanMessage(), gone);
    EXPECT_EQ(store->player().stoppedMessage(), gone);
}

// The last song of the queue that will not play ends playback with a word on why.
TEST_F(LocalPlayerTest, AnUnplayableLastSongStopsWithAWordOnWhy)
{
    // Index 3 is the last song, so there is nothing to skip to when it fails.
    store->player().playQueue(all().items, 3, std::nullopt);
    player->failCurrent();
    pump();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_EQ(store->player().stoppedMessage(), QStringLiteral("A song could not be played and was skipped."));
    // Playing again clears it.
    store->player().playQueue(all().items, 0, std::nullopt);
    player->readyCurrent();
    pump();
    // Stopping by hand after a song has played must not bring the old message back.
    store->player().deactivatePlaylistPlayback();
    EXPECT_EQ(store->player().stoppedMessage(), std::nullopt);
}

TEST_F(LocalPlayerTest, FailuresCountOncePerItemAndStopAfterTen)
{
    // Twelve entries made of the four songs in turn, enough for ten failures in a row with a song
    // still left in the queue.
    QList<Track> many;
    for (int i = 0; i < 12; ++i) {
        many << all().items[i % 4];
    }
    store->player().playQueue(many, 0, std::nullopt);
    // The id is kept before the failure, because the player moves on to another item. The second
    // report for this id must not count again or skip another song, so the index stays at 1.
    const auto failing = player->current->id;
    player->failCurrent();
    player->emitFailed(failing); // the same item reported twice
    pump();
    EXPECT_EQ(store->player().queueIndex(), 1);
    player->readyCurrent();
    pump(); // a playable item resets the run
    // These nine failures take the index from 1 to 10. The tenth, below, ends playback although
    // index 11 is still left, so it is the limit that stops it and not the end of the queue.
    // Without the reset above, the limit would already be reached inside this loop.
    for (int i = 0; i < 9; ++i) {
        player->failCurrent();
        pump();
    }
    EXPECT_FALSE(store->player().queue().isEmpty());
    player->failCurrent();
    pump();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_EQ(store->scanMessage(),
              QStringLiteral("Songs in this folder could not be played. Is the drive still connected?"));
    EXPECT_EQ(store->player().stoppedMessage(), store->scanMessage());

    // A new queue starts a new count.
    store->player().playQueue(many, 0, std::nullopt);
    // Had the count carried over from the stopped queue, this first failure would end playback
    // instead of moving to index 1.
    player->failCurrent();
    pump();
    EXPECT_EQ(store->player().queueIndex(), 1);
}

TEST_F(LocalPlayerTest, TransportRules)
{
    store->player().togglePlayPause(); // nothing queued: the whole library
    EXPECT_EQ(store->player().transientQueueTitle(), QStringLiteral("All Songs"));
    EXPECT_TRUE(reasons->reasons.contains(QStringLiteral("transient-queue-start")));
    // Starting from nothing is reported as a new queue and not as a toggle.
    EXPECT_FALSE(reasons->reasons.contains(QStringLiteral("toggle")));
    store->player().togglePlayPause();
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("paused"));
    // The song is already paused, so this changes nothing and no reason is reported.
    store->player().pause();
    EXPECT_FALSE(reasons->reasons.contains(QStringLiteral("pause")));
    store->player().resume();
    EXPECT_TRUE(store->player().isPlaying());

    // Previous, seeks, speed and volume, as both sources share them: InAppPlayerStoreTest.

    store->player().deactivatePlaylistPlayback();
    const PlayerState idle = store->player().snapshotPlayerState();
    EXPECT_EQ(idle.state, QStringLiteral("idle"));
    EXPECT_TRUE(idle.track.isEmpty());
    EXPECT_TRUE(idle.url.isEmpty());
}

// ---- covers

TEST_F(LocalFilesStoreTest, EmbeddedCoverIsScaledCachedUnderAHashAndReusedFromTheCache)
{
    const QString song = music + QStringLiteral("/song.mp3");
    writeMp3(song);
    embedMp3Cover(song, jpegImage(1200, 600));
    // Beside the song, but not used: the cached size of 600 by 300 comes from the embedded 1200 by
    // 600 picture.
    writeBytes(music + QStringLiteral("/cover.jpg"), jpegImage(50, 50));
    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    s.player().playQueue(s.tracks(), 0, std::nullopt);
    // The cover is made in the background, so its path appears only after this.
    settle();
    const QString cache = LocalCoverArt::cacheFilePath(s.tracks()[0].id);
    EXPECT_TRUE(cache.startsWith(AppConfig::cacheDir() + QStringLiteral("/localfiles-art/")));
    EXPECT_EQ(s.player().snapshotPlayerState().artPath, cache);
    EXPECT_EQ(QImage(cache).size(), QSize(600, 300));
    EXPECT_TRUE(reasons->reasons.contains(QStringLiteral("artwork-resolved")));

    reasons->reasons.clear();
    s.player().playQueue(s.tracks(), 0, std::nullopt);
    // Nothing is waited for between the call and this check. The resolved cover is also reported
    // only once, not again by a later lookup.
    EXPECT_EQ(s.player().snapshotPlayerState().artPath, cache); // at once, from the cache
    EXPECT_EQ(reasons->reasons.count(QStringLiteral("artwork-resolved")), 1);

    // An id that looks like a path still names a file inside the cache folder.
    EXPECT_EQ(QFileInfo(LocalCoverArt::cacheFilePath(QStringLiteral("../../etc/passwd"))).absolutePath(),
              AppConfig::cacheDir() + QStringLiteral("/localfiles-art"));
}

// Every row of a song carries a reference to it; the cover is made from the
// file when a row first asks, into the cache file the player reads, so a
// song never played shows its cover in every list. A song without one is
// read once; a reference to no song of the library, or one that outlives
// its store, gives none.
TEST_F(LocalFilesStoreTest, RowsOfSongsNeverPlayedShowTheirCovers)
{
    writeMp3(music + QStringLiteral("/A/covered.mp3"));
    embedMp3Cover(music + QStringLiteral("/A/covered.mp3"), jpegImage(900, 900));
    writeMp3(music + QStringLiteral("/B/bare.mp3"));
    auto& s = makeStore();
    s.chooseFolder(music);
    settle();
    ASSERT_EQ(s.tracks().size(), 2);
    // Returns a copy, so the tracks found here do not depend on the store's list. If no title
    // matches, the track is empty and the checks on its id fail.
    const auto rowOf = [&](const QString& name) {
        for (const Track& track : s.tracks())
            if (track.title == name)
                return track;
        return Track{};
    };
    const Track covered = rowOf(QStringLiteral("covered"));
    const Track bare = rowOf(QStringLiteral("bare"));
    for (const Playlist& playlist : s.playlists())
        for (const Track& item : playlist.items)
            EXPECT_EQ(item.artworkURL, LocalFilesPolicy::coverReference(item.id));

    // Goes the way a row does: the id is taken back out of the cover reference and handed to
    // rowCovers, and waitFor runs the event loop until the answer is there.
    const auto coverOf = [&](const Track& track) {
        const std::optional<QString> id = LocalFilesPolicy::trackIdOfCoverReference(track.artworkURL);
        EXPECT_EQ(id, track.id);
        auto cover = s.rowCovers().coverURL(id.value_or(QString()));
        return QCoro::waitFor(cover);
    };
    const std::optional<QString> found = coverOf(covered);
    const QString cache = LocalCoverArt::cacheFilePath(covered.id);
    // The 900 by 900 picture is scaled to 600 by 600 and stored in the cache file the player would
    // use for the same id.
    EXPECT_EQ(found, QUrl::fromLocalFile(cache).toString());
    EXPECT_EQ(QImage(cache).size(), QSize(600, 600));
    EXPECT_EQ(coverOf(bare), std::nullopt);
    // Read once: a cover put beside it later shows when the song plays.
    writeBytes(music + QStringLiteral("/B/cover.jpg"), jpegImage(40, 40));
    EXPECT_EQ(coverOf(bare), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(LocalCoverArt::cacheFilePath(bare.id)));

    // The player finds the cover the row made.
    reasons->reasons.clear();
    s.player().playQueue(QList<Track>{covered}, 0, std::nullopt);
    EXPECT_EQ(s.player().snapshotPlayerState().artPath, cache);
    // Neither playback nor these checks wait for background work, so the path comes from the file
    // the row has already made.
    EXPECT_EQ(reasons->reasons.count(QStringLiteral("artwork-resolved")), 1);

    auto stranger = s.rowCovers().coverURL(QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(QCoro::waitFor(stranger), std::nullopt);

    // A row still waiting when its store goes gets its answer all the same.
    QFile::remove(cache);
    // With the cache file gone, the cover has to be made from the song again, so the answer is
    // still open when the store is destroyed. The reference s must not be used after the reset.
    auto pending = s.rowCovers().coverURL(covered.id);
    store.reset();
    EXPECT_EQ(QCoro::waitFor(pending), QUrl::fromLocalFile(cache).toString());
}

TEST_F(LocalFilesStoreTest, SideCarOrderUndecodableCoversAndTheCatalogue)
{
    QList<LocalFilesStore::CatalogueQuery> queries;
    std::function<void(std::optional<LocalFilesStore::CatalogueArtwork>)> answer;
    // The lookup records the query and only keeps the callback, so the test decides when the
    // answer arrives and can call it again after the song has changed.
    auto& s = makeStore([&](const LocalFilesStore::CatalogueQuery& q, auto done) {
        queries << q;
        answer = done;
    });
    writeMp3(music + QStringLiteral("/A/one.mp3"));
    writeBytes(music + QStringLiteral("/A/cover.jpg"), QByteArray()); // empty: passed over
    writeBytes(music + QStringLiteral("/A/folder.jpg"), jpegImage(40, 40));
    // Each picture has its own size, so the size of the result tells which file was used.
    writeBytes(music + QStringLiteral("/A/cover.png"), pngImage(30, 20));
    writeMp3(music + QStringLiteral("/B/two.mp3"));
    embedMp3Cover(music + QStringLiteral("/B/two.mp3"), QByteArray("not an image"));
    writeBytes(music + QStringLiteral("/B/cover.jpg"), jpegImage(40, 40));
    s.chooseFolder(music);
    settle();
    ASSERT_EQ(s.tracks().size(), 2);

    s.player().playQueue(s.tracks(), 0, std::nullopt);
    settle();
    EXPECT_EQ(QImage(s.player().snapshotPlayerState().artPath).size(), QSize(30, 20)); // cover.png before folder.jpg

    s.player().next(); // two.mp3: its embedded data is no image, so the catalogue is asked
    settle();
    // The first song found its cover on disk and asked nothing. For two.mp3 the unusable embedded
    // data ends the search in the files: the good cover.jpg beside it is not used, and the
    // catalogue is asked.
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].preferredKey, QStringLiteral("localfile-catalogue-") + s.tracks()[1].id);
    // The file has no artist tag, and the name "two" has no " - " to take one from.
    EXPECT_EQ(queries[0].artist, std::nullopt);
    answer(LocalFilesStore::CatalogueArtwork{QStringLiteral("https://img/x.jpg"), QStringLiteral("apple")});
    EXPECT_EQ(s.player().snapshotPlayerState().artURL, QStringLiteral("https://img/x.jpg"));
    // A catalogue cover is given as an address only, so the file path stays empty.
    EXPECT_TRUE(s.player().snapshotPlayerState().artPath.isEmpty());

    // A late answer for a track that is no longer current changes nothing.
    s.player().previous();
    settle();
    reasons->reasons.clear();
    // This callback belongs to two.mp3, while one.mp3 is current again.
    answer(std::nullopt);
    EXPECT_TRUE(reasons->reasons.isEmpty());
}

// A song with no cover played again and again (a looped queue, offline)
// asks the catalogue once, then again only after a pause that grows with
// each miss; a found cover starts the pauses over.
TEST_F(LocalFilesStoreTest, ACatalogueMissIsNotAskedAgainUntilItsPauseRunsOut)
{
    int asked = 0;
    bool hasCover = false;
    // Answers at once, within the call. The variable asked counts the questions, and hasCover
    // switches between a miss and a find.
    auto& s = makeStore([&](const LocalFilesStore::CatalogueQuery&, auto done) {
        ++asked;
        done(hasCover ? std::optional(LocalFilesStore::CatalogueArtwork{QStringLiteral("https://img/x.jpg"), {}})
                      : std::nullopt);
    });
    writeWav(music + QStringLiteral("/bare.wav"), 0.1);
    s.chooseFolder(music);
    settle();
    ASSERT_EQ(s.tracks().size(), 1);
    // Moves the clock, plays the song again and returns the number of questions so far. An outcome
    // is reported on each play, whether the catalogue was asked or not.
    const auto playAfter = [&](std::chrono::seconds wait) {
        clock.advance(wait);
        reasons->reasons.clear();
        s.player().playQueue(s.tracks(), 0, std::nullopt);
        settle();
        EXPECT_TRUE(reasons->reasons.contains(hasCover ? QStringLiteral("artwork-resolved") : QStringLiteral("artwork-missing")));
        return asked;
    };
    // The first play asks and misses, which starts a pause of 1 minute: 0 and 59 more seconds ask
    // nothing, and the 60th asks again. The pause is then 2 minutes, over after 60 and 60 seconds,
    // and then 4, over after 239 and 1. The fourth miss starts one of 8 minutes.
    const struct {
        std::chrono::seconds wait;
        int asked;
    } misses[] = {{std::chrono::seconds(0), 1},  {std::chrono::seconds(0), 1},   {std::chrono::seconds(59), 1},
                  {std::chrono::seconds(1), 2},  {std::chrono::seconds(60), 2},  {std::chrono::seconds(60), 3},
                  {std::chrono::seconds(239), 3}, {std::chrono::seconds(1), 4}};
    for (const auto& play : misses) {
        EXPECT_EQ(playAfter(play.wait), play.asked) << play.wait.count();
    }
    hasCover = true;
    // 480 seconds are the full 8 minutes, so the catalogue is asked a fifth time and now has a
    // cover.
    EXPECT_EQ(playAfter(std::chrono::seconds(480)), 5);
    EXPECT_EQ(s.player().snapshotPlayerState().artURL, QStringLiteral("https://img/x.jpg"));
    hasCover = false;
    // After a find there is no pause, so this play asks at once. Its miss counts as the first
    // again: the next question comes after 60 seconds, not after 16 minutes.
    EXPECT_EQ(playAfter(std::chrono::seconds(0)), 6);
    EXPECT_EQ(playAfter(std::chrono::seconds(59)), 6);
    EXPECT_EQ(playAfter(std::chrono::seconds(1)), 7);
}

} // namespace

namespace {

TEST_F(LocalFilesStoreTest, EmbeddedCoversOfEveryContainerAreFoundAndScaled)
{
    struct Case {
        QString file;
        // Reports whether the file could be made, since the flac and m4a writers return a result;
        // the mp3 writer returns none, so its lambda gives true.
        std::function<bool(const QString&)> make;
        std::function<void(const QString&, const QByteArray&)> embed;
    };
    const QByteArray big = jpegImage(3000, 3000);
    std::vector<Case> cases;
    cases.push_back({QStringLiteral("a.mp3"), [](const QString& p) { writeMp3(p); return true; }, embedMp3Cover});
    // The flac and m4a cases run only where the tools for them are installed. Elsewhere the test
    // passes with fewer containers, and mp3 is checked in every case.
    if (haveSox()) {
        cases.push_back({QStringLiteral("b.flac"), [](const QString& p) { return writeFlac(p, 0.2); }, embedFlacCover});
    }
    if (haveFfmpeg()) {
        cases.push_back({QStringLiteral("d.m4a"), [](const QString& p) { return writeM4a(p, 0.3); }, embedMp4Cover});
    }
    for (const Case& c : cases) {
        const QString audio = music + QLatin1Char('/') + c.file;
        ASSERT_TRUE(c.make(audio)) << c.file.toStdString();
        c.embed(audio, big);
        // Each container writes to its own file, so a picture left by an earlier case cannot pass
        // for the result of a later one.
        const QString cache = path(QStringLiteral("cache-") + c.file + QStringLiteral(".jpg"));
        EXPECT_EQ(LocalCoverArt::makeCover(audio, cache), LocalCoverArt::Outcome::Written) << c.file.toStdString();
        EXPECT_EQ(QImage(cache).size(), QSize(600, 600)) << c.file.toStdString();
    }
    // Nothing embedded and nothing beside it.
    writeWav(music + QStringLiteral("/Bare/c.wav"), 0.1);
    EXPECT_EQ(LocalCoverArt::makeCover(music + QStringLiteral("/Bare/c.wav"), path(QStringLiteral("x.jpg"))),
              LocalCoverArt::Outcome::NotFound);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.jpg"))));
}

} // namespace
