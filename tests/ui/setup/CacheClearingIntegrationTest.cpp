/*
 * Runs the cache clearing against real files and checks what is gone and what is left. The fixture
 * points the support and cache folders into a temporary home, put() plants files, clear() runs the
 * coroutine to its end, and entries() lists the result. The tests cover a normal clear, links, a
 * missing or misplaced folder, and a folder step that fails before the favourites are touched.
 */
#include "ui/setup/CacheClearer.h"

#include "core/AppConfig.h"
#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

namespace larkspin {
namespace {

// Clearing on the application's real folders (inside a temporary home) with
// the real favourites store.
class CacheClearingTest : public test::TempAppFolders {
protected:
    // The base set-up has to come first, since the folders are expected to lie under its temporary
    // root. The root check guards the developer's own files: these tests delete folders, and a
    // fatal failure here keeps the test body from running.
    void SetUp() override
    {
        TempAppFolders::SetUp();
        support = AppConfig::supportDir();
        cache = AppConfig::cacheDir();
        ASSERT_TRUE(support.startsWith(root()) && cache.startsWith(root()));
        ASSERT_TRUE(QDir().mkpath(support) && QDir().mkpath(cache));
    }

    // Makes the parent folders first, so callers can name nested paths directly. The file is
    // closed, and so flushed, when the helper returns. A failed assertion leaves only this helper,
    // not the calling test.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QStringList entries(const QString& folder)
    {
        QStringList found;
        // Without the Hidden flag a leftover ".hidden" would be missed and an unfinished clear
        // would look complete. Links are listed but not followed.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    }

    // Blocks until the task finishes, so the local clearer outlives its own coroutine. The cache
    // path is read at the time of the call, which lets a test redirect it by assigning the field
    // first. With a null counter the memory callback does nothing.
    Result<void> clear(FavoritesStore& favorites, int* memoryClears = nullptr)
    {
        CacheClearer clearer({cache, favorites, [memoryClears] {
                                  if (memoryClears) {
                                      ++*memoryClears;
                                  }
                              }});
        return QCoro::waitFor(clearer.clear());
    }

    QString support;
    QString cache;
    ManualClock clock;
};

TEST_F(CacheClearingTest, EmptiesTheCacheAndTheFavouritesAndKeepsEverythingElse)
{
    for (const char* name : {"art/a.jpg", "meta/b.json", "playlists/c.json", "localfiles-art/d.png", ".hidden"}) {
        put(QDir(cache).filePath(QString::fromLatin1(name)), "x");
    }
    // A file nobody may read goes too: only the folder's permission counts.
    put(QDir(cache).filePath(QStringLiteral("art/locked")), "x");
    QFile::setPermissions(QDir(cache).filePath(QStringLiteral("art/locked")), {});
    put(QDir(support).filePath(QStringLiteral("favorites.json")), R"([{"id":"aaaaaaaaaaa","title":"aaaaaaaaaaa","artist":"","artworkURL":"","thumbnailURL":"","videoID":"aaaaaaaaaaa","url":"","addedAt":1},{"id":"bbbbbbbbbbb","title":"bbbbbbbbbbb","artist":"","artworkURL":"","thumbnailURL":"","videoID":"bbbbbbbbbbb","url":"","addedAt":1}])");
    put(QDir(support).filePath(QStringLiteral("settings.json")), R"({"setupCompleted":true})");
    put(QDir(support).filePath(QStringLiteral("recent_history.json")), "[]");
    // Taken before the store is opened and cleared, so that the later comparison catches a lost
    // settings or history file as well as an unexpected new one.
    const QStringList supportBefore = entries(support);

    FavoritesStore favorites(support, clock);
    ASSERT_EQ(favorites.count(), 2);
    int memoryClears = 0;
    ASSERT_TRUE(clear(favorites, &memoryClears));

    EXPECT_EQ(memoryClears, 1);
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_TRUE(entries(cache).isEmpty());
    EXPECT_EQ(favorites.count(), 0);
    // The count drops in memory, while the file on disk is checked only once the store's pending
    // writes are done.
    favorites.waitForWrites();
    EXPECT_FALSE(QFile::exists(QDir(support).filePath(QStringLiteral("favorites.json"))));
    QStringList expected = supportBefore;
    expected.removeAll(QDir(support).filePath(QStringLiteral("favorites.json")));
    EXPECT_EQ(entries(support), expected);
}

TEST_F(CacheClearingTest, ACacheFolderThatIsALinkGoesAsALinkAndItsTargetStays)
{
    const QString target = path(QStringLiteral("elsewhere"));
    put(QDir(target).filePath(QStringLiteral("keep.txt")), "mine");
    // The real folder has to go first, because a link cannot be created over an existing entry.
    ASSERT_TRUE(QDir(cache).removeRecursively());
    ASSERT_TRUE(QFile::link(target, cache));
    // A link inside the folder is not entered either.
    const QString inner = path(QStringLiteral("inner-target"));
    put(QDir(inner).filePath(QStringLiteral("keep.txt")), "mine");

    FavoritesStore favorites(support, clock);
    ASSERT_TRUE(clear(favorites));
    // Both checks are needed: isDir() follows links, so it would also be true if the old link were
    // still there.
    EXPECT_FALSE(QFileInfo(cache).isSymLink());
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_TRUE(QFile::exists(QDir(target).filePath(QStringLiteral("keep.txt"))));

    ASSERT_TRUE(QFile::link(inner, QDir(cache).filePath(QStringLiteral("linked"))));
    ASSERT_TRUE(clear(favorites));
    EXPECT_TRUE(entries(cache).isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(inner).filePath(QStringLiteral("keep.txt"))));
}

TEST_F(CacheClearingTest, NothingToClearIsNoErrorAndABadPlaceIsRefused)
{
    ASSERT_TRUE(QDir(cache).removeRecursively());
    FavoritesStore favorites(support, clock);
    ASSERT_TRUE(clear(favorites));
    EXPECT_TRUE(QFileInfo(cache).isDir());

    // A stray file where the folder belongs is replaced by the folder.
    ASSERT_TRUE(QDir(cache).removeRecursively());
    put(cache, "stray");
    ASSERT_TRUE(clear(favorites));
    EXPECT_TRUE(QFileInfo(cache).isDir());

    // An empty or relative path would depend on the working directory, and "/" would mean the
    // whole file system, so each must be refused.
    for (const QString& bad : {QString(), QStringLiteral("relative/cache"), QStringLiteral("/")}) {
        EXPECT_FALSE(CacheClearer::renewFolder(bad)) << bad.toStdString();
    }
}

TEST_F(CacheClearingTest, AFailedFolderStepKeepsTheFavourites)
{
    put(QDir(support).filePath(QStringLiteral("favorites.json")), R"([{"id":"aaaaaaaaaaa","title":"aaaaaaaaaaa","artist":"","artworkURL":"","thumbnailURL":"","videoID":"aaaaaaaaaaa","url":"","addedAt":1}])");
    FavoritesStore favorites(support, clock);
    // The cache's parent is a file: the folder cannot be made.
    const QString blocked = path(QStringLiteral("blocked"));
    put(blocked, "file");
    // No folder can be created below a plain file, so the clear fails at this step and must leave
    // the one favourite in memory and on disk.
    cache = QDir(blocked).filePath(QStringLiteral("cache"));
    EXPECT_FALSE(clear(favorites));
    EXPECT_EQ(favorites.count(), 1);
    EXPECT_TRUE(QFile::exists(QDir(support).filePath(QStringLiteral("favorites.json"))));
}

} // namespace
} // namespace larkspin
