/*
 * Turns parsed catalogue answers into tracks and playlists, and decides after a page whether a
 * paged walk continues. The four track converters first reject an item without a usable video ID,
 * then settle its title, artist and thumbnail and meet in videoTrack. The functions hold no state
 * of their own; the walk's memory is the token set that the caller passes to afterPage and must
 * keep for the whole walk.
 */
#include "sources/youtube/YouTubeCatalogPolicy.h"

#include "core/Text.h"

namespace larkspin::YouTubeCatalogPolicy {

namespace {

QString fallbackThumbnail(const QString& videoID, const QString& thumbnailHost)
{
    return thumbnailHost + QStringLiteral("/vi/") + videoID + QStringLiteral("/hqdefault.jpg");
}

// Track is filled by position, and the video ID goes in twice, as the first and the sixth value. A
// change to the field order in Track has to be followed here.
Track videoTrack(const QString& videoID, QString title, QString artist, QString thumbnail)
{
    return Track{videoID, std::move(title), std::move(artist), std::move(thumbnail), QString(), videoID, QString()};
}

} // namespace

QString thumbnailURL(const YouTubeResponses::Thumbnails& thumbnails)
{
    for (const std::optional<QString>* size : {&thumbnails.highURL, &thumbnails.mediumURL, &thumbnails.defaultURL}) {
        if (size->has_value()) {
            // The first star follows the loop's pointer, the second opens the optional. A size
            // that is present but empty ends the search too.
            return **size;
        }
    }
    return QString();
}

QString thumbnailURL(const YouTubeResponses::Thumbnails& thumbnails, const QString& videoID,
                     const QString& thumbnailHost)
{
    const QString url = thumbnailURL(thumbnails);
    // The test is for an empty result, so it covers both no size at all and a size whose address
    // is empty.
    return url.isEmpty() ? fallbackThumbnail(videoID, thumbnailHost) : url;
}

QString decodeEntities(QString text)
{
    // The order matters for text escaped twice: "&amp;lt;" first becomes "&lt;", which a later
    // step turns into "<". The parameter is a copy, so the caller's text stays as it was.
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"));
}

std::optional<Track> searchTrack(const YouTubeResponses::SearchItem& item, const QString& thumbnailHost)
{
    if (!item.videoId || item.videoId->isEmpty()) {
        return std::nullopt; // a channel or a playlist
    }
    // Title and channel are decoded here and not in the other converters, which take their text as
    // it comes.
    return videoTrack(*item.videoId, decodeEntities(item.title), decodeEntities(item.channelTitle.value_or(QString())),
                      thumbnailURL(item.thumbnails, *item.videoId, thumbnailHost));
}

std::optional<Track> likedTrack(const YouTubeResponses::VideoItem& item, const QString& thumbnailHost)
{
    if (item.id.isEmpty()) {
        return std::nullopt;
    }
    return videoTrack(item.id, item.title, item.channelTitle.value_or(QString()),
                      thumbnailURL(item.thumbnails, item.id, thumbnailHost));
}

std::optional<Track> chartTrack(const YouTubeResponses::ChartItem& item, const QString& thumbnailHost)
{
    if (item.videoId.isEmpty()) {
        return std::nullopt;
    }
    return videoTrack(item.videoId, item.title, item.artist,
                      item.thumbnail.isEmpty() ? fallbackThumbnail(item.videoId, thumbnailHost) : item.thumbnail);
}

std::optional<Track> playlistEntryTrack(const YouTubeResponses::PlaylistEntry& entry, const QString& thumbnailHost)
{
    if (!entry.videoId || entry.videoId->isEmpty()) {
        return std::nullopt;
    }
    // Unavailable entries are recognised by their title, in any mix of capitals and anywhere in
    // the text.
    const QString lower = entry.title.toLower();
    if (lower.contains(QLatin1String("private video")) || lower.contains(QLatin1String("deleted video"))) {
        return std::nullopt;
    }
    // The video owner's channel is preferred as artist. The playlist entry's own channel steps in
    // when the owner is absent, not when it is an empty string.
    return videoTrack(*entry.videoId, entry.title,
                      entry.videoOwnerChannelTitle.value_or(entry.channelTitle.value_or(QString())),
                      thumbnailURL(entry.thumbnails, *entry.videoId, thumbnailHost));
}

Playlist playlist(const YouTubeResponses::PlaylistItem& item, double fetchedAt)
{
    // There is no video ID to build a standard thumbnail from, so a playlist without one keeps an
    // empty address. Its last member, in braces, starts empty.
    return Playlist{item.id, item.title, thumbnailURL(item.thumbnails), fetchedAt, {}};
}

std::optional<QString> chartRegion(const QString& region)
{
    // Trimmed before counting, so " us " gives "US" while "usa" gives none.
    const QString code = region.trimmed().toUpper();
    if (Text::graphemeCount(code) != 2) {
        return std::nullopt;
    }
    return code;
}

// The order of the checks picks the name of the stop. A walk that ends exactly at the limit
// reports lastPage, because the missing token is seen first. With a limit of 4, a new token after
// page 3 gives next, and after page 4 gives pageLimit.
PageStep afterPage(const std::optional<QString>& nextPageToken, QSet<QString>& seen, int pagesRead, int pageLimit)
{
    if (!nextPageToken) {
        return PageStep::lastPage;
    }
    if (nextPageToken->isEmpty()) {
        return PageStep::emptyToken;
    }
    if (seen.contains(*nextPageToken)) {
        return PageStep::repeatedToken;
    }
    if (pagesRead >= pageLimit) {
        return PageStep::pageLimit;
    }
    // Recorded just before it is followed, so a server that hands out the same token again is
    // caught by the check above.
    seen.insert(*nextPageToken);
    return PageStep::next;
}

QString pageStepName(PageStep step)
{
    switch (step) {
    case PageStep::next: return QStringLiteral("next");
    case PageStep::lastPage: return QStringLiteral("last_page");
    case PageStep::emptyToken: return QStringLiteral("empty_token");
    case PageStep::repeatedToken: return QStringLiteral("repeated_token");
    // Leaves the switch for the return below, which also gives the function a value on every path.
    case PageStep::pageLimit: break;
    }
    return QStringLiteral("page_limit");
}

} // namespace larkspin::YouTubeCatalogPolicy
