/*
 * Answers Spotify-style HTTP requests from data the test fills in, as the fallback handler of a
 * loopback server. Each request goes through answer(), which tries the test's scripted replies
 * first, then the token endpoint, then the bearer token check, and last the routes under "/v1/".
 * The list routes share one paging helper, and the library routes share one reader of track IDs.
 * Library writes change `saved`, which the later liked-state checks read, while the static
 * builders make the JSON objects a test puts into the lists.
 */
#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <functional>

namespace larkspin::test {

// The Spotify Web API and accounts service on a LoopbackHttpServer: the
// profile, paged liked songs and playlists, playlist items (the older
// "/tracks" path answering 404 while `playlistTracksRetired`), search, the
// liked-state check and writes by "ids" on the older library paths and by
// "uris" on the newer ones, and the token endpoint. Every request can be
// answered by a script first ("GET /v1/me" → replies in order).
class FakeSpotifyWebAPI {
public:
    using Reply = LoopbackHttpServer::Reply;

    QString userID = QStringLiteral("user-1");
    QString displayName = QStringLiteral("Ada");
    QList<QJsonObject> liked;     // track objects, newest first
    QList<QJsonObject> playlists; // playlist objects
    // Keyed by playlist ID; an ID without an entry is served as an empty playlist, not as a 404.
    QHash<QString, QList<QJsonObject>> playlistItems;
    QList<QJsonObject> searchResults;
    // Separate from `liked`: a PUT or DELETE changes this set only, so the liked songs list stays
    // as the test wrote it.
    QSet<QString> saved; // track IDs
    bool playlistTracksRetired = true;
    // Affects the liked-state check and the writes on "me/tracks"; reading the liked songs there
    // goes on working.
    bool libraryTracksRetired = false;
    QByteArray accessToken = "ACCESS";
    // The Bearer tokens the API accepts; empty accepts any.
    QSet<QByteArray> acceptedTokens;

    explicit FakeSpotifyWebAPI(LoopbackHttpServer& server) : server_(server)
    {
        // The handler keeps a plain pointer to this object, so the fake must stay alive and in
        // place for as long as the server may take requests.
        server_.setFallback([this](const LoopbackHttpServer::Request& request) { return answer(request); });
    }

    QUrl apiBase() const { return server_.url(QStringLiteral("/v1")); }

    // The path is the full one, with its "/v1" prefix. Repeated calls for one key add to its
    // queue, and once the queue is used up the request gets the ordinary answer again.
    void script(const QString& methodAndPath, QList<Reply> replies) { scripts_[methodAndPath].append(replies); }

    static Reply json(const QByteArray& body, int status = 200)
    {
        Reply reply;
        reply.status = status;
        reply.reason = status < 300 ? QByteArray("OK") : QByteArray("Error");
        reply.headers = {{"Content-Type", "application/json"}};
        reply.body = body;
        return reply;
    }
    static Reply status(int code, QByteArray body = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        Reply reply = json(body, code);
        // Added after the JSON content type that json() sets, so a Content-Type given here would
        // be a second one, not a replacement.
        reply.headers.append(headers);
        return reply;
    }

