/*
 * Runs the store, the client and the stream relay against a real Subsonic server that stands
 * behind a proxy. The fixture's session, credential store and proxy are shared by whatever a test
 * builds, so a client made after a sign-in works with that sign-in. Besides the returned values,
 * the tests read the proxy's own records: its list of request targets shows what was sent, and its
 * count of refusals shows whether a request failed the token check. One download goes to the
 * server directly and serves as the reference for what the relay delivers.
 */
#include "core/async/ManualClock.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "tests/support/SupysonicFixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QCoroNetworkReply>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using State = SubsonicConnection::ConnectionState;
using Mode = SubsonicConnection::SignInMode;

// The real server behind the token-checking proxy (see SupysonicFixture).
class SubsonicServerIntegrationTest : public test::SupysonicFixture {
protected:
    // Blocks in an event loop until the reply has ended, then returns its body. An HTTP error is
    // not reported as a failure here, so a caller who cares has to pass `status`. An empty range
    // sends no Range header at all.
    QByteArray get(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& range = {},
                   int* status = nullptr)
    {
        QNetworkRequest request(url);
        if (!range.isEmpty()) {
            request.setRawHeader("Range", range);
        }
        QNetworkReply* reply = manager.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        // This only schedules the deletion for a later turn of the event loop, so the reply can
        // still be read in the lines below.
        reply->deleteLater();
        if (status) {
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
        return reply->readAll();
    }

    ManualClock clock;
};

TEST_F(SubsonicServerIntegrationTest, ConnectionTestSignsInWithAPasswordAndAWrongOneKeepsTheSignIn)
{
    SubsonicStore store(clock, session);
    store.connection().setServerURL(proxy->base());
    // The spaces around the name are deliberate: the username is expected back as "alice", both in
    // the field and in requests the server accepts.
    store.connection().setUsername(" alice ");
    QCoro::waitFor(store.connection().testConnection(Mode::password, QStringLiteral("secret"), {}, {}, {}));
    ASSERT_EQ(store.connection().connectionState(), State::connected()) << store.connection().connectionMessage().toStdString();
    EXPECT_EQ(store.connection().serverURL(), proxy->base());
    EXPECT_EQ(store.connection().username(), "alice");
    const std::optional<SubsonicCredentials> stored = credentialStore.load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->serverURL, QUrl(proxy->base()));
    // The salt is not known beforehand, so the expected token is worked out again from the stored
    // salt.
    EXPECT_EQ(stored->token, SubsonicAuth::token("secret", stored->salt));
    EXPECT_EQ(proxy->refused(), 0);
    for (const QByteArray& target : proxy->targets()) {
        // A target without a question mark gives -1 + 1 = 0, so the whole target is parsed as a
        // query and the check for "t" fails, as it should for an unsigned request.
        const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
        EXPECT_FALSE(query.hasQueryItem("p")) << target.toStdString();
        EXPECT_TRUE(query.hasQueryItem("t")) << target.toStdString();
    }

    // The health check pings with what was stored.
    QCoro::waitFor(store.connection().performHealthCheck("test", true));
    EXPECT_EQ(store.connection().connectionState(), State::connected());

    // A wrong password is refused, and the sign-in that worked stays exactly
    // as it was (the https form of the address is tried too and fails).
    QCoro::waitFor(store.connection().testConnection(Mode::password, QStringLiteral("Secret"), {}, {}, {}));
    EXPECT_EQ(store.connection().connectionState().kind, State::Kind::error);
    // Two addresses were tried but only one refusal is counted: the https attempt fails before the
    // proxy can judge a token.
    EXPECT_EQ(proxy->refused(), 1);
    EXPECT_EQ(credentialStore.load(), stored);

    // The same refusal as the client reports it: the server's code and text.
    SubsonicClient client(session, clock);
    // The token is made with the same salt that is sent, so the password is the one thing wrong.
    // It differs from the right one only in the case of its first letter.
    const auto wrong = SubsonicCredentials::make(QUrl(proxy->base()), "alice", SubsonicAuth::token("Secret", "abc"),
                                                 "abc", std::nullopt);
    const auto refused = QCoro::waitFor(client.requestJSON("ping", {}, {}, wrong));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SubsonicClientError::Kind::apiError);
    EXPECT_EQ(refused.error().apiCode, 40);
    EXPECT_EQ(refused.error().description(), "Wrong username or password.");

    // This server has no API keys: the user is told to use the password.
    const auto key = SubsonicCredentials::make(QUrl(proxy->base()), "", "", "", QStringLiteral("some-key"));
    const auto keyRefused = QCoro::waitFor(client.requestJSON("ping", {}, {}, key));
    ASSERT_FALSE(keyRefused);
    EXPECT_EQ(keyRefused.error().description(),
              "This server doesn't support API keys yet. Sign in with username & password instead.");
}

