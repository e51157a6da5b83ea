/*
 * Checks that the feed-based updater never reports an update of its own accord and that a manual
 * check opens the feed address, which an opener records instead of launching anything.
 */
#include "services/UpdaterController.h"

#include "platform/Opener.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class RecordingOpener final : public Opener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& address) override
    {
        opened.append(address);
        return true;
    }
};

TEST(FeedUpdaterController, NothingIsFoundAndACheckOpensTheFeedWhenTheBuildHasOne)
{
    RecordingOpener opener;
    FeedUpdaterController withFeed(opener, QUrl(QStringLiteral("https://example.org/releases")));
    EXPECT_FALSE(withFeed.updateAvailable());
    EXPECT_EQ(withFeed.availableVersionString(), std::nullopt);
    EXPECT_FALSE(withFeed.checksByItself());
    EXPECT_TRUE(withFeed.canCheck());
    withFeed.checkForUpdates();
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://example.org/releases")));
    EXPECT_FALSE(withFeed.updateAvailable());

    FeedUpdaterController without(opener, QUrl());
    EXPECT_FALSE(without.canCheck());
    without.checkForUpdates();
    // Both controllers share the opener, so a count still at 1 proves that a check without a feed
    // opened nothing.
    EXPECT_EQ(opener.opened.size(), 1);
}

} // namespace
} // namespace larkspin