    // The object has no "id" field; the ID appears only as the last part of the "uri".
    static QJsonObject track(const QString& id, const QString& name, const QStringList& artists = {},
                             const QStringList& images = {})
    {
        QJsonArray artistList;
        for (const QString& artist : artists) {
            artistList.append(QJsonObject{{QStringLiteral("name"), artist}});
        }
        QJsonArray imageList;
        for (const QString& image : images) {
            imageList.append(QJsonObject{{QStringLiteral("url"), image}, {QStringLiteral("width"), 300}});
        }
        return QJsonObject{{QStringLiteral("uri"), QStringLiteral("spotify:track:") + id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("artists"), artistList},
                           {QStringLiteral("album"), QJsonObject{{QStringLiteral("images"), imageList}}}};
    }
    static QJsonObject playlist(const QString& id, const QString& name, const QString& owner, bool collaborative = false,
                                int total = 0)
    {
        // `total` is just the number given here. The total in a page of the playlist's items is
        // counted from `playlistItems`, so a test that needs the two to agree must pass the
        // matching number.
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("owner"), QJsonObject{{QStringLiteral("id"), owner}}},
                           {QStringLiteral("collaborative"), collaborative},
                           {QStringLiteral("tracks"), QJsonObject{{QStringLiteral("total"), total}}}};
    }
    // A track ID of the 22 base-62 characters the Web API uses.
    static QString trackID(int n) { return QStringLiteral("T%1").arg(n, 21, 10, QLatin1Char('0')); }

    QList<LoopbackHttpServer::Request> requests(const QString& method, const QString& path) const
    {
        QList<LoopbackHttpServer::Request> out;
        for (const auto& request : server_.requests()) {
            if (request.method == method.toLatin1() && request.path == path) {
                out << request;
            }
        }
        return out;
    }
    int count(const QString& method, const QString& path) const { return int(requests(method, path).size()); }
    static QString query(const LoopbackHttpServer::Request& request, const QString& name)
    {
        // Full decoding turns %2C and %3A back into the comma and colon that idsOf() splits on. A
        // parameter that is absent gives an empty string.
        return QUrlQuery(request.url).queryItemValue(name, QUrl::FullyDecoded);
    }

