/*
 * Exercises the favourites store through its public calls and through the JSON file it keeps. A
 * test typically writes a file, opens a store on it, changes the list and opens a second store on
 * the same folders to see what was kept. Saves are queued, so waitForWrites() has to come before
 * the file is read back. Artwork look-ups go to a scripted fake, and time moves when a test
 * advances the manual clock, which makes staggering and cool-downs exact to the millisecond.
 */
#include "library/FavoritesStore.h"

#include "artwork/ArtworkKeyPolicy.h"
#include "core/AppNotifications.h"
#include "core/Normalizer.h"
#include "core/async/ManualClock.h"
#include "library/FavoriteArtworkLookup.h"
#include "library/LibraryStore.h"
#include "tests/support/HostileFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Both IDs contain capitals, so a test can tell an ID kept as written from one folded to lower
// case.
constexpr char kVideo[] = "dQw4w9WgXcQ";
constexpr char kOther[] = "9bZkp7q19f0";

// Runs the event loop until the task finishes, which lets a plain test body use the result of a
// coroutine.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Answers look-ups from a script and records when each one was asked.
class ScriptedArtwork final : public FavoriteArtworkLookup {
public:
    explicit ScriptedArtwork(Clock& clock) : clock_(clock) {}

    // Reaches its end without suspending, so the recorded time is the moment the store asked and
    // the answer needs no step of the clock.
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, QString artist, QString imageKey) override
    {
        resolved.append({clock_.nowMs(), title, artist, imageKey});
        std::optional<ArtworkResult> copy = answer; // co_return would move a member
        co_return copy;
    }
    QCoro::Task<QString> cacheRemoteArtwork(QString remoteURL, QString key) override
    {
        // Calls are logged even when storedCopy is empty, which stands for a copy that could not
        // be made; the store then has to fall back on the remote address.
        cached.append({remoteURL, key});
        QString copy = storedCopy;
        co_return copy;
    }

    struct Call {
        qint64 atMs;
        QString title;
        QString artist;
        QString imageKey;
    };
    QList<Call> resolved;
    QList<QPair<QString, QString>> cached;
    // Left empty, it makes a look-up find nothing.
    std::optional<ArtworkResult> answer;
    QString storedCopy;

private:
    Clock& clock_;
};

// Builds one stored entry whose ID doubles as its videoID. It has neither a source nor an
// imageKey, so the store must work both out; tests add or blank fields for their own case. The
// numeric addedAt matters, because an entry without a number there is skipped at load.
QJsonObject record(const QString& id, const QString& title, const QString& artist = {}, const QString& url = {})
{
    return QJsonObject{
        {"id", id}, {"title", title}, {"artist", artist}, {"artworkURL", "https://img.example/a.jpg"},
        {"thumbnailURL", ""}, {"videoID", id}, {"url", url}, {"addedAt", 1.5},
    };
}

// The url may be a full address, a bare video ID or a reference such as music:… or localfile:…;
// the store reads the favourite's identity from it.
PlayerState playing(const QString& title, const QString& artist, const QString& url)
{
    PlayerState s;
    s.track = title;
    s.artist = artist;
    s.url = url;
    s.state = QStringLiteral("playing");
    return s;
}

