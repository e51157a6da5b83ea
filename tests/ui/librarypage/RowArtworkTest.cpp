/*
 * Drives a library row's cover loading on a clock moved by hand, to check that a late answer is
 * dropped and that a failed cover gives way to the thumbnail. The fixture hands each row a fake
 * loader and a shared store; advance() moves the clock and runs events, and the tests then read
 * the row's source and the store's count.
 */
#include "core/async/ManualClock.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/librarypage/RowArtwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// A loader that answers after 100 ms on the manual clock with an image whose
// width tells which address it was for; addresses in `missing` answer none.
struct SlowLoader {
    ManualClock& clock;
    QStringList asked;
    QStringList missing;

    ArtworkImageLoader loader()
    {
        // The address is taken by value and so survives the sleep, but `this` lives in the
        // closure, so whoever holds the loader must keep it until the load ends.
        return [this](QString, QString url) -> QCoro::Task<std::optional<QImage>> {
            // Noted before the wait, so a load cancelled halfway is still listed.
            asked << url;
            co_await clock.sleep(100ms);
            if (missing.contains(url)) {
                co_return std::nullopt;
            }
            QImage image(int(url.size()), 1, QImage::Format_ARGB32);
            image.fill(Qt::red);
            co_return image;
        };
    }
};

class RowArtworkTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Keeps a reference to `clock`, which is therefore declared first.
    SlowLoader slow{clock, {}, {}};
    std::shared_ptr<ArtworkImageStore> store = std::make_shared<ArtworkImageStore>();

    void advance(std::chrono::milliseconds d)
    {
        clock.advance(d);
        QCoreApplication::processEvents();
    }

    int shownWidth(const RowArtwork& row) const
    {
        // -1 can't equal an address's length, so a missing image fails the checks.
        const auto image = store->image(row.source().section(QLatin1Char('/'), -1));
        return image ? image->width() : -1;
    }
};

TEST_F(RowArtworkTest, ALateAnswerForAnotherAddressNeverReachesTheRow)
{
    RowArtwork row;
    row.attach(slow.loader(), store);
    row.setArtURL(QStringLiteral("file:///first-song.jpg"));
    EXPECT_TRUE(row.loading());
    advance(50ms);
    row.setArtURL(QStringLiteral("file:///second.jpg"));
    advance(60ms); // the first answer arrives now, for a cancelled load
    EXPECT_TRUE(row.source().isEmpty());
    EXPECT_EQ(store->count(), 0);
    // The second load began at 50 ms and answers at 150 ms; this moves the clock from 110 to 160
    // ms.
    advance(50ms);
    EXPECT_FALSE(row.loading());
    EXPECT_EQ(shownWidth(row), QStringLiteral("file:///second.jpg").size());
    EXPECT_EQ(store->count(), 1);

    // A new address takes the old cover away at once.
    row.setArtURL(QString());
    EXPECT_TRUE(row.source().isEmpty());
    EXPECT_EQ(store->count(), 0);
}

TEST_F(RowArtworkTest, FallsBackToTheThumbnailOnceAndNotToTheSameAddressTwice)
{
    slow.missing = {QStringLiteral("https://a/x.jpg")};
    RowArtwork row;
    row.attach(slow.loader(), store);
    row.setThumbnailURL(QStringLiteral(" https://a/thumb.jpg "));
    row.setArtURL(QStringLiteral("https://a/x.jpg"));
    advance(100ms);
    // The thumbnail is asked for only after the cover fails, and takes its own 100 ms.
    advance(100ms);
    // Looks at the last two requests only, leaving aside one made while just the thumbnail was
    // set.
    EXPECT_EQ(slow.asked.mid(slow.asked.size() - 2),
              (QStringList{QStringLiteral("https://a/x.jpg"), QStringLiteral("https://a/thumb.jpg")}));
    EXPECT_EQ(shownWidth(row), QStringLiteral("https://a/thumb.jpg").size());

    slow.asked.clear();
    RowArtwork same;
    same.attach(slow.loader(), store);
    same.setThumbnailURL(QStringLiteral("https://a/x.jpg"));
    same.setArtURL(QStringLiteral("https://a/x.jpg"));
    advance(100ms);
    advance(100ms);
    EXPECT_EQ(slow.asked.count(QStringLiteral("https://a/x.jpg")), 1);
    EXPECT_TRUE(same.source().isEmpty());
    EXPECT_FALSE(same.loading());
}

} // namespace
} // namespace larkspin::test
