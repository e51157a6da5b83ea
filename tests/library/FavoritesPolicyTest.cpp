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

// The lists keep the ids the library page and the panel open them by;
// Subsonic hearts are the server's stars, so its list stays empty here.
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