// Stores opened here hold references to the fixture's clock, notifications, artwork and log, so
// they must be destroyed before the fixture. Keeping them as locals of the test body ensures that.
class FavoritesStoreTest : public ::testing::Test {
protected:
    QString file() const { return support.filePath(QString::fromLatin1(FavoritesStore::fileName)); }
    // A failed ASSERT returns from this helper alone, and the macro needs a function that returns
    // void.
    void write(const QByteArray& bytes) const { ASSERT_TRUE(test::writeBytes(file(), bytes)); }
    void write(const QList<QJsonObject>& records) const
    {
        QJsonArray array;
        for (const QJsonObject& r : records) {
            array.append(r);
        }
        write(QJsonDocument(array).toJson());
    }
    // Each call acts as a new launch on the same two folders, with its log lines added to the
    // shared list. Without artwork the store gets a null look-up, which keeps list tests free of
    // repair calls.
    std::unique_ptr<FavoritesStore> open(bool withArtwork = false)
    {
        FavoritesStore::Dependencies deps;
        deps.supportDir = support.path();
        deps.cacheDir = cache.path();
        deps.notifications = &notifications;
        deps.artwork = withArtwork ? &artwork : nullptr;
        // Reads the flag at each call, so a test can allow or forbid the catalogue while a store
        // is open.
        deps.metadataLookupEnabled = [this] { return catalogueAllowed; };
        deps.log = [this](const QString& message, const QString& category) {
            // The category goes in front, which is why the expected lines read "favorites
            // favorites …" when the message itself starts with that word.
            logs.append(category + QLatin1Char(' ') + message);
        };
        return std::make_unique<FavoritesStore>(clock, std::move(deps));
    }
    // A cached YouTube list holding the one track, as the launch finds it.
    void cacheYouTubeList(const Track& track) const
    {
        Playlist list;
        list.id = "PLx";
        list.items = {track};
        LibraryStore(cache.path()).savePlaylists({list});
    }
    // Saves the list twice and leaves it as it was.
    void addAndRemoveOne(FavoritesStore& store)
    {
        const PlayerState other = playing("New", "Artist", "https://youtu.be/zzzzzzzzzzz");
        // The answer is the state after the call: true once the entry is in the list, false once
        // it is out.
        ASSERT_TRUE(store.toggleFavorite(other, std::nullopt, PlaybackSource::youtube));
        ASSERT_FALSE(store.toggleFavorite(other, std::nullopt, PlaybackSource::youtube));
        store.waitForWrites();
    }
    // Reads the file as it stands on disk, so call waitForWrites() first. A missing file and one
    // that is not a JSON array both give an empty array.
    QJsonArray stored() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
    }
    // What a second launch reads.
    QList<FavoriteTrack> reread(std::unique_ptr<FavoritesStore>& store)
    {
        // The new store loads the file as it opens, so a save still in the queue would be missed
        // without this wait.
        store->waitForWrites();
        return open()->items();
    }

    QTemporaryDir support;
    QTemporaryDir cache;
    // Must be declared before artwork, whose initialiser binds a reference to it.
    ManualClock clock;
    AppNotifications notifications;
    ScriptedArtwork artwork{clock};
    bool catalogueAllowed = true;
    QStringList logs;
};

TEST_F(FavoritesStoreTest, AFileThatCannotBeReadIsKeptAsideAndTheFirstSaveStartsANewOne)
{
    // One input is not JSON at all, the other is valid JSON with an object where the list should
    // be. Either one makes the whole file unreadable, not just one entry.
    for (const QByteArray& bytes : {QByteArray("{not json"), QByteArray(R"({"id":"x"})")}) {
        write(bytes);
        auto store = open();
        EXPECT_EQ(store->count(), 0);
        EXPECT_FALSE(QFile::exists(file()));
        ASSERT_EQ(test::keptAside(file()).size(), 1);
        QFile aside(support.filePath(test::keptAside(file()).first()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        // Clears the copy set aside, so the next round again expects exactly one.
        aside.remove();
        EXPECT_TRUE(logs.last().startsWith(QStringLiteral("favorites favorites file unreadable")));

        EXPECT_TRUE(store->toggleFavorite(playing("Song", "Artist", kVideo), std::nullopt, PlaybackSource::youtube));
        EXPECT_EQ(reread(store).size(), 1);
        QFile::remove(file());
    }
    // Whatever else stands where the file should be is set aside the same way.
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        // Empties the folder of what the previous round set aside. This deletes the folder too,
        // hence the mkpath that follows.
        QDir(support.path()).removeRecursively();
        QDir().mkpath(support.path());
        ASSERT_TRUE(hostile.make(file(), "[]", FavoritesStore::maxFileBytes));
        EXPECT_EQ(open()->count(), 0);
        EXPECT_EQ(test::keptAside(file()).size(), 1);
    }
}

TEST_F(FavoritesStoreTest, MalformedElementsAreSkippedCountedAndLeaveWithTheNextSave)
{
    // A missing time and a time stored as text both disqualify the entry; the store does not fill
    // in a default. With one good entry beside them, the count goes from three to one and the log
    // reports 2.
    QJsonObject noTime = record(kOther, "B");
    noTime.remove("addedAt");
    QJsonObject textTime = record("abcdefghijk", "C");
    textTime["addedAt"] = "yesterday";
    write({record(kVideo, "A"), noTime, textTime});
    auto store = open();
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->items()[0].title, "A");
    EXPECT_EQ(logs, QStringList{"favorites favorites load skipped 2 malformed entrie(s)"});
    // Loading alone never writes.
    store->waitForWrites();
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file still holds all three records, though the list in memory holds one.
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).array().size(), 3);
}