private:
    // Cuts one page out of the full list and passes each object through `wrap`, which gives it the
    // envelope its route uses. With 120 objects, offset 100 and limit 50 give the objects 100 to
    // 119, a total of 120 and a null "next", since 150 is not below 120; offset 50 gives 50 to 99
    // and a "next", since 100 is.
    static QByteArray page(const QList<QJsonObject>& all, const LoopbackHttpServer::Request& request,
                           const std::function<QJsonObject(const QJsonObject&)>& wrap)
    {
        const int offset = query(request, QStringLiteral("offset")).toInt();
        // A missing limit reads as 0, which gives no items but still the full total.
        const int limit = query(request, QStringLiteral("limit")).toInt();
        QJsonArray items;
        for (int i = offset; i < all.size() && i < offset + limit; ++i) {
            items.append(wrap(all[i]));
        }
        QJsonObject body{{QStringLiteral("items"), items}, {QStringLiteral("total"), int(all.size())}};
        // "next" names another host: paging is by offset, so it is never asked.
        body.insert(QStringLiteral("next"), offset + limit < all.size()
                                                ? QJsonValue(QStringLiteral("https://elsewhere.invalid/next"))
                                                : QJsonValue(QJsonValue::Null));
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    // Reads the track IDs from "ids" if that is present and not empty, else from "uris", so that
    // both generations of library paths share the code below. With neither, the list is empty.
    QStringList idsOf(const LoopbackHttpServer::Request& request) const
    {
        const QString ids = query(request, QStringLiteral("ids"));
        if (!ids.isEmpty()) {
            return ids.split(QLatin1Char(','));
        }
        QStringList out;
        for (const QString& uri : query(request, QStringLiteral("uris")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Keeps everything from the third colon-separated field on: "spotify:track:T1" gives
            // "T1".
            out << uri.section(QLatin1Char(':'), 2);
        }
        return out;
    }

    Reply answer(const LoopbackHttpServer::Request& request)
    {
        const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        // Comes before the token check, so a script can answer any path with any status, whatever
        // token was sent. A used-up queue stays in the hash as an empty list, hence the second
        // condition.
        if (auto it = scripts_.find(key); it != scripts_.end() && !it->isEmpty()) {
            return it->takeFirst();
        }
        const QString method = QString::fromLatin1(request.method);
        const QString path = request.path;
        // Handled ahead of the bearer check, so a client whose token is refused can still fetch a
        // new one. The new token is not added to `acceptedTokens`; a test that restricts tokens
        // must list it there itself.
        if (path == QLatin1String("/api/token") && method == QLatin1String("POST")) {
            return json("{\"access_token\":\"" + accessToken + "\",\"refresh_token\":\"REFRESH\",\"expires_in\":3600}");
        }
        if (!path.startsWith(QLatin1String("/v1/"))) {
            return status(404);
        }
        if (!acceptedTokens.isEmpty()
            && !acceptedTokens.contains(request.headers.value("authorization").mid(int(qstrlen("Bearer "))))) {
            return status(401);
        }
        // Drops the four characters of "/v1/", so "/v1/me/tracks" becomes "me/tracks".
        const QString route = path.mid(4);
        const auto savedWrap = [](const QJsonObject& t) { return QJsonObject{{QStringLiteral("track"), t}}; };
        if (route == QLatin1String("me") && method == QLatin1String("GET")) {
            QJsonObject profile{{QStringLiteral("id"), userID}};
            // A null name leaves the field out of the profile, while an empty but non-null one is
            // sent as an empty string.
            if (!displayName.isNull()) {
                profile.insert(QStringLiteral("display_name"), displayName);
            }
            return json(QJsonDocument(profile).toJson(QJsonDocument::Compact));
        }
        if (route == QLatin1String("me/playlists")) {
            return json(page(playlists, request, [](const QJsonObject& p) { return p; }));
        }
        // Must stay above the retired check below, which would otherwise answer this read with 404
        // as well.
        if (route == QLatin1String("me/tracks") && method == QLatin1String("GET")) {
            return json(page(liked, request, savedWrap));
        }
        const bool older = route == QLatin1String("me/tracks") || route == QLatin1String("me/tracks/contains");
        if (older && libraryTracksRetired) {
            return status(404);
        }
        if (route == QLatin1String("me/tracks/contains") || route == QLatin1String("me/library/contains")) {
            QJsonArray flags;
            // One flag per requested ID, in the order asked and with duplicates kept, because the
            // reply carries no IDs and can be matched by position only.
            for (const QString& id : idsOf(request)) {
                flags.append(saved.contains(id));
            }
            return json(QJsonDocument(flags).toJson(QJsonDocument::Compact));
        }
        if (route == QLatin1String("me/tracks") || route == QLatin1String("me/library")) {
            // Saving an ID twice or removing one that is not saved changes nothing, and the reply
            // is the same 200 with an empty body.
            for (const QString& id : idsOf(request)) {
                if (method == QLatin1String("PUT")) {
                    saved.insert(id);
                } else if (method == QLatin1String("DELETE")) {
                    saved.remove(id);
                }
            }
            return json({});
        }
        if (route.startsWith(QLatin1String("playlists/"))) {
            // For "playlists/abc/tracks" the ID is "abc" and the tail is "tracks".
            const QString id = route.section(QLatin1Char('/'), 1, 1);
            const QString tail = route.section(QLatin1Char('/'), 2);
            if (tail == QLatin1String("tracks") && playlistTracksRetired) {
                return status(404);
            }
            // The older path wraps each object under "track", any other tail under "item", so a
            // client has to read the key that belongs to the path it asked.
            const QString key = tail == QLatin1String("tracks") ? QStringLiteral("track") : QStringLiteral("item");
            return json(page(playlistItems.value(id), request,
                             [key](const QJsonObject& t) { return QJsonObject{{key, t}}; }));
        }
        if (route == QLatin1String("search")) {
            // Neither the search text nor the paging parameters are looked at: each search gets
            // the whole of `searchResults`.
            QJsonArray items;
            for (const QJsonObject& t : searchResults) {
                items.append(t);
            }
            return json(QJsonDocument(QJsonObject{{QStringLiteral("tracks"), QJsonObject{{QStringLiteral("items"), items}}}})
                            .toJson(QJsonDocument::Compact));
        }
        return status(404);
    }

    LoopbackHttpServer& server_;
    QHash<QString, QList<Reply>> scripts_;
};

} // namespace larkspin::test
