#include "sources/localfiles/LocalFilesStore.h"

#include "LocalFilesFixtures.h"
#include "core/async/ManualClock.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "settings/SettingsStore.h"
#include "playback/GstLocalAudioPlayer.h"
#include "tests/support/TempAppFolders.h"

using namespace larkspin;
using namespace larkspin::test;

namespace {

// The real folder watch, the real tag and cover readers and the real player
// over a real folder; only time is the test's.
class LocalFolderWatch : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        if (!haveSox()) {
            GTEST_SKIP() << "sox is not installed (scripts/install-deps installs it)";
        }
        music = path(QStringLiteral("Music"));
        for (const char* name : {"/Album/01 one.flac", "/Album/02 two.flac", "/03 three.flac"}) {
            const QString file = music + QString::fromLatin1(name);
            ASSERT_TRUE(writeFlac(file, 3));
            embedFlacCover(file, jpegImage(64, 64));
        }
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        auto owned = std::make_unique<InotifyFolderWatcher>();
        watcher = owned.get();
        QObject::connect(watcher, &FolderWatcher::changed, [this] { ++watcherReports; });
        LocalFilesStore::Dependencies deps;
        deps.watcher = std::move(owned);
        deps.log = [this](const QString& message, const QString&) { logLines << message; };
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        reasons = std::make_unique<ReasonRecorder>(store->player());
    }
    void TearDown() override
    {
        reasons.reset();
        store.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }

    int rescans() const { return int(logLines.count(QStringLiteral("localfiles: folder changed, rescanning"))); }

    // Whatever the system has queued for the watch is read on this turn of
    // the event loop; then the clock runs on, a second at a time, with every
    // scan it starts finished before the next second.
    void runFor(std::chrono::seconds span)
    {
        for (std::chrono::seconds passed{0}; passed < span; passed += std::chrono::seconds(1)) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::seconds(1));
            store->waitForBackgroundWork();
            QCoreApplication::processEvents();
        }
    }

    ManualClock clock;
    NoLoginItem loginItem;
    QString music;
    FolderWatcher* watcher = nullptr;
    int watcherReports = 0;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<ReasonRecorder> reasons;
    QStringList logLines;
};

TEST_F(LocalFolderWatch, AScanAndAPlayAreNoChangeButATagEditIs)
{
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanEndsWith(*store, 3));
    ASSERT_TRUE(watcher->isWatching());

    // A play reads the song's tags and its embedded cover.
    store->player().playQueue(store->tracks(), 0, std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        store->waitForBackgroundWork();
        return reasons->reasons.contains(QStringLiteral("artwork-resolved"))
               && store->player().snapshotPlayerState().position > 0.1;
    })) << reasons->reasons.join(QLatin1Char(',')).toStdString();

    runFor(std::chrono::seconds(60));
    EXPECT_EQ(rescans(), 0) << logLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(watcherReports, 0) << "reading a song is no change to the folder";

    // Another program edits a tag in place: that is a change.
    writeTags(music + QStringLiteral("/Album/02 two.flac"), {QStringLiteral("Retitled"), {}, {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return watcherReports > 0; })) << "the edit was never reported";
    runFor(std::chrono::seconds(2));
    EXPECT_EQ(rescans(), 1);
    ASSERT_TRUE(scanEndsWith(*store, 3));
    QStringList titles;
    for (const Track& track : store->tracks()) {
        titles << track.title;
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Retitled"))) << titles.join(QLatin1Char(',')).toStdString();

    // And the rescan that followed it reads quietly again.
    const int reports = watcherReports;
    runFor(std::chrono::seconds(60));
    EXPECT_EQ(rescans(), 1);
    EXPECT_EQ(watcherReports, reports);
}

} // namespace