// Seven records become five. The second Music entry goes because its title and artist match the
// first one apart from case, and the last record goes because the link at the front already names
// the same video. The survivors keep their order in the file.
TEST_F(FavoritesStoreTest, LoadingNormalisesEverySourceAndKeepsTheFirstOfEachSong)
{
    // No file is created at this path, so an entry whose cover points here has lost it.
    const QString gone = QUrl::fromLocalFile(support.filePath("gone.jpg")).toString();
    QJsonObject link = record(QStringLiteral("https://youtu.be/%1").arg(kVideo), "Linked");
    link["thumbnailURL"] = "";
    link["artworkURL"] = gone;
    // The ID music:x is replaced by the reference in the url, folded to lower case.
    QJsonObject musicUpper = record("music:x", "Tune", "Band", "music:00AABBCCDDEEFF11");
    QJsonObject musicSameSong = record("music:1122334455667788", "TUNE", "band");
    QJsonObject local = record("localfile:abc/song.flac", "Local", "", "/music/song.flac");
    local["source"] = "local_files";
    local["thumbnailURL"] = "file:///music/cover.jpg";
    local["artworkURL"] = gone;
    QJsonObject spotify = record("spotify:track:4uLU6hMCjMI75M1A2tKUQC", "Sp");
    // A blank source counts as none, and the reference then decides: spotify:track:… makes it a
    // Spotify entry.
    spotify["source"] = "   ";
    QJsonObject mislabelled = record("abc", "Odd");
    // The label says Music, but a bare ID carries no Music reference, so the entry is loaded as a
    // YouTube one.
    mislabelled["source"] = "Music";
    QJsonObject sameVideo = record(kVideo, "Dup");
    write({link, musicUpper, musicSameSong, local, spotify, mislabelled, sameVideo});

    const QList<FavoriteTrack> items = open()->items();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].id, kVideo);
    EXPECT_EQ(items[0].videoID, kVideo);
    EXPECT_EQ(items[0].url, QStringLiteral("https://www.youtube.com/watch?v=%1").arg(kVideo));
    EXPECT_EQ(items[0].thumbnailURL, QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg").arg(kVideo));
    EXPECT_EQ(items[0].artworkURL, "") << "a deleted local cover is dropped";
    EXPECT_EQ(items[0].source, "youtube");
    EXPECT_EQ(items[1].videoID, "music:00aabbccddeeff11");
    EXPECT_EQ(items[1].id, "music:00aabbccddeeff11");
    EXPECT_EQ(items[1].source, "music");
    // A local favourite keeps what it had, even a cover that is gone.
    EXPECT_EQ(items[2].source, "local_files");
    EXPECT_EQ(items[2].id, "localfile:abc/song.flac");
    EXPECT_EQ(items[2].url, "/music/song.flac");
    EXPECT_EQ(items[2].artworkURL, gone);
    EXPECT_EQ(items[3].source, "spotify");
    EXPECT_EQ(items[4].source, "youtube");
    for (const FavoriteTrack& item : items) {
        // No record here stored a key. A missing one becomes an empty string of size 0, so this
        // also fails when no key was worked out.
        EXPECT_EQ(item.imageKey.value_or(QString()).size(), 40) << item.id.toStdString();
    }
}

// A file from before image keys were stored has its keys worked out anew
// after every load until a save writes them; the next launch then reads them
// from the file and must end with the very favourites the older file gave.
TEST_F(FavoritesStoreTest, AnOlderFileWithoutImageKeysLoadsAsTheFileTheStoreWritesFromIt)
{
    QJsonObject music = record("music:x", "Tune", "Band", "music:00AABBCCDDEEFF11");
    QJsonObject local = record("localfile:abc/song.flac", "Local (Live)", "Singer", "/music/song.flac");
    local["source"] = "local_files";
    QJsonObject spotify = record("spotify:track:4uLU6hMCjMI75M1A2tKUQC", "Sp", "Duo & Co");
    // One entry for each form of reference: a short link, a Music ID found in the url, a local
    // file, a Spotify track and a bare video ID. Brackets and an ampersand in the texts would show
    // up any difference in how they are treated on the second load.
    write({record(QStringLiteral("https://youtu.be/%1").arg(kVideo), "Linked [Official Video]", "Someone"), music,
           local, spotify, record(kOther, "Plain")});

    auto store = open();
    // Copied before the save, as the yardstick for both the written keys and the list after a
    // relaunch.
    const QList<FavoriteTrack> older = store->items();
    ASSERT_EQ(older.size(), 5);
    // Makes the store write its file without changing which favourites it holds.
    addAndRemoveOne(*store);
    const QJsonArray written = stored();
    ASSERT_EQ(written.size(), older.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].toObject().value("imageKey").toString(), older[i].imageKey.value_or(QString()))
            << older[i].id.toStdString();
    }
    EXPECT_EQ(reread(store), older);
}

