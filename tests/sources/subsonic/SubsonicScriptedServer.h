#pragma once

// A store signed in to a loopback server whose Subsonic answers each test
// scripts. Shared by the library, browser and cover tests.

#include "sources/subsonic/SubsonicStore.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin::test {

inline QJsonObject songJson(const QString& id, const QString& coverArt = {}, const QString& album = {})
{
    QJsonObject song{{"id", id}, {"title", QStringLiteral("Song ") + id.trimmed()}, {"artist", "Artist"}};
    if (!coverArt.isEmpty()) {
        song.insert("coverArt", coverArt);
    }
    if (!album.isEmpty()) {
        song.insert("album", album);
    }
    return song;
}

inline QJsonArray songsJson(const QStringList& ids)
{
    QJsonArray array;
    for (const QString& id : ids) {
        array.append(songJson(id));
    }
    return array;
}

inline QStringList numberedIDs(const QString& prefix, int from, int count)
{
    QStringList ids;
    for (int i = from; i < from + count; ++i) {
        ids.append(prefix + QString::number(i));
    }
    return ids;
}

// A successful answer carrying `payload` beside the status.
inline LoopbackHttpServer::Reply okReply(const QJsonObject& payload = {})
{
    QJsonObject body = payload;
    body.insert("status", "ok");
    body.insert("version", "1.16.1");
    return LoopbackHttpServer::Reply{
        200, "OK", {{"Content-Type", "application/json"}},
        QJsonDocument(QJsonObject{{"subsonic-response", body}}).toJson(QJsonDocument::Compact)};
}

inline LoopbackHttpServer::Reply apiFailure(int code, const QString& message)
{
    return LoopbackHttpServer::Reply{
        200, "OK", {{"Content-Type", "application/json"}},
        QJsonDocument(QJsonObject{{"subsonic-response",
                                   QJsonObject{{"status", "failed"},
                                               {"error", QJsonObject{{"code", code}, {"message", message}}}}}})
            .toJson(QJsonDocument::Compact)};
}

class SubsonicScriptedServer : public TempAppFolders, protected SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        ASSERT_TRUE(signInTo(server.port()));
        // The library walk: an empty-query search3 answered page by page from
        // `library`; any other query from `searchResults`.
        server.on("/rest/search3.view", [this](const LoopbackHttpServer::Request& request) {
            const QUrlQuery query(request.url);
            const int count = query.queryItemValue("songCount").toInt();
            const int offset = query.queryItemValue("songOffset").toInt();
            if (!query.queryItemValue("query").isEmpty()) {
                return searchReply ? searchReply(request) : okReply({{"searchResult3", QJsonObject{}}});
            }
            if (libraryPage) {
                return libraryPage(offset, count);
            }
            return okReply({{"searchResult3", QJsonObject{{"song", songsJson(library.mid(offset, count))}}}});
        });
        server.on("/rest/getStarred2.view", okReply({{"starred2", QJsonObject{}}}));
        server.on("/rest/getPlaylists.view", okReply({{"playlists", QJsonObject{{"playlist", QJsonArray{}}}}}));
    }
    void TearDown() override
    {
        store.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    SubsonicStore& makeStore(SubsonicStore::PlaybackDependencies deps = {})
    {
        store = std::make_unique<SubsonicStore>(clock, session, std::move(deps));
        store->player().setStateListener([this](const QString& reason, const PlayerState&) { reasons.append(reason); });
        // The stored sign-in is validated at construction; ping is left
        // unscripted so that it fails and loads nothing behind the test's back.
        EXPECT_TRUE(waitUntil([this] { return store->connection().connectionState().kind == SubsonicConnection::ConnectionState::Kind::error; }));
        reasons.clear();
        return *store;
    }

    void starred(const QStringList& ids)
    {
        server.on("/rest/getStarred2.view", okReply({{"starred2", QJsonObject{{"song", songsJson(ids)}}}}));
    }

    static QStringList ids(const QList<Playlist>& playlists)
    {
        QStringList out;
        for (const Playlist& p : playlists) {
            out.append(p.id);
        }
        return out;
    }
    static QStringList ids(const QList<Track>& tracks)
    {
        QStringList out;
        for (const Track& t : tracks) {
            out.append(t.id);
        }
        return out;
    }

    std::shared_ptr<FakeKeychainBackend> keychain = std::make_shared<FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    std::unique_ptr<SubsonicStore> store;
    QStringList library;
    std::function<LoopbackHttpServer::Reply(int offset, int count)> libraryPage;
    LoopbackHttpServer::Handler searchReply;
    QStringList reasons;
};

} // namespace larkspin::test
