#include "sources/music/MusicCatalogCache.h"

#include "core/Normalizer.h"
#include "core/async/TextLengthPolicy.h"
#include "tests/sources/music/MusicKitControllerFixture.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/HostileFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace larkspin;
using namespace larkspin::test;

namespace {

using Entry = MusicCatalogCache::Entry;
using Entries = MusicCatalogCache::Entries;

const QDateTime kAsideAt = QDateTime(QDate(2026, 12, 16), QTime(4, 15), Qt::UTC);
const QString kAside = QStringLiteral("music_catalog_cache.json.bad-20261216T041500Z");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MusicCatalogCacheTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath(QStringLiteral("support")); }
    QString file() const { return QDir(folder()).filePath(QString::fromLatin1(MusicCatalogCache::fileName)); }

    // The queue's work done and its answers taken in on the main thread.
    static void settle(MusicCatalogCache& cache)
    {
        for (int turn = 0; turn < 4; ++turn) {
            cache.waitForIdle();
            QCoreApplication::sendPostedEvents();
        }
    }
    static void loadNow(MusicCatalogCache& cache)
    {
        cache.load(kAsideAt);
        settle(cache);
        ASSERT_TRUE(cache.isLoaded());
    }
    std::optional<Entries> onDisk() const { return MusicCatalogCache::decode(readAll(file())); }
    FileReplacements watchWrites() const { return FileReplacements(folder(), QString::fromLatin1(MusicCatalogCache::fileName)); }
    // A cache over an empty folder, loaded.
    std::unique_ptr<MusicCatalogCache> loadedEmpty() const
    {
        EXPECT_TRUE(QDir().mkpath(folder()));
        auto cache = std::make_unique<MusicCatalogCache>(folder());
        loadNow(*cache);
        return cache;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MusicCatalogCacheTest, DecodeTakesWholeMembersAndRefusesTheWholeFileForOneBadMember)
{
    const QByteArray longID(100'000, '7');
    struct Case {
        const char* name;
        QByteArray document;
        std::optional<Entries> entries;
    };
    const Case cases[] = {
        {"two members", R"({"a":{"id":"1","updated":10},"b":{"id":"2","updated":1.0}})",
         Entries{{"a", {"1", 10}}, {"b", {"2", 1}}}},
        {"empty object", "{}", Entries{}},
        {"extra keys are ignored", R"({"a":{"id":"1","updated":10,"kind":"song"}})", Entries{{"a", {"1", 10}}}},
        {"a member without updated", R"({"a":{"id":"1","updated":10},"b":{"id":"2"}})", std::nullopt},
        {"a member without id", R"({"a":{"updated":10}})", std::nullopt},
        {"updated null", R"({"a":{"id":"1","updated":null}})", std::nullopt},
        {"id of the wrong kind", R"({"a":{"id":1,"updated":10}})", std::nullopt},
        {"updated as text", R"({"a":{"id":"1","updated":"10"}})", std::nullopt},
        {"updated not whole", R"({"a":{"id":"1","updated":10.5}})", std::nullopt},
        {"updated out of range", R"({"a":{"id":"1","updated":1e300}})", std::nullopt},
        {"a member that is null", R"({"a":null})", std::nullopt},
        {"a member that is a list", R"({"a":["1",10]})", std::nullopt},
        {"a list at the top", R"([{"id":"1","updated":10}])", std::nullopt},
        {"text at the top", R"("music")", std::nullopt},
        {"cut short", R"({"a":{"id":"1","upd)", std::nullopt},
        {"not JSON", QByteArray("\x00\xff{", 3), std::nullopt},
        {"nested too deep", QByteArray(5000, '[') + QByteArray(5000, ']'), std::nullopt},
        {"empty", "", std::nullopt},
        {"a huge id comes out cut",
         R"({"a":{"id":")" + longID + R"(","updated":10}})",
         Entries{{"a", {QString::fromLatin1(longID.left(TextLengthPolicy::maxLength)), 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MusicCatalogCache::decode(c.document), c.entries);
    }
}

TEST_F(MusicCatalogCacheTest, DuplicateKeysKeepOneEntry)
{
    const std::optional<Entries> read =
        MusicCatalogCache::decode(R"({"a":{"id":"1","updated":10},"a":{"id":"2","updated":20}})");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 1);
    const Entry kept = read->value(QStringLiteral("a"));
    EXPECT_TRUE(kept == Entry({QStringLiteral("1"), 10}) || kept == Entry({QStringLiteral("2"), 20}));
}

TEST_F(MusicCatalogCacheTest, EncodedFileReadsBackAsWritten)
{
    // Keys read from an older file may be any text, and so may identifiers.
    const Entries entries{
        {MusicCatalogCache::keyFor(QStringLiteral("Fête"), QStringLiteral("Zoë")), {"1440857781", 1'700'000'000'000}},
        {MusicCatalogCache::keyFor(QStringLiteral("Song"), std::nullopt), {"i.ABC", 0}},
        {QStringLiteral("quote \" back\\slash"), {QStringLiteral("tab\tline\nbell\x01"), -1}},
        {QStringLiteral("日本語 🎵"), {QStringLiteral("\u007f/\u2028"), std::numeric_limits<qint64>::max()}},
        {QString(), {QString(), std::numeric_limits<qint64>::min()}},
    };
    const QByteArray bytes = MusicCatalogCache::encode(entries);

    EXPECT_EQ(MusicCatalogCache::decode(bytes), entries);
    EXPECT_FALSE(bytes.contains('\n')) << "compact";
    const QJsonObject member = QJsonDocument::fromJson(bytes).object().begin().value().toObject();
    EXPECT_EQ(member.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("updated")}));
}

// Title and artist are lower-cased and nothing else: spacing counts, and no
// artist is the empty artist. The key is part of the file, so its form is
// fixed across releases.
TEST_F(MusicCatalogCacheTest, KeysFoldCaseOnly)
{
    const QString key = MusicCatalogCache::keyFor(QStringLiteral("Song"), QStringLiteral("Artist"));
    EXPECT_EQ(key, QStringLiteral("17f81a8b1f187085"));
    EXPECT_EQ(key, Normalizer::stableHash(u"song|artist"));

    struct Case {
        QString title;
        std::optional<QString> artist;
        bool sameKey;
    };
    const Case cases[] = {
        {QStringLiteral("SONG"), QStringLiteral("artist"), true},
        {QStringLiteral("song"), QStringLiteral("ARTIST"), true},
        {QStringLiteral("Song"), QStringLiteral("Artist "), false},
        {QStringLiteral("Song"), QStringLiteral(" Artist"), false},
        {QStringLiteral("Song "), QStringLiteral("Artist"), false},
        {QStringLiteral("Song"), std::nullopt, false},
        {QStringLiteral("Song"), QStringLiteral(""), false},
        {QStringLiteral("Song|Artist"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + u'/' + c.artist.value_or(QStringLiteral("(none)"))).toStdString());
        EXPECT_EQ(MusicCatalogCache::keyFor(c.title, c.artist) == key, c.sameKey);
    }
    EXPECT_EQ(MusicCatalogCache::keyFor(QStringLiteral("Song"), std::nullopt),
              MusicCatalogCache::keyFor(QStringLiteral("Song"), QStringLiteral("")));
}

// Entries never expire: one written long ago is answered like a new one.
TEST_F(MusicCatalogCacheTest, LoadedEntriesAreAnsweredWhateverTheirAge)
{
    ASSERT_TRUE(writeBytes(file(), R"({"k1":{"id":"100","updated":1},"k2":{"id":"200","updated":1700000000000}})"));
    MusicCatalogCache cache(folder());
    int loadedSignals = 0;
    QObject::connect(&cache, &MusicCatalogCache::loaded, [&] { ++loadedSignals; });
    EXPECT_FALSE(cache.isLoaded());

    loadNow(cache);

    EXPECT_EQ(loadedSignals, 1);
    EXPECT_EQ(cache.lookup(QStringLiteral("k1")), Entry({QStringLiteral("100"), 1}));
    EXPECT_EQ(cache.lookup(QStringLiteral("k2")), Entry({QStringLiteral("200"), 1'700'000'000'000}));
    EXPECT_EQ(cache.lookup(QStringLiteral("k3")), std::nullopt);
}

// One member without "updated" refuses the file: the cache starts empty,
// the file is kept aside as it was, and the next insert writes a new file
// beside it instead of over it.
TEST_F(MusicCatalogCacheTest, BadFileIsKeptAsideAndNotOverwritten)
{
    const QByteArray bad = R"({"k1":{"id":"100","updated":5},"k2":{"id":"200"}})";
    ASSERT_TRUE(writeBytes(file(), bad));
    MusicCatalogCache cache(folder());

    loadNow(cache);

    EXPECT_TRUE(cache.entries().isEmpty());
    EXPECT_EQ(keptAside(file()), QStringList{kAside});
    EXPECT_EQ(readAll(QDir(folder()).filePath(kAside)), bad);
    EXPECT_FALSE(QFileInfo::exists(file()));

    cache.insert(QStringLiteral("k3"), {QStringLiteral("300"), 7});
    settle(cache);

    EXPECT_EQ(onDisk(), (Entries{{"k3", {"300", 7}}}));
    EXPECT_EQ(readAll(QDir(folder()).filePath(kAside)), bad);
}

TEST_F(MusicCatalogCacheTest, HostileFilesGiveAnEmptyCacheAndAreKeptAside)
{
    const QByteArray valid = R"({"k1":{"id":"100","updated":5}})";
    for (const HostileFile& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        QTemporaryDir own;
        const QString folder = own.filePath(QStringLiteral("support"));
        const QString path = QDir(folder).filePath(QString::fromLatin1(MusicCatalogCache::fileName));
        ASSERT_TRUE(hostile.make(path, valid, MusicCatalogCache::maxFileBytes));
        MusicCatalogCache cache(folder);

        loadNow(cache);

        EXPECT_TRUE(cache.entries().isEmpty());
        EXPECT_EQ(keptAside(path), QStringList{kAside});
        cache.insert(QStringLiteral("k2"), {QStringLiteral("200"), 6});
        settle(cache);
        EXPECT_EQ(MusicCatalogCache::decode(readAll(path)), (Entries{{"k2", {"200", 6}}}));
    }
}

// Songs resolved while the file was still being read are newer than it:
// they win over its entries, and the file then holds both.
TEST_F(MusicCatalogCacheTest, InsertsBeforeTheLoadFinishedAreMergedAndWin)
{
    ASSERT_TRUE(writeBytes(file(), MusicCatalogCache::encode({{"k1", {"100", 1}}, {"k2", {"200", 2}}})));
    FileReplacements writes = watchWrites();
    ASSERT_TRUE(writes.isWatching());
    MusicCatalogCache cache(folder());

    cache.load(kAsideAt);
    // The load's answer reaches the main thread on a later turn: these come first.
    cache.insert(QStringLiteral("k2"), {QStringLiteral("222"), 20});
    cache.insert(QStringLiteral("k3"), {QStringLiteral("300"), 30});
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_EQ(cache.lookup(QStringLiteral("k3")), Entry({QStringLiteral("300"), 30}));
    cache.waitForIdle();
    EXPECT_EQ(writes.count(), 0) << "nothing is written before the file is read";
    settle(cache);

    const Entries merged{{"k1", {"100", 1}}, {"k2", {"222", 20}}, {"k3", {"300", 30}}};
    EXPECT_EQ(cache.entries(), merged);
    EXPECT_EQ(onDisk(), merged);
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(MusicCatalogCacheTest, InsertsOfOneTurnAreWrittenOnce)
{
    const std::unique_ptr<MusicCatalogCache> loaded = loadedEmpty();
    MusicCatalogCache& cache = *loaded;
    FileReplacements writes = watchWrites();

    for (int i = 0; i < 100; ++i) {
        cache.insert(QString::number(i), {QString::number(1000 + i), i});
    }
    // The same song resolved again: one entry, the newer.
    cache.insert(QStringLiteral("7"), {QStringLiteral("7777"), 7});
    settle(cache);

    EXPECT_EQ(writes.count(), 1);
    ASSERT_EQ(onDisk()->size(), 100);
    EXPECT_EQ(onDisk(), cache.entries());
    EXPECT_EQ(cache.lookup(QStringLiteral("7")), Entry({QStringLiteral("7777"), 7}));
}

// Saves of later turns are written in order, and what changes while a write
// runs goes in one copy after it: the file ends with the newest entries.
TEST_F(MusicCatalogCacheTest, InsertsOverManyTurnsEndWithTheNewestCopyOnDisk)
{
    const std::unique_ptr<MusicCatalogCache> loaded = loadedEmpty();
    MusicCatalogCache& cache = *loaded;
    FileReplacements writes = watchWrites();

    for (int i = 0; i < 50; ++i) {
        cache.insert(QString::number(i), {QString::number(i), i});
        QCoreApplication::sendPostedEvents();
    }
    settle(cache);

    EXPECT_EQ(onDisk(), cache.entries());
    EXPECT_EQ(cache.entries().size(), 50);
    EXPECT_GE(writes.count(), 1);
    EXPECT_LE(writes.count(), 50);
}

// A support folder that cannot be made: nothing is written or reported,
// and every lookup is answered from memory.
TEST_F(MusicCatalogCacheTest, UnwritableFolderStillAnswersFromMemory)
{
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(writeBytes(blocker, "x"));
    MusicCatalogCache cache(QDir(blocker).filePath(QStringLiteral("support")));
    loadNow(cache);

    cache.insert(QStringLiteral("k1"), {QStringLiteral("100"), 1});
    settle(cache);
    cache.insert(QStringLiteral("k2"), {QStringLiteral("200"), 2});
    settle(cache);

    EXPECT_EQ(cache.lookup(QStringLiteral("k1")), Entry({QStringLiteral("100"), 1}));
    EXPECT_EQ(cache.lookup(QStringLiteral("k2")), Entry({QStringLiteral("200"), 2}));
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}

// An insert of the very turn the cache goes is written all the same, and a
// cache that goes while its file is read does not wait for anything else.
TEST_F(MusicCatalogCacheTest, GoingAwayKeepsTheLastInsertAndDropsALoadInFlight)
{
    {
        MusicCatalogCache cache(folder());
        loadNow(cache);
        cache.insert(QStringLiteral("k1"), {QStringLiteral("100"), 1});
    }
    EXPECT_EQ(onDisk(), (Entries{{"k1", {"100", 1}}}));

    {
        MusicCatalogCache cache(folder());
        cache.load(kAsideAt);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onDisk(), (Entries{{"k1", {"100", 1}}}));
}

namespace {

class MusicKitControllerCache : public MusicKitControllerFixture {};

} // namespace

// The controller reads its cache from its support folder as it is made;
// a refused file is kept aside under the controller's clock.
TEST_F(MusicKitControllerCache, ControllerLoadsItsCacheFromTheSupportFolder)
{
    const QString file = QDir(supportFolder()).filePath(QString::fromLatin1(MusicCatalogCache::fileName));
    ASSERT_TRUE(writeBytes(file, R"({"k1":{"id":"100","updated":5}})"));
    make();
    settle();
    EXPECT_TRUE(controller->songIDCache().isLoaded());
    EXPECT_EQ(controller->songIDCache().lookup(QStringLiteral("k1")), Entry({QStringLiteral("100"), 5}));

    controller.reset();
    ASSERT_TRUE(writeBytes(file, R"({"k1":{"id":"100"}})"));
    make();
    settle();
    EXPECT_TRUE(controller->songIDCache().entries().isEmpty());
    // The manual clock's 1,700,000,000,000 ms.
    EXPECT_EQ(keptAside(file), QStringList{QStringLiteral("music_catalog_cache.json.bad-20231114T221320Z")});
}