// An older file's missing image keys are worked out when first needed, not at
// load. The save and the artwork repair must then use the same key for each
// favourite: the one of its reference (never the other reading of it that a
// stored record without a key would get), or of its artist and title when it
// has none, and not one that follows a title the cache repaired at load.
TEST_F(FavoritesStoreTest, TheImageKeysAnOlderFileLacksAreTheSameInTheSavedFileAndTheArtworkRepair)
{
    // The cached list knows kOther under another title, so loading renames that favourite from
    // "old title" to "Real Title". Its key must stay the one made from the video ID. The cache has
    // to be filled before a store opens, because the repair happens at load.
    Track renamed;
    renamed.id = renamed.videoID = kOther;
    renamed.title = "Real Title";
    cacheYouTubeList(renamed);
    const auto hash = [](const QString& text) { return ArtworkKeyPolicy::deterministicHash(text); };
    QJsonObject local = record("localfile:abc/Song.flac", "Local", "Singer", "/music/song.flac");
    local["source"] = "local_files";
    struct Case {
        QJsonObject record;
        QString title; // after loading
        QString key;
    };
    // Each key hashes a lower-case text. The link gives youtube: and its video ID, and the Music
    // entry gives its reference from the url. The local file also gets the youtube: prefix in
    // front of its own reference, with Song.flac folded to song.flac. The last record has no ID or
    // url, so artist and title are trimmed and joined as meta:some singer|loose song| instead.
    const QList<Case> cases = {
        {record(QStringLiteral("https://youtu.be/%1").arg(kVideo), "Linked", "Someone"), "Linked",
         hash(QStringLiteral("youtube:%1").arg(kVideo).toLower())},
        {record("music:x", "Tune", "Band", "music:00AABBCCDDEEFF11"), "Tune", hash("music:00aabbccddeeff11")},
        {local, "Local", hash("youtube:localfile:abc/song.flac")},
        {record(kOther, "old title", "old artist"), "Real Title", hash(QStringLiteral("youtube:%1").arg(kOther).toLower())},
        {record("", "Loose Song", " Some Singer "), "Loose Song", hash("meta:some singer|loose song|")},
    };
    QList<QJsonObject> records;
    for (const Case& c : cases) {
        records << c.record;
    }
    write(records);

    // A change saves the list; nothing asked for the keys before.
    auto store = open();
    addAndRemoveOne(*store);
    const QJsonArray written = stored();
    const QList<FavoriteTrack> again = reread(store);
    ASSERT_EQ(written.size(), cases.size());
    ASSERT_EQ(again.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        EXPECT_EQ(written[i].toObject().value("title").toString(), cases[i].title);
        EXPECT_EQ(written[i].toObject().value("imageKey").toString(), cases[i].key);
        EXPECT_EQ(again[i].imageKey, cases[i].key);
    }

    // The artwork repair of the same older file asks with the same keys.
    records.clear();
    for (const Case& c : cases) {
        QJsonObject r = c.record;
        // A favourite that already has artwork would not be looked up, so the field is blanked to
        // make the repair ask for every case.
        r["artworkURL"] = "";
        records << r;
    }
    write(records);
    store = open(true);
    // Look-ups start 220 ms apart, so the fifth comes at 880 ms and two seconds cover them all.
    clock.advance(std::chrono::seconds(2));
    // Keyed by the title after loading, which is unique among the cases, so the order of the
    // look-ups does not matter.
    QHash<QString, QString> asked;
    for (const auto& call : artwork.resolved) {
        asked.insert(call.title, call.imageKey);
    }
    ASSERT_EQ(asked.size(), cases.size());
    for (const Case& c : cases) {
        EXPECT_EQ(asked.value(c.title), c.key) << c.title.toStdString();
    }
}

TEST_F(FavoritesStoreTest, TheCachedYouTubeListsRepairTitlesAtLaunch)
{
    Track cachedTrack;
    cachedTrack.id = cachedTrack.videoID = kVideo;
    cachedTrack.title = "Real Title";
    cachedTrack.artist = "Real Artist";
    cachedTrack.thumbnailURL = "https://i.ytimg.com/other.jpg";
    cacheYouTubeList(cachedTrack);
    QJsonObject stored = record(kVideo, "old title", "old artist");
    // The entry already has a thumbnail, which must survive although the cached track offers
    // another. Title and artist are replaced even though they were not empty.
    stored["thumbnailURL"] = "https://keep.example/t.jpg";
    write({stored});

    // If the list were empty, value(0) would give a blank entry and the checks below would fail
    // instead of reading out of range.
    const FavoriteTrack item = open()->items().value(0);
    EXPECT_EQ(item.title, "Real Title");
    EXPECT_EQ(item.artist, "Real Artist");
    EXPECT_EQ(item.thumbnailURL, "https://keep.example/t.jpg");
}

