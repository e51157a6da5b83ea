#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The answers of the YouTube Data API (and of the token backend's YouTube
// routes, which answer in the same shapes), read strictly: a required key
// that is missing, null or of another kind fails the whole answer; an
// optional one that is null counts as absent, but another kind still fails.
// Texts stay exactly as received.
namespace larkspin::YouTubeResponses {

struct Thumbnails {
    // Each present size has a "url" (which may be empty).
    std::optional<QString> defaultURL;
    std::optional<QString> mediumURL;
    std::optional<QString> highURL;

    bool operator==(const Thumbnails&) const = default;
};

struct SearchItem {
    std::optional<QString> videoId; // absent for channel and playlist results
    QString title;
    std::optional<QString> channelTitle;
    Thumbnails thumbnails;
};
struct SearchList {
    QList<SearchItem> items;
};

struct VideoItem {
    QString id;
    QString title;
    std::optional<QString> channelTitle;
    Thumbnails thumbnails;
};
struct VideosList {
    QList<VideoItem> items;
    std::optional<QString> nextPageToken;
};

struct PlaylistItem {
    QString id;
    QString title;
    Thumbnails thumbnails;
};
struct PlaylistList {
    QList<PlaylistItem> items;
    std::optional<QString> nextPageToken;
};

struct PlaylistEntry {
    QString title;
    std::optional<QString> channelTitle;
    std::optional<QString> videoOwnerChannelTitle;
    Thumbnails thumbnails;
    std::optional<QString> videoId; // "resourceId"."videoId"; absent with either
};
struct PlaylistItems {
    QList<PlaylistEntry> items;
    std::optional<QString> nextPageToken;
};

struct ChartItem {
    QString videoId;
    QString title;
    QString artist;
    QString thumbnail;
};
struct Chart {
    QString region;
    QString title;
    QList<ChartItem> items;
};

// The Data API's error body: only "error"."message" is read.
struct GoogleErrorBody {
    std::optional<QString> message;
};

// The token backend's error body.
struct BackendErrorBody {
    std::optional<QString> error;
    std::optional<QString> errorDescription;
    std::optional<QString> message;
    std::optional<QString> scope;
};

// Each fails with JsonRead's "decoding_error" naming the first fault.
Result<SearchList> decodeSearchList(const QByteArray& body);
Result<VideosList> decodeVideosList(const QByteArray& body);
Result<PlaylistList> decodePlaylistList(const QByteArray& body);
Result<PlaylistItems> decodePlaylistItems(const QByteArray& body);
Result<Chart> decodeChart(const QByteArray& body);
Result<GoogleErrorBody> decodeGoogleError(const QByteArray& body);
Result<BackendErrorBody> decodeBackendError(const QByteArray& body);

} // namespace larkspin::YouTubeResponses
