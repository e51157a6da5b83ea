/*
 * Tests the recently played list from player state to file and back. A state that counts as a play
 * becomes an entry at the front, merged with an earlier entry for the same song, and the list is
 * cut at twenty. New songs and changed details are written at once, while a mere change of play
 * time is held back for up to ten seconds on the manual clock. Loading drops malformed elements
 * and repairs others. The fixture keeps directory, clock and settings outside the store, so
 * opening a second store stands for a restart.
 */
#include "library/RecentHistoryStore.h"
#include "library/RecentHistoryPolicy.h"

#include "artwork/ArtworkKeyPolicy.h"
#include "core/Normalizer.h"
#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Describes a state that counts as a play; tests then alter single fields to see what stops it
// from counting.
PlayerState heard(const QString& title, const QString& artist, const QString& url, const QString& art = {})
{
    PlayerState s;
    s.track = title;
    s.artist = artist;
    s.url = url;
    s.artURL = art;
    s.state = QStringLiteral("playing");
    return s;
}

QString watch(const char* id)
{
    return QStringLiteral("https://www.youtube.com/watch?v=%1").arg(QLatin1String(id));
}

class RecentHistoryStoreTest : public ::testing::Test {
protected:
    QString file() const { return support.filePath(QString::fromLatin1(RecentHistoryStore::fileName)); }
    // Each call makes a new store over the same directory, clock and settings, so it sees what an
    // earlier store left behind.
    std::unique_ptr<RecentHistoryStore> open()
    {
        RecentHistoryStore::Dependencies deps;
        deps.supportDir = support.path();
        deps.defaults = &defaults;
        deps.log = [this](const QString& message, const QString& category) { logs << category + ": " + message; };
        return std::make_unique<RecentHistoryStore>(clock, std::move(deps));
    }
    QByteArray onDisk(RecentHistoryStore& store)
    {
        // Waits for pending writes first, since reading straight after a state came in could
        // return the previous content. A file that cannot be opened reads as empty.
        store.waitForWrites();
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint64 modified() const { return QFileInfo(file()).lastModified().toMSecsSinceEpoch(); }

    QTemporaryDir support;
    ManualClock clock;
    // Kept in the temporary directory, which must therefore be declared before it; the enabled
    // switch survives from one store to the next through this object.
    UserDefaults defaults{support.filePath("defaults.ini")};
    QStringList logs;
};

TEST_F(RecentHistoryStoreTest, OnlyRealPlaysAreRecorded)
{
    auto store = open();
    // Each change spoils one field of a valid state, so a refusal can be traced to that field. The
    // capital P shows that state names are matched exactly, and the padded title that spaces
    // around the loading text are ignored.
    struct Case {
        const char* name;
        std::function<void(PlayerState&)> change;
    } refused[] = {
        {"stopped", [](PlayerState& s) { s.state = "stopped"; }},
        {"idle", [](PlayerState& s) { s.state = "idle"; }},
        {"Playing", [](PlayerState& s) { s.state = "Playing"; }},
        {"no title", [](PlayerState& s) { s.track = ""; }},
        {"loading", [](PlayerState& s) { s.track = " Loading... "; }},
        {"pending", [](PlayerState& s) { s.pending = true; }},
        {"metadata loading", [](PlayerState& s) { s.metaLoading = true; }},
    };
    for (const Case& c : refused) {
        PlayerState state = heard("Song", "Artist", watch("dQw4w9WgXcQ"));
        c.change(state);
        store->ingest(state);
        EXPECT_EQ(store->count(), 0) << c.name;
    }
    // Pausing still counts: the song was heard, even if it is not sounding right now.
    PlayerState paused = heard("Song", "Artist", watch("dQw4w9WgXcQ"));
    paused.state = "paused";
    store->ingest(paused);
    EXPECT_EQ(store->count(), 1);
}

TEST(RecentHistoryPolicyTest, OnlyTheActiveSourcesOwnPlaysOutsideAYouTubeAdCount)
{
    struct Case {
        const char* name;
        PlaybackSource source;
        const char* url;
        bool adPlaying;
        bool counts;
    };
    // The address has to belong to the active source: a web address while Spotify is the source
    // comes from some other player and is not counted.
    const Case cases[] = {
        {"a YouTube video", PlaybackSource::youtube, "https://www.youtube.com/watch?v=abcdefghijk", false, true},
        {"a YouTube ad", PlaybackSource::youtube, "https://www.youtube.com/watch?v=abcdefghijk", true, false},
        {"a local song while an ad is still marked", PlaybackSource::localFiles, "localfile:/m/a.flac", true, false},
        {"a Spotify track", PlaybackSource::spotify, "spotify:track:1", false, true},
        {"another player's song while Spotify is the source", PlaybackSource::spotify, "https://x.example/a", false,
         false},
        {"a server song", PlaybackSource::subsonic, "subsonic:1", false, true},
    };
    for (const Case& c : cases) {
        PlayerState s = heard(QStringLiteral("Song"), QStringLiteral("Artist"), QString::fromLatin1(c.url));
        EXPECT_EQ(RecentHistoryPolicy::isSourcePlay(s, c.source, c.adPlaying), c.counts) << c.name;
    }
}

TEST_F(RecentHistoryStoreTest, EachSourceGetsItsReferenceIdentityAndArtworkKey)
{
    auto store = open();
    store->ingest(heard("A", "B", ""));
    store->ingest(heard("Tune", "Band", "music:00AABBCCDDEEFF11"));
    store->ingest(heard("Track", "Someone", "spotify:track:4uLU6hMCjMI75M1A2tKUQC"));
    store->ingest(heard("Local", "Me", "localfile:L1", "https://img.example/c.jpg"));
    store->ingest(heard("Clip", "Channel - Topic", watch("dQw4w9WgXcQ")));
    // Newest first, so the song ingested first is at index 4 and the last one at index 0.
    const QList<RecentTrack>& items = store->items();
    ASSERT_EQ(items.size(), 5);

    EXPECT_EQ(items[4].videoID, "");
    // Without an address the id is a hash of lower-case title and artist plus an empty video ID,
    // and the source falls back to youtube.
    EXPECT_EQ(items[4].id, Normalizer::stableHash(u"a|b|"));
    EXPECT_EQ(items[4].source, "youtube");
    EXPECT_EQ(items[4].artworkKey,
              ArtworkKeyPolicy::deterministicImageKey(std::nullopt, std::nullopt, "A", "B", std::nullopt));

    // The hexadecimal id is lower-cased, so differently written forms of it meet in one entry; the
    // artwork key below uses it without the prefix. The Spotify id further down keeps its case.
    EXPECT_EQ(items[3].videoID, "music:00aabbccddeeff11");
    EXPECT_EQ(items[3].id, "music:00aabbccddeeff11");
    EXPECT_EQ(items[3].source, "music");
    EXPECT_EQ(items[3].artworkKey, ArtworkKeyPolicy::deterministicImageKey(QString("00aabbccddeeff11"), std::nullopt,
                                                                           "Tune", "Band", std::nullopt));

    EXPECT_EQ(items[2].id, "spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    EXPECT_EQ(items[2].source, "spotify");
    EXPECT_EQ(items[1].source, "local_files");
    // When the state brings an artwork address, the key is the hash of that address and not one
    // derived from title and artist.
    EXPECT_EQ(items[1].artworkKey, Normalizer::stableHash(u"https://img.example/c.jpg"));
    EXPECT_EQ(items[1].thumbnailURL, items[1].artworkURL);
    EXPECT_EQ(items[0].videoID, "dQw4w9WgXcQ");
    // The channel suffix is removed, so only the artist's name is stored.
    EXPECT_EQ(items[0].artist, "Channel");
}

TEST_F(RecentHistoryStoreTest, TheSameSongMergesToTheFrontAndTheListKeepsTwenty)
{
    auto store = open();
    store->ingest(heard("Song", "Artist", watch("dQw4w9WgXcQ"), "https://img.example/a.jpg"));
    clock.advance(std::chrono::seconds(30));
    store->ingest(heard("Other", "", watch("9bZkp7q19f0")));
    // Comes without artist and artwork; the merge must keep the values already known instead of
    // blanking them.
    store->ingest(heard("Song", "", watch("dQw4w9WgXcQ")));
    ASSERT_EQ(store->count(), 2);
    const RecentTrack& front = store->items()[0];
    EXPECT_EQ(front.title, "Song");
    EXPECT_EQ(front.artist, "Artist");
    EXPECT_EQ(front.artworkURL, "https://img.example/a.jpg");
    EXPECT_EQ(front.artworkKey, Normalizer::stableHash(u"https://img.example/a.jpg"));
    // The clock starts at 1,700,000,000 seconds and has moved on by 30, so the merged entry takes
    // the time of the later play.
    EXPECT_EQ(front.playedAt, 1'700'000'030.0);

    for (int i = 0; i < 25; ++i) {
        // No address is given, so the differing titles alone keep these entries apart.
        store->ingest(heard(QStringLiteral("Song number %1").arg(i), "Band", ""));
    }
    EXPECT_EQ(store->count(), 20);
    EXPECT_EQ(store->items().front().title, "Song number 24");
    // Two older entries and 25 new ones make 27; the seven oldest go, namely those two and numbers
    // 0 to 4.
    EXPECT_EQ(store->items().back().title, "Song number 5");
}

TEST_F(RecentHistoryStoreTest, APlayingSongIsRewrittenAtMostEveryTenSeconds)
{
    auto store = open();
    const PlayerState song = heard("Song", "Artist", watch("dQw4w9WgXcQ"));
    store->ingest(song);
    const QByteArray first = onDisk(*store);
    ASSERT_FALSE(first.isEmpty());

    // Four states a second for 9.75 s: the file keeps the first time.
    for (int i = 0; i < 39; ++i) {
        clock.advance(std::chrono::milliseconds(250));
        store->ingest(song);
    }
    // 39 steps of 250 ms make 9.75 s, just short of the limit, so the file must still match byte
    // for byte.
    EXPECT_EQ(onDisk(*store), first);
    // The held-back time is written when the 10 s are up, without another state.
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_NE(onDisk(*store), first);
    // The time written is that of the last state, 9.75 s, and not the moment of the write at 10 s.
    EXPECT_EQ(QJsonDocument::fromJson(onDisk(*store)).array()[0].toObject()["playedAt"].toDouble(), 1700000009.75);

    // A new song is written at once.
    clock.advance(std::chrono::milliseconds(250));
    store->ingest(heard("Next", "Artist", watch("9bZkp7q19f0")));
    EXPECT_EQ(QJsonDocument::fromJson(onDisk(*store)).array().size(), 2);

    // A time held back at quit is not lost.
    clock.advance(std::chrono::milliseconds(250));
    store->ingest(heard("Next", "Artist", watch("9bZkp7q19f0")));
    // Destroys the store before another is opened, so the time at 10.5 s can only be found if the
    // destructor wrote it out.
    store.reset();
    EXPECT_EQ(open()->items()[0].playedAt, 1'700'000'010.5);
}

// The same song's states are turned into its entry once; whatever else of
// the state changes while it plays still reaches the entry and the file.
TEST_F(RecentHistoryStoreTest, WhatChangesWhileASongPlaysReachesItsEntryAtOnce)
{
    auto store = open();
    PlayerState song = heard("Song", "Artist - Topic", watch("dQw4w9WgXcQ"));
    store->ingest(song);
    clock.advance(std::chrono::milliseconds(250));
    // An identical state must lead to the same entry, with the artist still cleaned, whether or
    // not it is worked out anew.
    store->ingest(song);
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->items()[0].artist, "Artist");

    // The artwork arrives a moment later: written without waiting 10 s.
    clock.advance(std::chrono::milliseconds(250));
    song.artURL = QStringLiteral("https://img.example/cover.jpg");
    store->ingest(song);
    EXPECT_EQ(store->items()[0].artworkURL, song.artURL);
    // Only half a second has passed since the first write, so this would fail if artwork waited
    // like a play time does.
    EXPECT_EQ(QJsonDocument::fromJson(onDisk(*store)).array()[0].toObject()["artworkURL"].toString(), song.artURL);

    // A state that is no play any more records nothing, though its texts are the song's.
    clock.advance(std::chrono::milliseconds(250));
    song.state = QStringLiteral("idle");
    store->ingest(song);
    // The idle state arrives at 0.75 s, but the entry keeps 0.5 s, the time of the last state that
    // counted.
    EXPECT_EQ(store->items()[0].playedAt, 1'700'000'000.5);
    // Playing again moves the time on.
    clock.advance(std::chrono::milliseconds(250));
    song.state = QStringLiteral("playing");
    store->ingest(song);
    EXPECT_EQ(store->items()[0].playedAt, 1'700'000'001.0);
    EXPECT_EQ(store->count(), 1);
}

TEST_F(RecentHistoryStoreTest, LoadingSkipsBadElementsAndRewritesOnlyWhatItRepaired)
{
    // Points into the temporary directory at a file that is never created, which makes it dead
    // artwork.
    const QString gone = QUrl::fromLocalFile(support.filePath("gone.jpg")).toString();
    // Leaves out the source field on purpose: its absence alone must not count as a repair that
    // causes a rewrite.
    auto element = [](const QString& title, const QString& videoID, double at) {
        return QJsonObject{{"id", videoID}, {"title", title}, {"artist", "A"}, {"artworkURL", ""},
                           {"thumbnailURL", ""}, {"videoID", videoID}, {"url", ""}, {"playedAt", at}};
    };
    QJsonObject badTime = element("Bad", "x", 1);
    // Text where a number belongs makes the element malformed; it is skipped and logged while its
    // neighbours still load.
    badTime["playedAt"] = "now";
    const QByteArray clean = QJsonDocument(QJsonArray{element("One", "v1aaaaaaaaa", 3), badTime,
                                                      element("Two", "v2aaaaaaaaa", 2)})
                                 .toJson();
    ASSERT_TRUE(test::writeBytes(file(), clean));
    auto store = open();
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(logs, QStringList{"recent: recents load skipped 1 malformed entrie(s)"});
    EXPECT_EQ(onDisk(*store), clean) << "nothing else changed, so nothing is written";

    QJsonObject deadArt = element("Three", "dQw4w9WgXcQ", 3);
    deadArt["artworkURL"] = gone;
    deadArt["thumbnailURL"] = "https://i.ytimg.com/live.jpg";
    deadArt["source"] = "youtube";
    // The last two elements differ in letter case and play time only, so they count as one song
    // and three elements load as two.
    ASSERT_TRUE(test::writeBytes(file(), QJsonDocument(QJsonArray{deadArt, element("One", "v1aaaaaaaaa", 2),
                                                                  element("one", "V1AAAAAAAAA", 1)})
                                             .toJson()));
    store = open();
    ASSERT_EQ(store->count(), 2);
    // The missing local picture is replaced by the thumbnail address, and because this is a
    // repair, the file is rewritten with it.
    EXPECT_EQ(store->items()[0].artworkURL, "https://i.ytimg.com/live.jpg");
    const QJsonArray rewritten = QJsonDocument::fromJson(onDisk(*store)).array();
    EXPECT_EQ(rewritten.size(), 2);
    EXPECT_EQ(rewritten[0].toObject()["artworkURL"].toString(), "https://i.ytimg.com/live.jpg");
}

TEST_F(RecentHistoryStoreTest, AnUnreadableFileIsKeptAsideAndTheSwitchOnlyPausesRecording)
{
    // Valid JSON, but an object instead of a list: the store starts empty and the old file is kept
    // under another name, so the next write does not destroy it.
    ASSERT_TRUE(test::writeBytes(file(), "{\"not\":\"an array\"}"));
    auto store = open();
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(test::keptAside(file()).size(), 1);

    store->ingest(heard("Song", "Artist", watch("dQw4w9WgXcQ")));
    store->setEnabled(false);
    EXPECT_FALSE(defaults.boolValue(RecentHistoryStore::enabledKey, true));
    store->ingest(heard("Other", "Artist", watch("9bZkp7q19f0")));
    // Switching off keeps what is already listed and ignores the new song; switching on again does
    // not bring that song back.
    EXPECT_EQ(store->count(), 1);
    store->setEnabled(true);
    EXPECT_EQ(store->count(), 1);
    store->setEnabled(false);
    // Clearing works while recording is off, and the empty list reaches the file as well.
    store->clear();
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(onDisk(*store)).array().size(), 0);
    store.reset();
    // The new store reads the switch from the shared settings, so recording stays off after a
    // restart.
    EXPECT_FALSE(open()->isEnabled());
}

} // namespace
} // namespace larkspin