TEST_F(FavoritesStoreTest, TogglingAVideoAddsRemovesAndRemembersTheRemoval)
{
    auto store = open();
    const PlayerState state = playing("Song", "Artist", QStringLiteral("https://www.youtube.com/watch?v=%1").arg(kVideo));
    EXPECT_TRUE(store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube));
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->items()[0].id, kVideo);
    EXPECT_EQ(store->items()[0].url, state.url);
    // The manual clock's starting time in seconds, since nothing has advanced it; nowMs() counts
    // the same moment in milliseconds.
    EXPECT_EQ(store->items()[0].addedAt, 1'700'000'000.0);
    EXPECT_TRUE(store->isFavorite(kVideo, PlaybackSource::youtube));

    EXPECT_FALSE(store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube));
    EXPECT_EQ(store->count(), 0);
    // Removed IDs are remembered in lower case, while the entry itself keeps its capitals. Adding
    // the video again takes it off that list.
    EXPECT_TRUE(store->sessionRemovedIDs().contains(QString::fromLatin1(kVideo).toLower()));

    EXPECT_TRUE(store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube));
    EXPECT_TRUE(store->sessionRemovedIDs().isEmpty());
    EXPECT_EQ(reread(store).size(), 1);

    // Without any video ID nothing can be done; a fallback track names it.
    EXPECT_FALSE(store->toggleFavorite(playing("X", "", ""), std::nullopt, PlaybackSource::youtube));
    Track queued;
    queued.id = queued.videoID = kOther;
    queued.title = "Queued title";
    queued.artist = "Queued artist";
    queued.thumbnailURL = "https://thumb.example/q.jpg";
    queued.sourceURL = QStringLiteral("https://music.youtube.com/watch?v=%1").arg(kOther);
    // The player state has no address, so the queued track supplies the ID, and its title, artist,
    // thumbnail and address win over what the player shows.
    EXPECT_TRUE(store->toggleFavorite(playing("Shown", "Shown artist", ""), queued, PlaybackSource::youtube));
    // New favourites go to the front, so index 0 is the one just added.
    const FavoriteTrack added = store->items()[0];
    EXPECT_EQ(added.id, kOther);
    EXPECT_EQ(added.title, "Queued title");
    EXPECT_EQ(added.artist, "Queued artist");
    EXPECT_EQ(added.thumbnailURL, queued.thumbnailURL);
    EXPECT_EQ(added.url, queued.sourceURL);

    EXPECT_TRUE(store->toggleFavorite(playing("", "", "https://youtu.be/abcdefghijk"), std::nullopt,
                                      PlaybackSource::youtube));
    EXPECT_EQ(store->items()[0].title, "Untitled");
}

TEST_F(FavoritesStoreTest, MusicSpotifyAndLocalFavouritesAreKeptByTheirOwnReferences)
{
    auto store = open();
    EXPECT_TRUE(store->toggleFavorite(playing("Tune", "Band", "music:00AABBCCDDEEFF11"), std::nullopt,
                                      PlaybackSource::music));
    EXPECT_EQ(store->items()[0].videoID, "music:00aabbccddeeff11");
    // With no reference to go by, the ID is made from the title and artist in lower case: "Hum"
    // and "Choir" give the hash of hum|choir behind music:.
    EXPECT_TRUE(store->toggleFavorite(playing("Hum", "Choir", ""), std::nullopt, PlaybackSource::music));
    EXPECT_EQ(store->items()[0].videoID, "music:" + Normalizer::stableHash(u"hum|choir"));
    EXPECT_EQ(store->items()[0].thumbnailURL, "");
    // Already a favourite by title and artist in another case: nothing changes.
    EXPECT_TRUE(store->setMusicFavorite(playing("TUNE", "band", ""), std::nullopt, true));
    EXPECT_EQ(store->count(), 2);
    // Removal also finds the entry by title and artist whatever their case, and the answer is
    // again the state after the call.
    EXPECT_FALSE(store->setMusicFavorite(playing("TUNE", "band", ""), std::nullopt, false));
    EXPECT_EQ(store->count(), 1);

    // An album reference is refused and adds nothing. The track reference after it is accepted
    // despite its trailing space, which is trimmed before storing.
    EXPECT_FALSE(store->toggleFavorite(playing("Album", "", "spotify:album:4uLU6hMCjMI75M1A2tKUQC"), std::nullopt,
                                       PlaybackSource::spotify));
    EXPECT_TRUE(store->toggleFavorite(playing("Track", "", "spotify:track:4uLU6hMCjMI75M1A2tKUQC "), std::nullopt,
                                      PlaybackSource::spotify));
    EXPECT_TRUE(store->isFavorite("spotify:track:4uLU6hMCjMI75M1A2tKUQC", PlaybackSource::spotify));

    // A bare path is not enough for a local favourite; the player's url must be a localfile:
    // reference. The path then comes from the current track, and the cover path is stored as a
    // file address.
    EXPECT_FALSE(store->toggleFavorite(playing("Song", "", "/music/song.flac"), std::nullopt,
                                       PlaybackSource::localFiles));
    PlayerState local = playing("Song", "Me", "localfile:L1");
    local.artPath = "/music/cover.jpg";
    Track current;
    current.sourceURL = "/music/song.flac";
    EXPECT_TRUE(store->toggleFavorite(local, current, PlaybackSource::localFiles));
    EXPECT_EQ(store->items()[0].artworkURL, "file:///music/cover.jpg");
    EXPECT_EQ(store->items()[0].url, "/music/song.flac");

    store->waitForWrites();
    auto relaunched = open();
    EXPECT_TRUE(relaunched->isFavorite("localfile:L1", PlaybackSource::localFiles));
    EXPECT_TRUE(relaunched->isFavorite("spotify:track:4uLU6hMCjMI75M1A2tKUQC", PlaybackSource::spotify));
    // Found by title and artist alone, as when the player gives no reference. The hash-based ID
    // must still not count as a YouTube favourite.
    EXPECT_TRUE(relaunched->isMusicFavorite(std::nullopt, "Hum", "Choir"));
    EXPECT_FALSE(relaunched->isFavorite("music:" + Normalizer::stableHash(u"hum|choir"), PlaybackSource::youtube));
}

