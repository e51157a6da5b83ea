/*
 * Feeds oversized texts to the favourites, the recent history and the cached playlists and checks
 * that each store shortens them on reading. A table pairs each store's file path with its bytes
 * and a function that opens the store and returns the texts it holds. The loop writes the file,
 * loads it, compares the texts with the expected cuts, and finally reads the file again to see
 * that loading did not rewrite it.
 */
#include "core/async/ManualClock.h"
#include "core/async/TextLengthPolicy.h"
#include "core/UserDefaults.h"
#include "library/FavoritesStore.h"
#include "library/LibraryStore.h"
#include "library/RecentHistoryStore.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which fails the later comparison because the
    // expected bytes are never empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The seven texts a favourite and a recent play keep: a title of a
// megabyte, the others long too (the whole within the history's size cap).
QJsonObject hugeSong(const QString& title, const QString& other)
{
    // Holds the keys that favourites and recent plays share. The caller adds the time, whose key
    // differs between the two, and the source.
    QJsonObject song;
    for (const char* key : {"id", "artist", "artworkURL", "thumbnailURL", "videoID", "url"}) {
        song.insert(QLatin1String(key), other);
    }
    song.insert(QStringLiteral("title"), title);
    return song;
}

// A list's song texts of a megabyte each come back cut to the tag path's
// limit, whichever store reads them, and the file stays as it was: a damaged
// or hostile list costs a few kilobytes per song, never the megabyte.
TEST(StoredListTexts, AMegabyteTextIsCutWhenReadAndTheFileIsLeftAlone)
{
    const QString huge(1'000'000, QLatin1Char('x'));
    const QString other(20'000, QLatin1Char('y'));
    // The expected texts are cut with the same constant the policy publishes, so a new limit does
    // not break the test. Different letters for the two texts show up a title and another field
    // that were swapped.
    const QString cut = huge.left(TextLengthPolicy::maxLength);
    const QString otherCut = other.left(TextLengthPolicy::maxLength);
    QJsonObject favourite = hugeSong(huge, other);
    favourite.insert(QStringLiteral("addedAt"), 1.5);
    favourite.insert(QStringLiteral("source"), QStringLiteral("local_files"));
    QJsonObject recent = hugeSong(huge, other);
    recent.insert(QStringLiteral("playedAt"), 2.5);
    recent.insert(QStringLiteral("source"), QStringLiteral("local_files"));
    // A cached playlist uses its own key names, such as "videoId" and "thumbnailUrl", so it cannot
    // be built from the shared song helper.
    const QJsonObject playlist{
        {QStringLiteral("playlistId"), QStringLiteral("PL1")},
        {QStringLiteral("title"), huge},
        {QStringLiteral("thumbnailUrl"), other},
        {QStringLiteral("fetchedAt"), 3.0},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("videoId"), QStringLiteral("v1")},
                                                         {QStringLiteral("title"), huge},
                                                         {QStringLiteral("artist"), other},
                                                         {QStringLiteral("artworkURL"), other}}}},
    };

    QTemporaryDir dir;
    ManualClock clock;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    const QString support = dir.filePath(QStringLiteral("support"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const auto noLog = [](const QString&, const QString&) {};

    struct Case {
        const char* name;
        QString path;
        QByteArray bytes;
        // The title of the first song (or list) as the store holds it, then
        // its other texts.
        std::function<QStringList()> load;
    };
    // The load functions capture the folders, clock and defaults by reference and run further down
    // in this same function, while those are still alive. Each one makes its store when called,
    // after the loop has written the file.
    const Case cases[] = {
        {"favourites", QDir(support).filePath(QLatin1String(FavoritesStore::fileName)),
         QJsonDocument(QJsonArray{favourite}).toJson(),
         [&]() -> QStringList {
             FavoritesStore::Dependencies deps;
             deps.supportDir = support;
             deps.cacheDir = cache;
             deps.log = noLog;
             const FavoritesStore store(clock, std::move(deps));
             // An empty result stands for a list that did not load. It also keeps front() from
             // being called on an empty list, and the loop turns it into a failure.
             if (store.items().isEmpty()) {
                 return {};
             }
             const FavoriteTrack& f = store.items().front();
             return {f.title, f.artist};
         }},
        {"recent history", QDir(support).filePath(QLatin1String(RecentHistoryStore::fileName)),
         QJsonDocument(QJsonArray{recent}).toJson(),
         [&]() -> QStringList {
             const RecentHistoryStore store(clock, RecentHistoryStore::Dependencies{support, &defaults, noLog});
             if (store.items().isEmpty()) {
                 return {};
             }
             const RecentTrack& r = store.items().front();
             return {r.title, r.artist};
         }},
        {"cached playlist", QDir(cache).filePath(QStringLiteral("playlists/playlist_PL1.json")),
         QJsonDocument(playlist).toJson(),
         [&]() -> QStringList {
             const QList<Playlist> lists = LibraryStore(cache).loadCachedPlaylists(0);
             if (lists.isEmpty() || lists.front().items.isEmpty()) {
                 return {};
             }
             const Track& t = lists.front().items.front();
             // The song title comes first because it is compared with the cut of the longer text;
             // the other three, including the playlist's own thumbnail, are compared with the cut
             // of the shorter one.
             return {t.title, lists.front().thumbnailURL, t.artist, t.artworkURL};
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::writeBytes(c.path, c.bytes)) << c.name;
        const QStringList texts = c.load();
        ASSERT_FALSE(texts.isEmpty()) << c.name << ": nothing was loaded";
        EXPECT_EQ(texts.front(), cut) << c.name;
        for (const QString& text : texts.mid(1)) {
            EXPECT_EQ(text, otherCut) << c.name;
        }
        // The store is gone by the time its load function returns, so a rewrite on closing would
        // be seen here as well as one on opening.
        EXPECT_EQ(readAll(c.path), c.bytes) << c.name;
    }
}

} // namespace
} // namespace larkspin
