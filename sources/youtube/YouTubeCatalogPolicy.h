#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/youtube/YouTubeResponses.h"

#include <QSet>
#include <QString>

#include <optional>

// How catalogue answers become the application's tracks and playlists, and
// when a paged walk goes on. Pure.
namespace larkspin::YouTubeCatalogPolicy {

inline constexpr int searchResults = 10;
inline constexpr int pageSize = 50;
inline constexpr int likedPages = 4;
// A list this long is not a real one: a server that keeps answering with
// new page tokens is stopped here.
inline constexpr int maxPages = 200;

// The first size present among high, medium and default, its "url" even when
// empty; with a fallback, an empty result becomes the video's standard
// thumbnail on `thumbnailHost`.
QString thumbnailURL(const YouTubeResponses::Thumbnails& thumbnails);
QString thumbnailURL(const YouTubeResponses::Thumbnails& thumbnails, const QString& videoID,
                     const QString& thumbnailHost);

// The five HTML references search answers carry, the ampersand first.
QString decodeEntities(QString text);

std::optional<Track> searchTrack(const YouTubeResponses::SearchItem& item, const QString& thumbnailHost);
std::optional<Track> likedTrack(const YouTubeResponses::VideoItem& item, const QString& thumbnailHost);
std::optional<Track> chartTrack(const YouTubeResponses::ChartItem& item, const QString& thumbnailHost);
// None for an entry without a video, or a private or deleted one.
std::optional<Track> playlistEntryTrack(const YouTubeResponses::PlaylistEntry& entry, const QString& thumbnailHost);
Playlist playlist(const YouTubeResponses::PlaylistItem& item, double fetchedAt);

// The chart's "region" item: the trimmed code in capitals when it is two
// characters, else none.
std::optional<QString> chartRegion(const QString& region);

// After a page: go on with its token, or stop.
enum class PageStep { next, lastPage, emptyToken, repeatedToken, pageLimit };
// `seen` holds the tokens followed so far and gains this one when the walk
// goes on; `pagesRead` counts this page.
PageStep afterPage(const std::optional<QString>& nextPageToken, QSet<QString>& seen, int pagesRead, int pageLimit);
QString pageStepName(PageStep step);

} // namespace larkspin::YouTubeCatalogPolicy