TEST_F(FavoritesStoreTest, AnotherUploadOfAFavouriteMatchesButNeverAnotherSourcesSong)
{
    auto store = open();
    store->toggleFavorite(playing("Heroes", "Bowie", kVideo), std::nullopt, PlaybackSource::youtube);
    store->toggleFavorite(playing("Hum", "Choir", "music:00aabbccddeeff11"), std::nullopt, PlaybackSource::music);
    store->toggleFavorite(playing("Local Song", "Me", "localfile:L1"), std::nullopt, PlaybackSource::localFiles);

    // The video ID is tried first, then the song. "Heroes (Official Video)" under kOther leads to
    // kVideo because the titles agree once the suffix is dropped and the artists match. An unknown
    // artist is accepted, a different one is not. Music and local songs give no match even when
    // title and artist are identical.
    struct Case {
        const char* name;
        std::optional<QString> videoID;
        QString title;
        QString artist;
        std::optional<QString> expected;
    } cases[] = {
        {"same video", QString(kVideo), "", "", QString(kVideo)},
        {"another upload", QString(kOther), "Heroes (Official Video)", "Bowie", QString(kVideo)},
        {"no artist on one side", std::nullopt, "Heroes", "", QString(kVideo)},
        {"another artist", std::nullopt, "Heroes", "Someone", std::nullopt},
        {"a Music favourite", std::nullopt, "Hum", "Choir", std::nullopt},
        {"a local favourite", QString(kOther), "Local Song", "Me", std::nullopt},
        {"an empty video ID", QString(""), "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->youtubeFavoriteMatchID(c.videoID, c.title, c.artist), c.expected);
    }
    EXPECT_FALSE(store->isFavorite("", PlaybackSource::youtube));
    EXPECT_FALSE(store->isFavorite("localfile:L1", PlaybackSource::youtube));

    // A remembered miss lasts only until the list changes.
    EXPECT_EQ(store->youtubeFavoriteMatchID(std::nullopt, "Changes", "Bowie"), std::nullopt);
    store->toggleFavorite(playing("Changes", "Bowie", kOther), std::nullopt, PlaybackSource::youtube);
    EXPECT_EQ(store->youtubeFavoriteMatchID(std::nullopt, "Changes", "Bowie"), QString(kOther));
}

TEST_F(FavoritesStoreTest, RemovalAndMovesWorkWithinOneSource)
{
    // The sources are interleaved on purpose: a move within YouTube has to step over Music and
    // local entries and leave their order alone.
    write({record("y1aaaaaaaaa", "Y1"), record("music:0000000000000001", "M1"), record("y2aaaaaaaaa", "Y2"),
           record("music:0000000000000002", "M2"), record("y3aaaaaaaaa", "Y3"), record("localfile:L1", "L1")});
    auto store = open();
    const auto order = [&](PlaybackSource source) {
        QStringList titles;
        for (const Track& t : store->playlist(source).items) {
            titles << t.title;
        }
        return titles.join(',');
    };
    EXPECT_EQ(order(PlaybackSource::youtube), "Y1,Y2,Y3") << "a local favourite is no YouTube favourite";
    EXPECT_EQ(order(PlaybackSource::localFiles), "L1");
    EXPECT_EQ(store->playlist(PlaybackSource::localFiles).items[0].id, "L1");

    // IDs are trimmed and compared without regard to case. The moved entry lands just before the
    // target in both directions: Y3 goes up before Y1 here, then down before Y2 in the next move.
    store->moveFavorite(" Y3AAAAAAAAA ", "y1aaaaaaaaa", PlaybackSource::youtube);
    EXPECT_EQ(order(PlaybackSource::youtube), "Y3,Y1,Y2");
    store->moveFavorite("y3aaaaaaaaa", "y2aaaaaaaaa", PlaybackSource::youtube);
    EXPECT_EQ(order(PlaybackSource::youtube), "Y1,Y3,Y2");
    EXPECT_EQ(order(PlaybackSource::music), "M1,M2");
    EXPECT_EQ(logs.last(), "favorites favorite reordered source=youtube moved=y3aaaaaaaaa before=y2aaaaaaaaa");

    // Refused: no target, the same entry, another source's target, a local favourite as a video.
    const QList<FavoriteTrack> before = store->items();
    store->moveFavorite("y1aaaaaaaaa", "", PlaybackSource::youtube);
    store->moveFavorite("y1aaaaaaaaa", " Y1AAAAAAAAA", PlaybackSource::youtube);
    store->moveFavorite("y1aaaaaaaaa", "music:0000000000000001", PlaybackSource::youtube);
    store->moveFavorite("localfile:l1", "y1aaaaaaaaa", PlaybackSource::youtube);
    EXPECT_EQ(store->items(), before);

    store->removeFavorite("  Y2AAAAAAAAA ");
    EXPECT_EQ(order(PlaybackSource::youtube), "Y1,Y3");
    EXPECT_TRUE(store->sessionRemovedIDs().contains("y2aaaaaaaaa"));
    EXPECT_EQ(logs.last(), "favorites favorite removed directly id=y2aaaaaaaaa");
    // An unknown or blank ID must leave no trace, not even a log line.
    const qsizetype lines = logs.size();
    store->removeFavorite("nothing");
    store->removeFavorite("   ");
    EXPECT_EQ(logs.size(), lines);
    EXPECT_FALSE(store->hasStoredFavorite("   "));
    EXPECT_TRUE(store->hasStoredFavorite("Y1aaaaaaaaa"));
    // Six records were written and Y2 was removed, so the relaunch finds five.
    EXPECT_EQ(reread(store).size(), 5);
}

TEST_F(FavoritesStoreTest, ArtworkBackfillIsStaggeredCooledDownAndChangesOnlyTheArtwork)
{
    QList<QJsonObject> records;
    for (int i = 0; i < 5; ++i) {
        QJsonObject r = record(QStringLiteral("music:000000000000000%1").arg(i), QStringLiteral("Song %1").arg(i),
                               "Band");
        r["artworkURL"] = "";
        records << r;
    }
    // A title of spaces gives nothing to search for, so this sixth entry is not queued: the log
    // says 5, and its artwork stays empty.
    QJsonObject untitled = record("music:00000000000000ff", "  ");
    untitled["artworkURL"] = "";
    records << untitled;
    write(records);
    // The match carries its own title and artist, so the checks below can prove that the address
    // alone is taken over.
    artwork.answer = ArtworkResult{"Other Title", "Other Artist", "https://is1-ssl.mzstatic.com/x.jpg", "",
                                   ArtworkSourceKind::appleMusic};
    const qint64 start = clock.nowMs();
    auto store = open(true);
    EXPECT_EQ(logs.value(0), "favorites favorites artwork backfill queued count=5 reason=launch");
    // Covers the whole stagger: the first look-up runs at 0 and the fifth at 4 × 220 = 880 ms.
    clock.advance(std::chrono::seconds(1));
    QList<qint64> offsets;
    for (const auto& call : artwork.resolved) {
        offsets << call.atMs - start;
    }
    EXPECT_EQ(offsets, (QList<qint64>{0, 220, 440, 660, 880}));
    for (const FavoriteTrack& item : store->items()) {
        if (item.title.trimmed().isEmpty()) {
            EXPECT_EQ(item.artworkURL, "");
            continue;
        }
        EXPECT_EQ(item.artworkURL, "https://is1-ssl.mzstatic.com/x.jpg");
        EXPECT_TRUE(item.title.startsWith("Song ")) << "a catalogue match never renames a favourite";
        EXPECT_EQ(item.artist, "Band");
    }
    // Had the matches renamed the five songs, they would all share one title and artist and be
    // folded together as duplicates.
    EXPECT_EQ(store->count(), 6) << "so the de-duplication drops none";
    EXPECT_EQ(reread(store).value(0).artworkURL, "https://is1-ssl.mzstatic.com/x.jpg");

    // Scans: 3.9 s after the last one nothing happens, at 4.0 s it runs.
    artwork.resolved.clear();
    const qint64 lines = logs.size();
    // The clock stands one second after the launch scan, so this request is dropped before it logs
    // anything.
    store->triggerArtworkBackfill("playlist-view-appear");
    EXPECT_EQ(logs.size(), lines) << "within 4 s of launch";
}

TEST_F(FavoritesStoreTest, AVideoWithoutCatalogueGetsItsThumbnailAndOneRefreshPerTwelveSeconds)
{
    catalogueAllowed = false;
    const QString stored = cache.filePath("art/key.jpg");
    ASSERT_TRUE(test::writeBytes(stored, "jpeg"));
    artwork.storedCopy = QUrl::fromLocalFile(stored).toString();
    auto store = open(true);
    PlayerState state = playing("Song", "Artist", kVideo);
    // Adding an entry without artwork starts the repair at once, with no clock step. The catalogue
    // is forbidden, so the store asks for a local copy of the video's thumbnail instead.
    EXPECT_TRUE(store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube));
    EXPECT_TRUE(artwork.resolved.isEmpty()) << "the artwork source forbids catalogue look-ups";
    ASSERT_EQ(artwork.cached.size(), 1);
    EXPECT_EQ(artwork.cached[0].first, QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg").arg(kVideo));
    EXPECT_EQ(store->items()[0].artworkURL, artwork.storedCopy);
    EXPECT_EQ(logs.last(), QStringLiteral("favorites favorites artwork refreshed id=%1 reason=toggle").arg(kVideo));

    // The cached copy disappears; the next scans within 12 s of the last try do nothing.
    artwork.storedCopy.clear();
    // Each pair of calls removes the entry and adds it back without artwork, which asks for a
    // repair again. The cool-down outlives the removal, so no second copy is requested.
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    EXPECT_EQ(artwork.cached.size(), 1);
    clock.advance(std::chrono::milliseconds(11'999));
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    EXPECT_EQ(artwork.cached.size(), 1);
    // Brings the time since the first try to exactly 12,000 ms, which is enough. The refused
    // attempt at 11,999 ms did not start the wait over.
    clock.advance(std::chrono::milliseconds(1));
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    EXPECT_EQ(artwork.cached.size(), 2);
    // No stored copy: the thumbnail itself.
    EXPECT_EQ(store->items()[0].artworkURL, QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg").arg(kVideo));

    // A catalogue result of no known kind is not taken, even when allowed.
    catalogueAllowed = true;
    artwork.answer = ArtworkResult{"", "", "https://elsewhere.example/x.jpg", "", ArtworkSourceKind::unknown};
    clock.advance(std::chrono::seconds(12));
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    store->toggleFavorite(state, std::nullopt, PlaybackSource::youtube);
    // The catalogue was asked once, its answer was turned down for its unknown kind, and the
    // thumbnail copy was then tried as before, which makes the third cached call.
    EXPECT_EQ(artwork.resolved.size(), 1);
    EXPECT_EQ(artwork.cached.size(), 3);
}

TEST_F(FavoritesStoreTest, AResetEmptiesTheListAndTheFileBehindQueuedSaves)
{
    write({record(kVideo, "A"), record(kOther, "B")});
    auto store = open();
    store->removeFavorite(kOther); // queues a save of one favourite
    QSignalSpy reset(&notifications, &AppNotifications::favoritesDidReset);
    ASSERT_TRUE(await(store->reset()));
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(reset.size(), 1);
    // Lets any queued save run out first: the one from the removal must not bring the file back
    // after the reset deleted it.
    store->waitForWrites();
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(open()->count(), 0);

    // A reset posted by someone else empties every list after the current work.
    store->toggleFavorite(playing("Song", "", kVideo), std::nullopt, PlaybackSource::youtube);
    emit notifications.favoritesDidReset();
    // The signal does not empty the list within the emit; that waits for the event loop, which
    // processEvents() runs next.
    EXPECT_EQ(store->count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->count(), 0);
    // The store stays usable after a reset, and later favourites are saved as usual.
    store->toggleFavorite(playing("Other", "", kOther), std::nullopt, PlaybackSource::youtube);
    EXPECT_EQ(reread(store).size(), 1);
}

TEST_F(FavoritesStoreTest, AResetRemovesALinkedFileAsALinkAndFailsWhenTheFileStays)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("mine.json"));
    ASSERT_TRUE(test::writeBytes(target, "[]"));
    // The file's place holds a link to a file in another folder, which the reset must leave alone
    // while it removes the link.
    ASSERT_TRUE(QFile::link(target, file()));
    auto store = open();
    ASSERT_TRUE(await(store->reset()));
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(QFile::exists(target));

    // A folder in the file's place cannot be removed as a file.
    auto later = open();
    // Made after the store has opened, because loading sets aside what it cannot read in the
    // file's place and the reset would then find nothing in its way.
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(await(later->reset()));
}

} // namespace
} // namespace larkspin
