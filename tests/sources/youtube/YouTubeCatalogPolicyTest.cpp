/*
 * Checks the rules that turn catalog data into addresses, tracks and paging decisions, by feeding
 * literal values to free functions and comparing the answers. The paging test carries one set from
 * call to call and the entry checks reuse one entry, so the order of those lines matters.
 */
#include "sources/youtube/YouTubeCatalogPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace YouTubeCatalogPolicy;
using YouTubeResponses::Thumbnails;

// Presence decides, not content: a high that is present but empty still wins over medium. The bare
// call then answers an empty address, while the call with an id and a host builds one ending in
// /vi/v9/hqdefault.jpg.
TEST(YouTubeCatalogPolicy, ThumbnailsGoByPresenceThenFallBack)
{
    const QString host = QStringLiteral("https://thumbs");
    const struct {
        const char* name;
        Thumbnails thumbnails;
        QString withoutFallback;
        QString withFallback;
    } cases[] = {
        {"high wins", {QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("h")}, QStringLiteral("h"), QStringLiteral("h")},
        {"medium before default", {QStringLiteral("d"), QStringLiteral("m"), std::nullopt}, QStringLiteral("m"), QStringLiteral("m")},
        {"an empty high is not passed over", {QStringLiteral("d"), QStringLiteral("m"), QString()}, QString(),
         QStringLiteral("https://thumbs/vi/v9/hqdefault.jpg")},
        {"no size", {}, QString(), QStringLiteral("https://thumbs/vi/v9/hqdefault.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbnailURL(c.thumbnails), c.withoutFallback);
        EXPECT_EQ(thumbnailURL(c.thumbnails, QStringLiteral("v9"), host), c.withFallback);
    }
}

TEST(YouTubeCatalogPolicy, EntitiesRegionsAndEntries)
{
    // Pins the order of replacement: &amp;quot; first becomes &quot; and then a quote mark, yet
    // &amp;amp; stops at &amp; because the ampersand step does not rescan its own result.
    EXPECT_EQ(decodeEntities(QStringLiteral("&amp;quot;A&amp;B&#39;&lt;&gt;&amp;amp;")), QStringLiteral("\"A&B'<>&amp;"));

    EXPECT_EQ(chartRegion(QStringLiteral(" de ")), QStringLiteral("DE"));
    EXPECT_EQ(chartRegion(QString()), std::nullopt);
    EXPECT_EQ(chartRegion(QStringLiteral("deu")), std::nullopt);

    YouTubeResponses::PlaylistEntry entry{QStringLiteral("Song"), QStringLiteral("Uploader"), std::nullopt, {}, QStringLiteral("v")};
    EXPECT_EQ(playlistEntryTrack(entry, {})->artist, QStringLiteral("Uploader"));
    // The match ignores case and finds the phrase anywhere, so a longer title that merely contains
    // it is dropped too.
    for (const char* hidden : {"Private video", "[DELETED VIDEO]", "a private videos list"}) {
        entry.title = QLatin1String(hidden);
        EXPECT_FALSE(playlistEntryTrack(entry, {})) << hidden;
    }
    // The title is made acceptable again, so the empty id alone must cause the refusal.
    entry.title = QStringLiteral("Song");
    entry.videoId = QString();
    EXPECT_FALSE(playlistEntryTrack(entry, {}));
}

TEST(YouTubeCatalogPolicy, PagingStopsOnBrokenTokensAndAtTheLimit)
{
    // Shared by all the calls below. A token is recorded when the answer is next: "c" meets the
    // limit and stays out. The repeated "a" on page 3 of 3 shows that repetition is tested before
    // the limit.
    QSet<QString> seen;
    EXPECT_EQ(afterPage(QStringLiteral("a"), seen, 1, 3), PageStep::next);
    EXPECT_EQ(afterPage(QStringLiteral("b"), seen, 2, 3), PageStep::next);
    EXPECT_EQ(afterPage(QStringLiteral("a"), seen, 3, 3), PageStep::repeatedToken);
    EXPECT_EQ(afterPage(QStringLiteral("c"), seen, 3, 3), PageStep::pageLimit);
    EXPECT_EQ(afterPage(QString(), seen, 1, 3), PageStep::emptyToken);
    EXPECT_EQ(afterPage(std::nullopt, seen, 1, 3), PageStep::lastPage);
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
} // namespace larkspin
