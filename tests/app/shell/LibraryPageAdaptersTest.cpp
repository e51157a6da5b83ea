/*
 * Checks how the outcome of an online search, tracks or an error, becomes the page's track list
 * and optional error line. Each failure in the table gives no tracks and one of two lines: a spent
 * quota keeps its own text if it has any, and the other rows ask for the sign-in.
 */
#include "app/shell/LibraryPageAdapters.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using Kind = YouTubeError::Kind;

TEST(LibraryPageAdapterPolicy, TheCatalogueAnswerAsThePageShowsIt)
{
    const QString signIn = QStringLiteral("YouTube search needs the YouTube sign-in. Connect it in Settings.");
    const QString spent = QStringLiteral("You've used today's YouTube searches. They reset at midnight UTC.");
    struct Row {
        const char* what;
        YouTubeError error;
        QString line;
    };
    // The first two rows differ only in their text: two blanks count as no line, so that case
    // falls back to the sign-in. The texts "forbidden" and "no host" are not shown to the user
    // either.
    const std::vector<Row> rows{
        {"the day's searches spent: the allowance's own line", YouTubeError::make(Kind::quotaLimited, spent), spent},
        {"spent without a line", YouTubeError::make(Kind::quotaLimited, QStringLiteral("  ")), signIn},
        {"not signed in", YouTubeError::make(Kind::notAuthorized), signIn},
        {"no client id in this build", YouTubeError::make(Kind::configurationMissing), signIn},
        {"refused", YouTubeError::make(Kind::requestFailed, QStringLiteral("forbidden")), signIn},
        {"test users only", YouTubeError::make(Kind::betaAccessOnly), signIn},
        {"unreachable", YouTubeError::urlLoading(UrlErrorCode::cannotFindHost, QStringLiteral("no host")), signIn},
    };
    for (const Row& row : rows) {
        const auto answer = LibraryPageAdapterPolicy::onlineSearchAnswer(tl::make_unexpected(row.error));
        EXPECT_TRUE(answer.tracks.isEmpty()) << row.what;
        EXPECT_EQ(answer.errorLine, std::optional<QString>(row.line)) << row.what;
    }

    Track video;
    video.id = video.videoID = QStringLiteral("abcdefghijk");
    const auto found = LibraryPageAdapterPolicy::onlineSearchAnswer(QList<Track>{video});
    EXPECT_EQ(found.tracks, QList<Track>{video});
    EXPECT_EQ(found.errorLine, std::nullopt);
    // Nothing found is no error here: the page words the empty answer itself.
    EXPECT_EQ(LibraryPageAdapterPolicy::onlineSearchAnswer(QList<Track>{}).errorLine, std::nullopt);
}

} // namespace
} // namespace larkspin
