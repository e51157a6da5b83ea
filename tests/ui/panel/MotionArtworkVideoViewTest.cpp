// The motion video item on real GStreamer, over videos made for the test.
#include "ui/panel/MotionArtworkVideo.h"

#include "playback/GstVideoLoop.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/panel/LoopVideoFiles.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

// Puts the item into a window that is never shown, so the tests go by the frames the item has
// taken, its pipeline and its signals, not by pixels on a screen.
class MotionArtworkVideoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test starts without a
        // directory to write its videos to.
        ASSERT_TRUE(dir.isValid());
        video = new MotionArtworkVideo(window.contentItem());
        video->setSize(QSizeF(48, 48));
    }

    // The item takes addresses, not paths: a bare "loop.webm" is one of the cases that must fail.
    QString file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)).toString(); }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failed
    // write the address is returned all the same.
    QString loopVideo()
    {
        const QString error = writeLoopVideo(dir.filePath(QStringLiteral("loop.webm")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return file(QStringLiteral("loop.webm"));
    }

    // Gives -1 without a pipeline, which keeps that apart from a pipeline still in its first
    // round, at 0.
    int loops() const { return video->pipeline() ? video->pipeline()->loops() : -1; }

    // Counts the item's failure reports from now on.
    std::shared_ptr<int> countFailures()
    {
        // Shared with the connection's lambda, so the counter lives as long as either the test or
        // the connection needs it.
        auto count = std::make_shared<int>(0);
        QObject::connect(video, &MotionArtworkVideo::failed, video, [count] { ++*count; });
        return count;
    }

    // Declared before the window and so removed after it: the files outlast the item that plays
    // them.
    QTemporaryDir dir;
    QQuickWindow window;
    MotionArtworkVideo* video = nullptr; // the window's content item owns it
};

TEST_F(MotionArtworkVideoViewTest, TheVideoStartsAgainAtItsEndAndFramesKeepComing)
{
    const auto failed = countFailures();
    video->setPlaying(true);
    video->setUrl(loopVideo());
    // Twelve pictures: three rounds bring more than twice as many.
    ASSERT_TRUE(waitUntil([this] { return loops() >= 3 && video->framesTaken() > 24; }, kPeerBudgetMs))
        << "loops " << loops() << ", frames " << video->framesTaken();
    // Reaching the end of the video must not be taken for a failure.
    EXPECT_EQ(*failed, 0);
}

TEST_F(MotionArtworkVideoViewTest, TheSameAddressLoadsOnceAndAnEmptyOneReleasesThePipeline)
{
    int urls = 0;
    QObject::connect(video, &MotionArtworkVideo::urlChanged, [&urls] { ++urls; });
    const QString address = loopVideo();
    video->setPlaying(true);
    video->setUrl(address);
    const GstVideoLoop* first = video->pipeline();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([this] { return video->framesTaken() > 0; }, kPeerBudgetMs));
    video->setUrl(QString(address)); // an equal copy, as a binding delivers it
    // The same pointer shows that the running pipeline was kept rather than built again for an
    // equal address.
    EXPECT_EQ(video->pipeline(), first);
    EXPECT_EQ(urls, 1);

    video->setUrl(QString());
    EXPECT_EQ(video->pipeline(), nullptr);
    video->setUrl(address);
    // Compared with null only, since a new pipeline may be given the memory of the released one
    // and then equal the old pointer.
    EXPECT_NE(video->pipeline(), nullptr) << "loaded afresh";
}

