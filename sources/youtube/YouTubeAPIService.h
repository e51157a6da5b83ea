#pragma once

#include "signin/OAuthConfig.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "sources/youtube/YouTubeError.h"
#include "sources/youtube/YouTubeRequestPolicy.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

class GoogleOAuthService;
class YouTubeSearchAllowance;

// The signed-in user's YouTube catalogue: search within the day's allowance,
// liked videos, own playlists with their items, and the backend's regional
// charts. Requests go through the token backend's YouTube routes when one is
// configured (failing over across its addresses), else straight to the Data
// API, with the access token the sign-in service hands out. Keeps no results:
// every call asks afresh.
//
// A main-thread object; operations may run side by side, and inside one the
// requests follow one another, holding one page of an answer at a time.
class YouTubeAPIService : public QObject {
    Q_OBJECT
public:
    struct Chart {
        QString region;
        QString title;
        QList<Track> items;
    };

    struct Endpoints {
        QUrl dataApiBase = QUrl(QStringLiteral("https://www.googleapis.com/youtube/v3/"));
        QString thumbnailHost = QStringLiteral("https://i.ytimg.com");
    };

    struct Services {
        GoogleOAuthService& oauth;
        YouTubeSearchAllowance& allowance;
        QNetworkAccessManager& network;
        Clock& clock;
        OAuthConfig config;
        Endpoints endpoints = {};
    };

    static constexpr Clock::Duration requestTimeout = std::chrono::seconds(60);
    static constexpr Clock::Duration searchTimeout = std::chrono::seconds(10);
    static constexpr qint64 maxPageBytes = 4 * 1024 * 1024;

    explicit YouTubeAPIService(Services services, QObject* parent = nullptr);
    ~YouTubeAPIService() override;

    // Up to ten videos; a blank query asks nothing and touches nothing.
    QCoro::Task<YouTubeResult<QList<Track>>> search(QString query, std::stop_token token = {});
    // At most four pages of 50.
    QCoro::Task<YouTubeResult<QList<Track>>> fetchLikedVideos();
    // Only through the backend.
    QCoro::Task<YouTubeResult<Chart>> fetchChart(QString region);
    // Every playlist with all its items; any failure fails the whole call.
    QCoro::Task<YouTubeResult<QList<Playlist>>> fetchPlaylistsWithItems();
    // "yt-liked", "yt-chart-<region>" or a playlist's id.
    QCoro::Task<YouTubeResult<QList<Track>>> fetchTracks(QString playlistId);

    // Sign-in and sign-out start the search allowance afresh.
    QCoro::Task<YouTubeResult<void>> signIn(std::stop_token token = {});
    QCoro::Task<Result<void>> signOut();

    bool usingBackend() const;

private:
    template <typename T>
    using Decode = Result<T> (*)(const QByteArray&);

    QList<QUrl> routeURLs(const QString& path, const YouTubeRequestPolicy::QueryItems& items) const;
    template <typename T>
    QCoro::Task<YouTubeResult<T>> get(QUrl url, QString accessToken, bool viaBackend, Clock::Duration timeout,
                                      Decode<T> decode, std::stop_token alive);
    template <typename T>
    QCoro::Task<YouTubeResult<T>> getWithFallback(QList<QUrl> urls, QString accessToken, bool viaBackend,
                                                  Clock::Duration timeout, Decode<T> decode, std::stop_token alive);
    // One paged list: its route (asked again for every page), query, page
    // limit, and what to do with each decoded page.
    template <typename Page>
    struct Walk {
        std::function<QString()> route;
        YouTubeRequestPolicy::QueryItems items;
        int pageLimit;
        bool logLimit;
        const char* list;
        Decode<Page> decode;
        std::function<void(const Page&)> take;
    };
    template <typename Page>
    QCoro::Task<YouTubeResult<void>> walkPages(Walk<Page> walk, QString accessToken, std::stop_token alive);
    QCoro::Task<YouTubeResult<QString>> accessToken(std::stop_token alive);
    QCoro::Task<YouTubeResult<QList<Playlist>>> fetchPlaylists(QString accessToken, std::stop_token alive);
    QCoro::Task<YouTubeResult<QList<Track>>> fetchPlaylistItems(QString playlistId, QString accessToken,
                                                                 std::stop_token alive);
    double nowSeconds() const;

    Services services_;
    std::stop_source lifetime_;
};

} // namespace larkspin