TEST_F(SubsonicServerIntegrationTest, WalksTheLibraryStarsAndScrobbles)
{
    signInWithPassword("secret");
    SubsonicClient client(session, clock);
    const auto songs = QCoro::waitFor(client.fetchLibrarySongs(10));
    ASSERT_TRUE(songs) << songs.error().description().toStdString();
    // This has to stop the test on a mismatch, because `songs->first()` further down needs a list
    // that is not empty.
    ASSERT_EQ(songs->size(), 3);
    QStringList titles;
    for (const SubsonicSong& song : *songs) {
        // A missing title becomes an empty text and shows up as a difference in the list below,
        // instead of reading an empty optional.
        titles.append(song.title.value_or(QString()));
        EXPECT_EQ(song.artist, "Tester");
        EXPECT_EQ(song.album, "Tones");
        EXPECT_EQ(song.duration, 2);
    }
    // The order in which the server lists songs is not part of what is checked.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Song 1", "Song 2", "Song 3"}));

    // A limit below the library's size stops at the limit.
    const auto two = QCoro::waitFor(client.fetchLibrarySongs(2));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2);

    const QString id = songs->first().id;
    ASSERT_TRUE(QCoro::waitFor(client.setStarred(id, true)));
    auto starred = QCoro::waitFor(client.getStarredSongs());
    ASSERT_TRUE(starred);
    ASSERT_EQ(starred->size(), 1);
    EXPECT_EQ(starred->first().id, id);
    // The star is taken off again, which tests the way back and leaves the song as it was before.
    ASSERT_TRUE(QCoro::waitFor(client.setStarred(id, false)));
    starred = QCoro::waitFor(client.getStarredSongs());
    ASSERT_TRUE(starred);
    EXPECT_TRUE(starred->isEmpty());

    EXPECT_TRUE(QCoro::waitFor(client.requestJSON("scrobble", {{"id", id}, {"submission", "false"}})));

    // A song without artwork: a clear error, not a crash or an empty success.
    const auto art = QCoro::waitFor(client.getCoverArt(id, 320));
    // Both outcomes are accepted, image bytes or an error. What fails the test is an empty success
    // or an answer the client could not decode.
    if (art) {
        EXPECT_FALSE(art->isEmpty());
    } else {
        EXPECT_NE(art.error().kind, SubsonicClientError::Kind::decodingFailed);
    }
    EXPECT_EQ(proxy->refused(), 0);
}

TEST_F(SubsonicServerIntegrationTest, StreamsASongThroughTheRelayWithSeeking)
{
    signInWithPassword("secret");
    SubsonicClient client(session, clock);
    const auto songs = QCoro::waitFor(client.searchSongs("", 10, 0));
    ASSERT_TRUE(songs);
    ASSERT_FALSE(songs->isEmpty());
    const QString id = songs->first().id;

    // The whole file, fetched from the server directly as the reference.
    QNetworkAccessManager direct;
    // `port` leads to the server itself and not to the proxy, so the plain password in this query
    // does not touch the proxy's count of refusals.
    QUrl reference(QStringLiteral("http://127.0.0.1:%1/rest/stream.view").arg(port));
    reference.setQuery("u=alice&p=secret&v=1.16.1&c=test&id=" + id);
    const QByteArray song = get(direct, reference);
    ASSERT_GT(song.size(), 1000);
    // FLAC files begin with these four bytes, which tells audio from an error document sent as the
    // body. The size check above also makes sure that a seek to byte 1000 has something to return.
    ASSERT_TRUE(song.startsWith("fLaC"));

    // The store's stream address, signed with the token, through the relay.
    const auto origin = client.makeURL("stream", false, {{"id", id}});
    ASSERT_TRUE(origin);
    SubsonicStreamRelay relay(session);
    const QUrl url = relay.relayURL(*origin);
    // The player's address must not carry the token; the relay keeps the signed address to itself.
    EXPECT_FALSE(url.toString().contains("t="));
    QNetworkAccessManager player;
    int status = 0;
    EXPECT_EQ(get(player, url, {}, &status), song);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(get(player, url, "bytes=1000-", &status), song.mid(1000));
    EXPECT_EQ(status, 206);
    // Both ends of an HTTP byte range are included, so 10-19 is ten bytes, the same as `mid(10,
    // 10)`.
    EXPECT_EQ(get(player, url, "bytes=10-19", &status), song.mid(10, 10));
    EXPECT_EQ(status, 206);
    EXPECT_EQ(proxy->refused(), 0);
}

} // namespace
} // namespace larkspin
