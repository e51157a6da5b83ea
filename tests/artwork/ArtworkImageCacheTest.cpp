/*
 * Fills a byte-bounded image cache with 10,000 equal-sized covers and checks that it stays within
 * budget after each insert, keeps the newest, drops the first and refuses an oversized one.
 */
#include "artwork/ArtworkImageCache.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

QImage cover(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    // Multiplying by an odd number keeps the low 24 bits distinct for the seeds 0 to 9,999, so
    // each of those covers has its own colour.
    image.fill(QColor::fromRgb(QRgb(0xff000000u | uint(seed * 2654435761u))));
    return image;
}

TEST(ArtworkImageCache, StaysWithinItsByteBudgetThroughAChurnOfCovers)
{
    constexpr qint64 budget = 1024 * 1024;
    ArtworkImageCache cache(budget);
    const qint64 coverBytes = cover(64, 0).sizeInBytes(); // 16 KiB: 64 fit
    for (int i = 0; i < 10'000; ++i) {
        cache.insert(QStringLiteral("file:///covers/%1.jpg").arg(i), cover(64, i));
        ASSERT_LE(cache.totalBytes(), budget) << "after cover " << i;
    }
    EXPECT_EQ(cache.totalBytes(), budget / coverBytes * coverBytes);
    EXPECT_EQ(cache.image("file:///covers/9999.jpg"), cover(64, 9999));
    EXPECT_FALSE(cache.image("file:///covers/0.jpg").has_value());

    // A cover larger than the whole budget is not kept and evicts nothing.
    const qint64 before = cache.totalBytes();
    // 600 x 600 x 4 is 1,440,000 bytes, over the budget of 1,048,576.
    cache.insert(QStringLiteral("huge"), cover(600, 1));
    EXPECT_FALSE(cache.image("huge").has_value());
    EXPECT_EQ(cache.totalBytes(), before);

    cache.clear();
    EXPECT_EQ(cache.totalBytes(), 0);
}

} // namespace
