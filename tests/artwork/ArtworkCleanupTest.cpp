/*
 * Checks the removal of old cached artwork, first as a plan over a made-up file list and then on
 * real files. gather joins a picture and its JSON record by name into one item, plan picks items
 * past the maximum age and then the oldest until the rest fit the budget, and run applies this to
 * two folders. Times are seconds since the epoch.
 */
#include "artwork/ArtworkCacheEntry.h"
#include "artwork/ArtworkCleanup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::ArtworkCleanup;

namespace {
constexpr double kNow = 1'700'000'000;
constexpr double kDay = 86'400;
constexpr double kMaxAge = 60 * kDay;
} // namespace

TEST(ArtworkCleanup, RemovesOldItemsThenOldestUntilWithinBudget)
{
    const QList<CacheFile> files = {
        {"/a/old.jpg", "old.jpg", 10, kNow - kDay},
        {"/m/old.json", "old.json", 1, kNow - 61 * kDay}, // the record's time decides
        {"/a/b.jpg", "b.jpg", 40, kNow - 5 * kDay},
        {"/m/b.json", "b.json", 10, kNow - 5 * kDay},
        {"/a/c.JPEG", "c.JPEG", 50, kNow - 3 * kDay},
        {"/a/d.jpg", "d.jpg", 50, kNow - 1 * kDay},
        {"/a/notes.txt", "notes.txt", 1000, kNow - 100 * kDay},
    };
    // Four items: notes.txt is no cache file, so its 100 days and 1000 bytes count for nothing.
    const auto items = gather(files);
    EXPECT_EQ(items.size(), 4);

    struct Case {
        qint64 budget;
        QStringList doomed;
    };
    // The items weigh 11, 50, 50 and 50 bytes. The item old goes by age, leaving 150: a budget of
    // 150 is met, 149 costs b as the oldest left, and 50 costs b and c.
    const Case cases[] = {
        {150, {"/a/old.jpg", "/m/old.json"}},  // exactly the budget: nothing more
        {149, {"/a/old.jpg", "/m/old.json", "/a/b.jpg", "/m/b.json"}},
        {50, {"/a/old.jpg", "/m/old.json", "/a/b.jpg", "/m/b.json", "/a/c.JPEG"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan(items, kNow, kMaxAge, c.budget), c.doomed) << c.budget;
    }
}

TEST(ArtworkCleanup, RunDeletesOnlyCacheFilesOnDisk)
{
    QTemporaryDir root;
    const QString art = root.filePath("art");
    const QString meta = root.filePath("meta");
    QDir().mkpath(art);
    QDir().mkpath(meta);
    const auto put = [](const QString& path, const QByteArray& bytes, double time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The bytes must be written before the time is set; a later write at closing would reset
        // the modification time.
        file.flush();
        file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(time)), QFileDevice::FileModificationTime);
    };
    ArtworkCacheEntry oldRecord;
    oldRecord.status = "hit";
    // Both files of this item are dated kNow, so only fetchedAt can make it old.
    oldRecord.fetchedAt = kNow - 61 * kDay;
    put(art + "/old.jpg", "x", kNow);
    put(meta + "/old.json", oldRecord.toBytes(), kNow);
    put(art + "/fresh.jpg", "y", kNow - kDay);
    put(art + "/other.png", "z", kNow - 100 * kDay);
    put(art + "/.hidden.jpg", "h", kNow - 100 * kDay);
    QFile::link(art + "/fresh.jpg", art + "/link.jpg");

    run(art, meta, kNow, kMaxAge, 1'000'000);
    EXPECT_FALSE(QFile::exists(art + "/old.jpg"));
    EXPECT_FALSE(QFile::exists(meta + "/old.json"));
    EXPECT_TRUE(QFile::exists(art + "/fresh.jpg"));
    EXPECT_TRUE(QFile::exists(art + "/other.png"));
    EXPECT_TRUE(QFile::exists(art + "/.hidden.jpg"));

    run(root.filePath("missing-art"), root.filePath("missing-meta"), kNow, kMaxAge, 0); // no crash
}
