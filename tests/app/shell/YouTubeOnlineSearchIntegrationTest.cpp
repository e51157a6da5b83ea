/*
 * Follows an online search from the library page's adapter to a scripted loopback backend and
 * back, as tracks or as one line for the user. The single test takes three steps on the same
 * service and allowance: an answer, a spent quota and a signed-out user. Their order matters,
 * since each step starts from the state the one before it left.
 */
#include "app/shell/LibraryPageAdapters.h"

#include "signin/KeychainStore.h"
#include "library/PlaylistStore.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::jsonReply;
using test::Pending;

// The page's YouTube online search through the playlist store's adapter and
// the real catalogue client, signed in through the fake token backend on a
// loopback server; the catalogue is made on the first search only.
class YouTubeOnlineSearchTest : public test::TempAppFolders, protected test::GoogleWorld {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // The backend is shared by the whole process, so the fake goes in before the grant is
        // stored and is taken out again in TearDown.
        KeychainStore::setBackend(keychain);
        keepGrant(*keychain);
        makeService({backendBase()});
        playlists = std::make_unique<PlaylistStore>(clock, PlaylistStore::Dependencies{});
        // Called when a search needs the catalogue: the first call makes it, later ones return the
        // same object. The fixture keeps ownership and hands out a reference.
        lists = std::make_unique<PlaylistStoreLists>(*playlists, [this]() -> YouTubeAPIService& {
            if (!api) {
                api = makeCatalogue(allowance, {backendBase()});
            }
            return *api;
        });
    }
    void TearDown() override
    {
        // The adapter refers to the playlist store and, through its factory, to the catalogue, so
        // it goes before both.
        lists.reset();
        playlists.reset();
        api.reset();
        oauth.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Runs the search to its end. One that never finishes is recorded as a failure and gives an
    // empty result, so the caller has no missing value to read.
    YouTubeLibraryAccess::OnlineSearch search(const QString& query)
    {
        Pending<YouTubeLibraryAccess::OnlineSearch> pending(lists->searchOnline(query));
        EXPECT_TRUE(pending.finish());
        return pending.result.value_or(YouTubeLibraryAccess::OnlineSearch{});
    }

    // Builds a search reply whose ids follow the position: the first title gets vid0abcdef, the
    // second vid1abcdef.
    static QByteArray videos(const QStringList& titles)
    {
        QJsonArray items;
        for (int i = 0; i < titles.size(); ++i) {
            items.append(QJsonObject{
                {"id", QJsonObject{{"kind", "youtube#video"}, {"videoId", QStringLiteral("vid%1abcdef").arg(i)}}},
                {"snippet", QJsonObject{{"title", titles[i]},
                                        {"channelTitle", "Channel"},
                                        {"thumbnails", QJsonObject{{"high", QJsonObject{{"url", ""}}}}}}}});
        }
        return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    YouTubeSearchAllowance allowance;
    std::unique_ptr<YouTubeAPIService> api;
    std::unique_ptr<PlaylistStore> playlists;
    std::unique_ptr<PlaylistStoreLists> lists;
};

TEST_F(YouTubeOnlineSearchTest, TheCatalogueAnswersThePageOrWordsItsRefusal)
{
    // Has to come before any search, as the first one makes the catalogue.
    EXPECT_EQ(api, nullptr) << "nothing is made before the first search";
    backend.on(QStringLiteral("/api/youtube/search"),
               jsonReply(200, videos({QStringLiteral("Night Drive"), QStringLiteral("Day Walk")})));
    const auto found = search(QStringLiteral("night drive"));
    EXPECT_EQ(found.errorLine, std::nullopt);
    ASSERT_EQ(found.tracks.size(), 2);
    EXPECT_EQ(found.tracks[0].title, QStringLiteral("Night Drive"));
    EXPECT_EQ(found.tracks[0].videoID, QStringLiteral("vid0abcdef"));

    // The day's searches spent: the allowance's own line, and the shared allowance knows.
    backend.on(QStringLiteral("/api/youtube/search"), jsonReply(429, R"({"error":"quota_exceeded","scope":"user"})"));
    // The query is the one that was answered before, so this also shows that the earlier tracks
    // are not handed out again.
    const auto spent = search(QStringLiteral("night drive"));
    EXPECT_TRUE(spent.tracks.isEmpty());
    ASSERT_TRUE(spent.errorLine.has_value());
    // The wording is left open: the line must have text and must not be the sign-in line, which
    // would send a signed-in user the wrong way.
    EXPECT_NE(*spent.errorLine, QStringLiteral("YouTube search needs the YouTube sign-in. Connect it in Settings."));
    EXPECT_FALSE(spent.errorLine->trimmed().isEmpty());
    EXPECT_EQ(allowance.state().refusal(clock.now()), YouTubeSearchFallbackPolicy::Refusal::personalLimit);

    // Signed out: the sign-in line.
    allowance.reset();
    // The allowance was cleared first so that the spent quota cannot account for the next refusal.
    // Waiting here finishes the sign-out before the search begins.
    QCoro::waitFor(api->signOut());
    const auto signedOut = search(QStringLiteral("night drive"));
    EXPECT_EQ(signedOut.errorLine,
              std::optional<QString>(QStringLiteral("YouTube search needs the YouTube sign-in. Connect it in Settings.")));
}

} // namespace
} // namespace larkspin
