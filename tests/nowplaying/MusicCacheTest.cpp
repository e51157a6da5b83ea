/*
 * Checks how a music cache record is written to JSON and read back, and which stored artwork
 * addresses survive loading. The plain decode step is strict about the kinds and ranges of the
 * fields and refuses the whole record on a mismatch. Loading through fromStoredBytes is milder
 * about artwork: an unusable local file costs the record its address, while the rest still loads.
 * The file tests build real images in a temporary directory, since that decision depends on what
 * is on disk.
 */
#include "nowplaying/MusicCache.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(MusicCacheRecord, RoundTripsAndLeavesOutAMissingPersistentID)
{
    MusicCache withID{QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("https://x"), 42,
                      QStringLiteral("ABCDEF0123456789")};
    EXPECT_EQ(MusicCache::decode(withID.encode()), withID);
    MusicCache without = withID;
    without.persistentID.reset();
    // The key has to be absent, not written as null, although decoding accepts both forms.
    EXPECT_FALSE(without.toJson().contains(QStringLiteral("persistentID")));
    EXPECT_EQ(MusicCache::decode(without.encode()), without);
}

TEST(MusicCacheRecord, DecodingIsStrict)
{
    struct Case {
        const char* json;
        bool loads;
    };
    // The updated value must be a whole number that fits its integer range: 1.5 has a fraction,
    // and 9.3e18 is above the signed 64-bit maximum of about 9.22e18, while -9e15 fits. The number
    // -1.8e308 is already beyond what a double can hold. The persistentID may be missing or null,
    // but a value of another kind, such as 7, refuses the record.
    const Case cases[] = {
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1})", true},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1,"persistentID":null})", true},
        {R"({"title":"T","artist":"A","album":"B","artURL":""})", false},            // no "updated"
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":"1"})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1.5})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1e300})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":-1.7e308})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":-1.8e308})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":9.3e18})", false},
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":-9e15})", true},
        {R"({"title":"T","artist":"A","artURL":"","updated":1})", false},             // no "album"
        {R"({"title":"T","artist":"A","album":"B","artURL":"","updated":1,"persistentID":7})", false},
        {R"([1,2])", false},
        {R"({"title":)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicCache::decode(QByteArray(c.json)).has_value(), c.loads) << c.json;
    }
}

TEST(MusicCacheFile, DropsOnlyUnusableLocalArtwork)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    // Irregular pixels compress badly, which keeps the PNG above 1024 bytes. A plain picture could
    // shrink below that and be dropped for its size, which the check after saving guards against.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
        }
    }
    ASSERT_TRUE(noise.save(big));
    ASSERT_GT(QFileInfo(big).size(), 1024);
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(small));
    const QString notImage = dir.filePath(QStringLiteral("text.png"));
    {
        // The block ends the file object's life, which closes the file and flushes its bytes
        // before they are read. At 4096 bytes it is big enough, so its content has to be the
        // reason it is dropped.
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }

    // A link to good artwork is still not our file to read.
    const QString linked = dir.filePath(QStringLiteral("linked.png"));
    ASSERT_TRUE(QFile::link(big, linked));

    struct Case {
        QString artURL;
        QString loaded;
    };
    const QString bigURL = QUrl::fromLocalFile(big).toString();
    // A remote address is not checked against the disk and comes back exactly as stored, with its
    // surrounding spaces.
    const Case cases[] = {
        {bigURL, bigURL},
        {QUrl::fromLocalFile(small).toString(), QString()},
        {QUrl::fromLocalFile(notImage).toString(), QString()},
        {QUrl::fromLocalFile(linked).toString(), QString()},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png"))).toString(), QString()},
        {QStringLiteral("  https://art.example/x.jpg "), QStringLiteral("  https://art.example/x.jpg ")},
    };
    for (const Case& c : cases) {
        MusicCache cache{QStringLiteral("T"), QString(), QString(), c.artURL, 1, std::nullopt};
        const std::optional<MusicCache> loaded = MusicCache::fromStoredBytes(cache.encode());
        // The record itself must load in all rows, including those whose artwork is dropped.
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->artURL, c.loaded) << c.artURL.toStdString();
    }
    EXPECT_FALSE(MusicCache::fromStoredBytes(QByteArray("{\"title\":")).has_value());
}

} // namespace
} // namespace larkspin
