#include "library/FavoritesPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Which source's favourites list a stored entry is listed in, from its stored
// name and its reference, old forms included. A video belongs to YouTube
// unless another source claims it; a local or Subsonic song never does.
TEST(FavoritesPolicyTest, AnEntryIsListedByTheSourcesThatClaimIt)
{
    struct Case {
        const char* source;
        const char* reference;
        QList<PlaybackSource> listedBy;
    } cases[] = {
        {"youtube", "dQw4w9WgXcQ", {PlaybackSource::youtube}},
        {"", "dQw4w9WgXcQ", {PlaybackSource::youtube}},
        {"", "music:ABCDEF0123456789", {PlaybackSource::music}},
        {"music", "plain", {PlaybackSource::youtube, PlaybackSource::music}},
        {"youtube", "music:ABCDEF0123456789", {PlaybackSource::youtube, PlaybackSource::music}},
        {"navidrome", "s1", {PlaybackSource::subsonic}},
        {"", "navidrome:s1", {PlaybackSource::subsonic}},
        {"subsonic", "subsonic:s1", {PlaybackSource::subsonic}},
        {"local_files", "L1", {PlaybackSource::localFiles}},
        {"youtube", "localfile:L1", {PlaybackSource::localFiles}},
        {"", "spotify:track:4uLU6hMCjMI75M1A2tKUQC", {PlaybackSource::spotify}},
        {"spotify", "plain", {PlaybackSource::youtube, PlaybackSource::spotify}},
    };
    for (const Case& c : cases) {
        FavoriteTrack entry;
        entry.source = QString::fromLatin1(c.source);
        entry.id = entry.videoID = QString::fromLatin1(c.reference);
        for (PlaybackSource source : allPlaybackSources()) {
            EXPECT_EQ(FavoritesPolicy::belongsTo(entry, source), c.listedBy.contains(source))
                << c.source << " " << c.reference << " in " << toString(source).toStdString();
        }
    }
}

// The video a favourite names: its address's before its stored ID, whether
// the address is the watch page it was saved with or any other form.
TEST(FavoritesPolicyTest, TheAddressNamesTheVideoBeforeTheStoredID)
{
    const QString watch = QStringLiteral("https://www.youtube.com/watch?v=");
    struct Case {
        QString videoID;
        QString url;
        QString key;
    } cases[] = {
        {"dQw4w9WgXcQ", watch + "dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"dQw4w9WgXcQ", watch + "9bZkp7q19f0", "9bZkp7q19f0"},
        {"dQw4w9WgXcQ", "https://youtu.be/9bZkp7q19f0", "9bZkp7q19f0"},
        {"dQw4w9WgXcQ", watch + "9bZkp7q19f0&v=dQw4w9WgXcQ", "9bZkp7q19f0"},
        {"dQw4w9WgXcQ", "", "dQw4w9WgXcQ"},
        {"x&v=y", watch + "x&v=y", "x"},
        {"not a video", "", "not a video"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FavoritesPolicy::normalizedYouTubeID(c.videoID, c.url), c.key)
            << c.videoID.toStdString() << " " << c.url.toStdString();
    }
}

// The lists keep the ids the library page and the panel open them by;
// Subsonic hearts are the server's stars, so its list stays empty here.
// The match looks favourites up by key and by core title instead of walking
// the list, and still answers what a walk in list order would: the first
// favourite with the video's key, else the first of the same song whose
// artist agrees, never another source's song.
TEST(FavoritesPolicyTest, TheMatchAnswersTheFirstFavouriteInListOrder)
{
    const auto entry = [](const char* id, const char* title, const char* artist, const char* source = "youtube") {
        FavoriteTrack e;
        e.id = e.videoID = QString::fromLatin1(id);
        e.title = QString::fromLatin1(title);
        e.artist = QString::fromLatin1(artist);
        e.source = QString::fromLatin1(source);
        return e;
    };
    const QList<FavoriteTrack> items = {
        entry("localfile:L1", "Heroes", "Bowie", "local_files"),
        entry("aaaaaaaaaaa", "Heroes (Live)", "Someone Else"),
        entry("bbbbbbbbbbb", "Heroes", "Bowie"),
        entry("ccccccccccc", "Heroes (Official Video)", "Bowie"),
        entry("ddddddddddd", "Heroes", ""),
        entry("https://www.youtube.com/watch?v=bbbbbbbbbbb", "Other", "Other"),
    };
    struct Case {
        const char* name;
        std::optional<QString> videoID;
        QString title;
        QString artist;
        std::optional<QString> expected;
    } cases[] = {
        {"the first with the key", QString("bbbbbbbbbbb"), "", "", QString("bbbbbbbbbbb")},
        {"the key before the title", QString("ccccccccccc"), "Heroes", "Someone Else", QString("ccccccccccc")},
        {"the first whose artist agrees", QString("zzzzzzzzzzz"), "Heroes", "Bowie", QString("bbbbbbbbbbb")},
        {"the first of the song when the artist is unknown", std::nullopt, "Heroes", "", QString("aaaaaaaaaaa")},
        {"a favourite without an artist", std::nullopt, "Heroes", "Nobody", QString("ddddddddddd")},
        {"another song", std::nullopt, "Changes", "Bowie", std::nullopt},
    };
    const FavoritesPolicy::MatchIndex index = FavoritesPolicy::matchIndex(items);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FavoritesPolicy::youtubeMatchID(items, index, c.videoID, c.title, c.artist), c.expected);
    }
}

TEST(FavoritesPolicyTest, EachSourcesListHasItsOwnIdAndSubsonicKeepsNone)
{
    FavoriteTrack starred;
    starred.source = QStringLiteral("subsonic");
    starred.id = starred.videoID = QStringLiteral("subsonic:s1");
    starred.title = QStringLiteral("Starred");
    const auto none = [](const QString&) { return false; };
    const std::pair<PlaybackSource, const char*> cases[] = {
        {PlaybackSource::youtube, "favorites-local"},       {PlaybackSource::music, "favorites-music"},
        {PlaybackSource::spotify, "favorites-spotify"},     {PlaybackSource::localFiles, "localfiles-favorites"},
        {PlaybackSource::subsonic, ""},
    };
    for (const auto& [source, id] : cases) {
        const Playlist list = FavoritesPolicy::playlist({starred}, source, 0, none);
        EXPECT_EQ(list.id, QString::fromLatin1(id)) << toString(source).toStdString();
        EXPECT_TRUE(list.items.isEmpty()) << toString(source).toStdString();
    }
}

} // namespace
} // namespace larkspin
