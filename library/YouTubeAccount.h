#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/youtube/YouTubeError.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

// The Google account and its YouTube lists, as the playlist store uses them.
// Each call stops early, without an answer that counts, once its token is
// stopped. YouTubeServiceAccount is the real one.
class YouTubeAccount {
public:
    struct Chart {
        QString region;
        QString title;
        QList<Track> items;
    };

    virtual ~YouTubeAccount() = default;

    // The browser sign-in with the loopback redirect.
    virtual QCoro::Task<YouTubeResult<void>> signIn(std::stop_token token) = 0;
    // Forgets the tokens at once (memory and keyring).
    virtual void signOut() = 0;
    virtual QCoro::Task<YouTubeResult<QList<Track>>> fetchLikedVideos(std::stop_token token) = 0;
    virtual QCoro::Task<YouTubeResult<Chart>> fetchChart(QString region, std::stop_token token) = 0;
    virtual QCoro::Task<YouTubeResult<QList<Playlist>>> fetchPlaylistsWithItems(std::stop_token token) = 0;
    virtual QCoro::Task<YouTubeResult<QList<Track>>> fetchTracks(QString playlistID, std::stop_token token) = 0;

    // A refresh token is stored.
    virtual QCoro::Task<bool> hasRefreshToken() = 0;
    // The signed-in account's address, when the tokens carried one.
    virtual std::optional<QString> email() const = 0;
    // Refreshes the access token at launch; a revoked grant signs out.
    virtual QCoro::Task<> refreshIfNeededOnLaunch() = 0;
};

} // namespace larkspin
