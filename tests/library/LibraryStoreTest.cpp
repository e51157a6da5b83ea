/*
 * Checks the playlist cache against a real temporary folder: lists are written as JSON files, read
 * back, pruned and given file names derived from their IDs. Each test gets a fresh store over its
 * own directory, and the helpers look into that folder directly, so a test can plant files beside
 * the store's own and compare exactly what is left. The decoder is also fed raw bytes without any
 * file.
 */
#include "library/LibraryStore.h"

#include "core/Normalizer.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class LibraryStoreTest : public ::testing::Test {
protected:
    QString inFolder(const QString& name) const { return QDir(store.folder()).filePath(name); }
    // Hidden files are listed too, so a leftover dot file would fail the exact comparisons, and
    // sorting by name keeps those comparisons independent of the file system's order.
    QStringList names() const { return QDir(store.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static Playlist list(const QString& id, int tracks = 1)
    {
        Playlist p;
        p.id = id;
        p.title = "List " + id;
        p.thumbnailURL = "https://i.ytimg.com/pl.jpg";
        // A quarter of a second is exact in binary, so the time can be compared for equality after
        // a round trip.
        p.fetchedAt = 1'700'000'000.25;
        for (int i = 0; i < tracks; ++i) {
            Track t;
            t.id = "ignored";
            t.videoID = QStringLiteral("video%1abcd").arg(i);
            t.title = QStringLiteral("T%1").arg(i);
            // The first track has no artist and the second has A1, so a list of two covers both a
            // missing and a filled artist.
            t.artist = i == 0 ? QString() : QStringLiteral("A%1").arg(i);
            t.thumbnailURL = "https://i.ytimg.com/t.jpg";
            t.sourceURL = "https://www.youtube.com/watch?v=x";
            p.items.append(t);
        }
        return p;
    }

    // Must stay above the store, which is built from this directory's path; members are
    // initialised in declaration order.
    QTemporaryDir cache;
    LibraryStore store{cache.path()};
};

TEST_F(LibraryStoreTest, SavedListsComeBackWithTheirTracksKeyedByVideo)
{
    store.savePlaylists({list("PLa", 2)});
    const QList<Playlist> loaded = store.loadCachedPlaylists(0);
    ASSERT_EQ(loaded.size(), 1);
    Playlist expected = list("PLa", 2);
    // A reloaded track is not identical to the saved one: its ID is taken from the video, so
    // "ignored" comes back as "video0abcd", and its source URL is not kept.
    for (Track& t : expected.items) {
        t.id = t.videoID;
        t.sourceURL.clear();
    }
    EXPECT_EQ(loaded[0], expected);
}

TEST_F(LibraryStoreTest, SavingKeepsExactlyTheGivenListsAndSparesOtherFiles)
{
    store.savePlaylists({list("PLa"), list("PLb")});
    ASSERT_TRUE(test::writeBytes(inFolder("import_source.json"), "{}"));
    ASSERT_TRUE(test::writeBytes(inFolder("notes.txt"), "mine"));
    ASSERT_TRUE(test::writeBytes(inFolder("stray.JSON"), "[]"));
    // Saving PLb alone removes PLa's file and also stray.JSON, despite its upper-case suffix,
    // while import_source.json survives although it is JSON.
    store.savePlaylists({list("PLb")});
    EXPECT_EQ(names(), (QStringList{"import_source.json", "notes.txt", "playlist_PLb.json"}));
    store.savePlaylists({});
    EXPECT_EQ(names(), (QStringList{"import_source.json", "notes.txt"}));

    store.clearCachedPlaylists();
    EXPECT_FALSE(QFileInfo::exists(store.folder()));
    EXPECT_TRUE(store.loadCachedPlaylists(0).isEmpty());
    // Clearing a folder that is already gone must do no harm, and the next save has to create it
    // again.
    store.clearCachedPlaylists();
    store.savePlaylists({list("PLc")});
    EXPECT_EQ(store.loadCachedPlaylists(0).size(), 1);
}

TEST_F(LibraryStoreTest, IdsFromTheNetworkNeverNameAFileOutsideTheFolder)
{
    // The explicit length of 5 keeps the NUL inside the string; without it the text would end at
    // "nul".
    const QString hostile[] = {"../x", "a/b", QString::fromUtf8("nul\0l", 5), "", ".", "RD..", "chart:US"};
    QList<Playlist> lists;
    for (const QString& id : hostile) {
        lists.append(list(id));
    }
    store.savePlaylists(lists);
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"playlists"});
    // One file for each ID: if two of them shared a name, the later list would overwrite the
    // earlier and the count would drop.
    EXPECT_EQ(names().size(), std::size(hostile));
    for (const QString& id : hostile) {
        EXPECT_EQ(LibraryStore::fileNameFor(id), "playlist_" + Normalizer::stableHash(id) + ".json");
    }
    EXPECT_EQ(LibraryStore::fileNameFor("PL_a-1"), "playlist_PL_a-1.json");
    QStringList ids;
    for (const Playlist& p : store.loadCachedPlaylists(0)) {
        ids << p.id;
    }
    ids.sort();
    QStringList expected(std::begin(hostile), std::end(hostile));
    expected.sort();
    EXPECT_EQ(ids, expected);
}

