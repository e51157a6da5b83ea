#include "library/FavoritesStore.h"

#include "core/async/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Runs the task to its end on this thread's event loop.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class FavoritesStoreTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QString::fromLatin1(FavoritesStore::fileName)); }
    void write(const QByteArray& bytes) const
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QJsonObject favourite(const QString& id)
    {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), id}};
    }

    QTemporaryDir dir;
    ManualClock clock;
};

TEST_F(FavoritesStoreTest, LoadsTheRecordsAndSetsAnUnreadableFileAside)
{
    write(R"([{"id":"a"}, 3, {"id":"b"}])");
    EXPECT_EQ(FavoritesStore(dir.path(), clock).count(), 2);

    write("{not json");
    FavoritesStore store(dir.path(), clock);
    EXPECT_EQ(store.count(), 0);
    // The user's file is kept beside, so the next save cannot overwrite it.
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("favorites.json.bad-*")}).size(), 1);
}

TEST_F(FavoritesStoreTest, AResetAfterAQueuedSaveLeavesNoFavouritesAnywhere)
{
    FavoritesStore store(dir.path(), clock);
    store.setItems({favourite(QStringLiteral("a")), favourite(QStringLiteral("b"))});
    // The save above may still be queued: the reset runs behind it.
    QSignalSpy changed(&store, &FavoritesStore::itemsChanged);
    ASSERT_TRUE(await(store.reset()));
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(changed.size(), 1);
    store.waitForWrites();
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(FavoritesStore(dir.path(), clock).count(), 0);

    // What is added afterwards is saved as the only entry.
    store.setItems({favourite(QStringLiteral("c"))});
    store.waitForWrites();
    EXPECT_EQ(FavoritesStore(dir.path(), clock).count(), 1);
}

TEST_F(FavoritesStoreTest, AResetRemovesALinkedFileAsALinkAndFailsWhenTheFileStays)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("mine.json"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[]");
    }
    ASSERT_TRUE(QFile::link(target, file()));
    FavoritesStore store(dir.path(), clock);
    ASSERT_TRUE(await(store.reset()));
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(QFile::exists(target));

    // A folder in the file's place cannot be removed as a file.
    FavoritesStore later(dir.path(), clock);
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(await(later.reset()));
}

} // namespace
} // namespace larkspin
