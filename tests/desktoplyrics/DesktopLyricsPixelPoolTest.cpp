/*
 * Checks that pixel memory returns to the pool when the last copy of an image is dropped, and is
 * lent again to a later request that suits it. Reused memory is told from fresh by the address
 * constBits gives. Threads share the pool, so memory dropped on one can be lent on another.
 */
#include "desktoplyrics/DesktopLyricsPixelPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace larkspin {
namespace {

TEST(DesktopLyricsPixelPool, ADroppedImageLendsItsMemoryToTheNextOfItsSize)
{
    const uchar* first = nullptr;
    {
        QImage image = DesktopLyricsPixelPool::image(300, 40);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(image.size(), QSize(300, 40));
        EXPECT_EQ(image.bytesPerLine(), 1200);
        image.fill(Qt::red);
        first = image.constBits();
    }
    // A copy keeps the memory until it goes too.
    QImage again = DesktopLyricsPixelPool::image(300, 40);
    EXPECT_EQ(again.constBits(), first);
    // Copying a QImage shares its pixels, so clearing again leaves copy holding the memory, and
    // the pool may not lend it yet.
    const QImage copy = again;
    again = QImage();
    EXPECT_NE(DesktopLyricsPixelPool::image(300, 40).constBits(), first);
}

TEST(DesktopLyricsPixelPool, MemoryTooBigForAnImageStaysForAnother)
{
    const uchar* big = nullptr;
    {
        const QImage image = DesktopLyricsPixelPool::image(400, 100);
        big = image.constBits();
    }
    // Less than half the size: fresh memory, the big block kept.
    const QImage small = DesktopLyricsPixelPool::image(100, 100);
    // 100 × 100 needs 40,000 of the block's 160,000 bytes, a quarter; 390 × 100 needs 156,000 and
    // gets the block.
    EXPECT_NE(small.constBits(), big);
    EXPECT_EQ(DesktopLyricsPixelPool::image(390, 100).constBits(), big);
}

TEST(DesktopLyricsPixelPool, ImagesMadeOnOneThreadAreDroppedOnAnother)
{
    QImage made;
    std::thread maker([&] {
        made = DesktopLyricsPixelPool::image(64, 64);
        made.fill(Qt::blue);
    });
    maker.join();
    const uchar* memory = made.constBits();
    made = QImage();
    QImage reused;
    std::thread taker([&] { reused = DesktopLyricsPixelPool::image(64, 64); });
    taker.join();
    EXPECT_EQ(reused.constBits(), memory);
}

TEST(DesktopLyricsPixelPool, NoImageOfNoPixels)
{
    EXPECT_TRUE(DesktopLyricsPixelPool::image(0, 10).isNull());
    EXPECT_TRUE(DesktopLyricsPixelPool::image(10, -1).isNull());
    EXPECT_TRUE(DesktopLyricsPixelPool::image(1 << 30, 1).isNull());
}

} // namespace
} // namespace larkspin