TEST_F(LibraryStoreTest, EveryShapeEarlierVersionsWroteIsRead)
{
    const QByteArray cached = R"({"playlistId":"P","title":"T","thumbnailUrl":"u","fetchedAt":5,
        "items":[{"videoId":"v1aaaaaaaaa","title":"One","thumbnailUrl":"t","artist":null}]})";
    // The strict record, when a known key of the lenient reader has the wrong kind.
    const QByteArray cachedWithOddId = R"({"playlistId":"P","id":7,"title":"T","thumbnailUrl":"u","fetchedAt":5,
        "items":[{"videoId":"v1aaaaaaaaa","title":"One","thumbnailUrl":"t"}]})";
    // The expected IDs separate two outcomes that look alike: {} means nothing was decoded, while
    // {""} means one playlist whose ID is empty.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList ids;
    } cases[] = {
        {"array of playlists", R"([{"id":"A","tracks":[]},{"playlistId":"B"}])", {"A", "B"}},
        {"one playlist", R"({"playlistId":"P","items":[{"videoId":"v"}]})", {"P"}},
        {"array of cached records", "[" + cachedWithOddId + "]", {"P"}},
        {"one cached record", cachedWithOddId, {"P"}},
        // A map of lists is read as one only when the lenient reader refuses it.
        {"map of cached records", R"({"playlists":[)" + cachedWithOddId + R"(],"title":[]})", {"P"}},
        {"map without playlists", R"({"title":[)" + cachedWithOddId + "]}", {}},
        {"map read as a playlist", R"({"playlists":[]})", {""}},
        {"a plain saved file", cached, {"P"}},
        {"not JSON", "\xff\xfe{", {}},
        {"a number", "42", {}},
        {"wrong kinds everywhere", R"({"id":1,"playlistId":2,"items":"x"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        for (const Playlist& p : LibraryStore::decodePlaylists(c.bytes, 9)) {
            ids << p.id;
        }
        EXPECT_EQ(ids, c.ids);
    }

    // A file holding two lists loads the first; unreadable ones are left out.
    ASSERT_TRUE(test::writeBytes(inFolder("two.json"), R"([{"id":"A"},{"id":"B"}])"));
    ASSERT_TRUE(test::writeBytes(inFolder("bad.json"), "nope"));
    ASSERT_TRUE(QDir().mkpath(inFolder("folder.json")));
    // The device never reaches an end, so a loader that read the link's target to its end would
    // hang here.
    ASSERT_TRUE(QFile::link("/dev/zero", inFolder("zero.json")));
    const QList<Playlist> loaded = store.loadCachedPlaylists(9);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].id, "A");
    // The planted list carries no time of its own, so it takes the 9 that was passed to the load.
    EXPECT_EQ(loaded[0].fetchedAt, 9.0);
}

} // namespace
} // namespace larkspin
