#pragma once

#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicCredentials.h"
#include "sources/subsonic/SubsonicResponse.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class SubsonicSession;

// The one client of the Subsonic REST API. It keeps no connection state:
// every request is signed with the stored sign-in read at that moment (or,
// for a connection test, with credentials handed in), carries the custom
// headers, runs on the Subsonic session with an 8 MiB cap and a 60 s limit,
// and turns every failure into a SubsonicClientError. Destroying it (or
// close()) ends its transfers still running as cancelled, so no waiting
// coroutine is left suspended for ever. Main thread.
class SubsonicClient {
public:
    using Query = QList<QPair<QString, QString>>;

    static constexpr qint64 maxResponseBytes = 8'388'608;
    static constexpr char apiVersion[] = "1.16.1";
    static constexpr char clientName[] = "Larkspin";
    static constexpr int librarySongCap = 2'000;
    static constexpr int libraryPageCap = 250;
    static constexpr int searchResultCap = 5'000;

    SubsonicClient(SubsonicSession& session, Clock& clock);
    ~SubsonicClient();
    SubsonicClient(const SubsonicClient&) = delete;
    SubsonicClient& operator=(const SubsonicClient&) = delete;

    // Ends every transfer still running as cancelled, so each waiter resumes
    // (a suspended coroutine is otherwise never resumed nor freed once its
    // owner is gone); every later request fails as cancelled.
    void close();

    // The REST base address of a stored server address: the path up to and
    // including a "rest" piece, else the pieces before an "app" piece plus
    // "rest", else all pieces plus "rest"; no query or fragment.
    static QUrl restBaseURL(const QUrl& serverURL);

    // The signed address: apiKey alone, or u, t, s; then v, c, f=json when
    // asked, then the extra items. `signWith` replaces the stored sign-in.
    SubsonicResult<QUrl> makeURL(const QString& endpoint, bool includeFormatJSON, const Query& extraQuery,
                                 const std::optional<SubsonicCredentials>& signWith = std::nullopt) const;

    QCoro::Task<SubsonicResult<SubsonicResponseBody>> requestJSON(
        QString endpoint, Query extraQuery, std::stop_token token = {},
        std::optional<SubsonicCredentials> signWith = std::nullopt);

    QCoro::Task<SubsonicResult<SubsonicPlaylistDetail>> getPlaylist(QString id, std::stop_token token = {});
    QCoro::Task<SubsonicResult<QList<SubsonicSong>>> getStarredSongs(std::stop_token token = {});
    QCoro::Task<SubsonicResult<QList<SubsonicSong>>> searchSongs(QString query, int songCount, int songOffset,
                                                                std::stop_token token = {});
    QCoro::Task<SubsonicResult<QList<SubsonicArtistSummary>>> getIndexedArtists(std::stop_token token = {});
    QCoro::Task<SubsonicResult<SubsonicArtistDetail>> getArtist(QString id, std::stop_token token = {});
    QCoro::Task<SubsonicResult<SubsonicAlbumDetail>> getAlbum(QString id, std::stop_token token = {});
    QCoro::Task<SubsonicResult<QList<SubsonicSong>>> fetchLibrarySongs(int limit, std::stop_token token = {});
    QCoro::Task<SubsonicResult<QByteArray>> getCoverArt(QString id, int size, std::stop_token token = {});
    QCoro::Task<SubsonicResult<std::optional<SubsonicStructuredLyrics>>> getLyricsBySongId(
        QString id, std::stop_token token = {});
    QCoro::Task<SubsonicResult<std::optional<SubsonicLyrics>>> getLyrics(std::optional<QString> artist, QString title,
                                                                        std::stop_token token = {});
    QCoro::Task<SubsonicResult<void>> setStarred(QString songId, bool starred, std::stop_token token = {});

    // The capped transfer of one prepared address.
    QCoro::Task<SubsonicResult<QByteArray>> boundedData(QUrl url, std::stop_token token);

private:
    struct InFlight;

    SubsonicSession& session_;
    Clock& clock_;
    std::shared_ptr<InFlight> inFlight_;
};

} // namespace larkspin
