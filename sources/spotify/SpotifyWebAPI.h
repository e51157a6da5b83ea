#pragma once

#include "core/async/Clock.h"
#include "sources/spotify/SpotifyAPIError.h"
#include "sources/spotify/SpotifyWebAPIModels.h"
#include "sources/spotify/SpotifyWebAPIPolicy.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <set>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

// The one client of the Spotify Web API: the profile, liked songs, playlists
// and their items, track search and the liked state. Each call is one request
// (or a short bounded series: retries of transport failures and 5xx, one
// forced token refresh on a 401) through the one HTTP helper, with the body
// cap and the 60 s limit on the clock and no redirect followed, so the token
// never reaches another host. Families of requests whose older endpoint
// answers 404 or 410 move to the newer one for the rest of the run. Nothing
// is cached or stored. Main thread.
class SpotifyWebAPI {
public:
    // The access token to send; true asks for one from a refresh.
    using TokenProvider = std::function<QCoro::Task<SpotifyResult<QString>>(bool forceRefresh)>;
    // Uniform in [0, 1): the share of the 0.4 s jitter of a retry pause.
    using Random = std::function<double()>;
    using Log = std::function<void(const QString& message)>;

    struct Config {
        QUrl apiBase;
        QNetworkAccessManager& network;
        Clock& clock;
        TokenProvider tokenProvider;
        Random random;
        Log log;
    };

    explicit SpotifyWebAPI(Config config);
    ~SpotifyWebAPI();
    SpotifyWebAPI(const SpotifyWebAPI&) = delete;
    SpotifyWebAPI& operator=(const SpotifyWebAPI&) = delete;

    // Stopping the token cancels the request in flight; the call then ends
    // as a transport failure.
    QCoro::Task<SpotifyResult<SpotifyUserProfile>> currentUserProfile(std::stop_token stop = {});
    QCoro::Task<SpotifyResult<SpotifyPage<SpotifyPlaylistObject>>> playlists(int offset, std::stop_token stop = {});
    QCoro::Task<SpotifyResult<SpotifyPage<SpotifySavedTrackItem>>> likedSongs(int offset, std::stop_token stop = {});
    QCoro::Task<SpotifyResult<SpotifyPage<SpotifyPlaylistTrackItem>>> playlistTracks(QString playlistID, int offset,
                                                                                     std::stop_token stop = {});
    // The query as given (neither trimmed nor checked); ten tracks at most.
    QCoro::Task<SpotifyResult<QList<SpotifyTrackObject>>> searchTracks(QString query, std::stop_token stop = {});
    // One flag per ID in the order sent, as the server answers them; all IDs
    // in one request; an empty list asks nothing.
    QCoro::Task<SpotifyResult<QList<bool>>> savedStates(QStringList trackIDs, std::stop_token stop = {});
    QCoro::Task<SpotifyResult<void>> saveTrack(QString id, std::stop_token stop = {});
    QCoro::Task<SpotifyResult<void>> removeSavedTrack(QString id, std::stop_token stop = {});

private:
    enum class Family { libraryWrites, libraryContains, playlistItems };
    struct Endpoint {
        QByteArray method;
        QString path;
        SpotifyWebAPIPolicy::QueryItems query;
    };

    // The body of a 2xx answer; every other outcome is the error.
    QCoro::Task<SpotifyResult<QByteArray>> requestData(Endpoint endpoint, std::stop_token stop);
    // The older endpoint until the family has moved; the newer one after a
    // 404 or 410, marking the family when the newer one answers.
    QCoro::Task<SpotifyResult<QByteArray>> familyRequest(Family family, Endpoint older, Endpoint newer,
                                                         std::stop_token stop);

    Config config_;
    std::set<Family> migratedFamilies_;
    // Stopped first thing in the destructor; every call checks it after
    // each wait before it touches the client.
    std::stop_source lifetime_;
};

} // namespace larkspin
