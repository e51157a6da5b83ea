/*
 * Each test runs a table of inputs through one policy function: the size a video is scaled to, the
 * part of an image a frame shows, or whether an address may be played. EXPECT keeps a loop going
 * after a bad row, and the streamed name or address tells which row it was.
 */
#include "playback/VideoCoverPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace V = larkspin::VideoCoverPolicy;

namespace {

TEST(VideoCoverPolicy, TheVideoCoversTheFrameKeepingItsAspect)
{
    // 1920x1080 into 300x300 takes the larger ratio, 300/1080, so the width of 533.3 is rounded up
    // to 534. The 2048 cap keeps the aspect when there is no frame (16384x8192 gives 2048x1024),
    // but 10000x1 with a frame is cut on its long side alone.
    const struct {
        const char* name;
        QSize source;
        QSize target;
        QSize cover;
    } cases[] = {
        {"wide into square", {1920, 1080}, {300, 300}, {534, 300}},
        {"tall into square", {1080, 1920}, {300, 300}, {300, 534}},
        {"same aspect", {1000, 1000}, {300, 300}, {300, 300}},
        {"small video grows", {100, 50}, {400, 400}, {800, 400}},
        {"no frame yet: own size", {640, 360}, {}, {640, 360}},
        {"no frame yet, huge video: fitted", {16384, 8192}, {}, {2048, 1024}},
        {"huge frame: capped", {1000, 1000}, {100000, 100000}, {2048, 2048}},
        {"extreme aspect: capped, never zero", {10000, 1}, {300, 300}, {2048, 300}},
        {"no source", {}, {300, 300}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::coverSize(c.source, c.target), c.cover) << c.name;
    }
}

TEST(VideoCoverPolicy, TheFrameShowsTheCentreOfTheImage)
{
    // The 534-wide image loses (534 - 300) / 2 = 117 pixels on each side. A 150x150 frame still
    // gives a 300x300 crop: the frame sets the aspect, and the crop is in image pixels.
    const struct {
        const char* name;
        QSize image;
        QSizeF frame;
        QRectF crop;
    } cases[] = {
        {"wide image, square frame", {534, 300}, {300, 300}, {117, 0, 300, 300}},
        {"tall image, square frame", {300, 534}, {150, 150}, {0, 117, 300, 300}},
        {"same aspect", {600, 400}, {300, 200}, {0, 0, 600, 400}},
        {"empty frame: whole image", {600, 400}, {}, {0, 0, 600, 400}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::centreCrop(c.image, c.frame), c.crop) << c.name;
    }
}

TEST(VideoCoverPolicy, OnlyFilesAndWebAddressesArePlayed)
{
    const struct {
        const char* url;
        bool playable;
    } cases[] = {
        {"file:///tmp/loop.webm", true},   {"https://video.example.com/a.m3u8", true},
        {"HTTP://video.example.com/a.mp4", true}, {"ftp://video.example.com/a.mp4", false},
        {"data:video/mp4;base64,AAAA", false},  {"rtsp://camera/stream", false},
        {"/tmp/loop.webm", false},          {"https:///no-host", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::playableAddress(QUrl(QString::fromUtf8(c.url))), c.playable) << c.url;
    }
}

} // namespace