TEST_F(MotionArtworkVideoViewTest, WhatCannotPlayIsReportedOnce)
{
    // A sound file that is valid in itself, so what makes it fail is the lack of a picture.
    ASSERT_TRUE(writeSong(dir.filePath(QStringLiteral("song.wav"))).isEmpty());
    QFile text(dir.filePath(QStringLiteral("notes.webm")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name says webm but the content is 4096 times the same letter: the content has to decide.
    text.write(QByteArray(4096, 'x'));
    text.close();
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"not a video at all", file(QStringLiteral("notes.webm"))},
        {"a song without a picture", file(QStringLiteral("song.wav"))},
        {"no such file", file(QStringLiteral("gone.webm"))},
        {"another scheme", QStringLiteral("ftp://video.example.com/loop.webm")},
        {"not an address", QStringLiteral("loop.webm")},
    };
    for (const auto& c : cases) {
        // Emptied before the new counter is connected, so each case starts without the pipeline of
        // the one before.
        video->setUrl(QString());
        const auto failed = countFailures();
        video->setPlaying(true);
        video->setUrl(c.url);
        EXPECT_EQ(*failed, 0) << c.name << ": reported on a later turn, never from inside the setter";
        ASSERT_TRUE(waitUntil([&] { return *failed > 0; }, kPeerBudgetMs)) << c.name;
        // Whatever else the pipeline says about it is not reported again.
        EXPECT_FALSE(waitUntil([&] { return *failed > 1; }, 300)) << c.name;
        // Takes off this round's counter, as the next round connects its own to the same item.
        QObject::disconnect(video, &MotionArtworkVideo::failed, video, nullptr);
        video->setPlaying(false);
    }
}

TEST_F(MotionArtworkVideoViewTest, AFailureOfAnEarlierAddressIsNotReportedForTheNextOne)
{
    // A failure is reported on a later turn, so the first address's may still be on its way when
    // the second is set. It must then be dropped, or a good video would be blamed for it.
    const auto failed = countFailures();
    video->setUrl(QStringLiteral("ftp://video.example.com/loop.webm"));
    video->setUrl(loopVideo());
    video->setPlaying(true);
    ASSERT_TRUE(waitUntil([this] { return video->framesTaken() > 3; }, kPeerBudgetMs));
    EXPECT_EQ(*failed, 0);
}

TEST_F(MotionArtworkVideoViewTest, NotPlayingHoldsThePictureAndPlayingResumes)
{
    // A paused video shows its first picture.
    video->setUrl(loopVideo());
    ASSERT_TRUE(waitUntil([this] { return video->framesTaken() > 0; }, kPeerBudgetMs));

    video->setPlaying(true);
    ASSERT_TRUE(waitUntil([this] { return video->framesTaken() > 5; }, kPeerBudgetMs));
    video->setPlaying(false);
    // A frame already on its way may still land; after it, none.
    int held = video->framesTaken();
    // Each late frame raises the mark and starts another wait; 150 ms without a frame ends the
    // loop, and the longer check after it starts from a settled count.
    while (waitUntil([&] { return video->framesTaken() > held; }, 150)) {
        held = video->framesTaken();
    }
    EXPECT_FALSE(waitUntil([&] { return video->framesTaken() > held; }, 500)) << "no frames while paused";

    video->setPlaying(true);
    // Counted from the mark taken while paused, so frames from before the pause cannot satisfy it.
    ASSERT_TRUE(waitUntil([&] { return video->framesTaken() > held + 5; }, kPeerBudgetMs));
}

TEST_F(MotionArtworkVideoViewTest, AHugeOrAnEmptyItemKeepsThePictureComing)
{
    const auto failed = countFailures();
    // At four bytes a pixel a picture of this size would take four terabytes, so the item cannot
    // simply ask the pipeline for its own size.
    video->setSize(QSizeF(1e6, 1e6));
    video->setPlaying(true);
    video->setUrl(loopVideo());
    ASSERT_TRUE(waitUntil([this] { return video->framesTaken() > 3; }, kPeerBudgetMs));
    video->setSize(QSizeF(0, 0));
    // Read after the item shrank to nothing, so the frames counted from here on arrive at the new
    // size.
    const int before = video->framesTaken();
    // A failure ends the wait as well, so it shows up at once instead of after the whole time
    // limit; the two checks below tell which of the two happened.
    ASSERT_TRUE(waitUntil([&] { return video->framesTaken() > before + 3 || *failed > 0; }, kPeerBudgetMs));
    EXPECT_EQ(*failed, 0) << "a new size mid-stream is negotiated, never a failure";
    EXPECT_GT(video->framesTaken(), before + 3);
}

} // namespace
} // namespace larkspin::test
