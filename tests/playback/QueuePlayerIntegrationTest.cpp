#include "playback/GstLocalAudioPlayer.h"
#include "playback/QueuePlayer.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/RealTimeWait.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// Short songs of three kinds played through the real GStreamer player into a
// sound server of the test's own, as on a desktop: each must end about its
// length after it started, whether it was opened or handed over.
class QueuePlayerThroughGStreamer : public ::testing::Test {
protected:
    static constexpr double kSongSeconds = 3.0;
    // Room for a loaded machine's slow start of a file (the sound server
    // alone has been seen to take 1.7 s); a song that sits silent as long as
    // the one before it played does not fit in it.
    static constexpr double kSlackSeconds = 2.5;

    void SetUp() override
    {
        if (!test::PrivateSoundServer::available() || !test::haveSox() || !test::haveFfmpeg()) {
            GTEST_SKIP() << "needs pulseaudio, sox and ffmpeg (scripts/install-deps)";
        }
        ASSERT_TRUE(folder_.isValid());
        const QString failed = sound_.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        const QString flac = folder_.filePath(QStringLiteral("one.flac"));
        const QString mp3 = folder_.filePath(QStringLiteral("two.mp3"));
        const QString m4a = folder_.filePath(QStringLiteral("three.m4a"));
        ASSERT_TRUE(test::writeFlac(flac, kSongSeconds));
        ASSERT_TRUE(writeToneMp3(mp3, kSongSeconds));
        ASSERT_TRUE(test::writeM4a(m4a, kSongSeconds));
        for (const QString& file : {flac, mp3, m4a}) {
            tracks_.append(Track{.id = QFileInfo(file).fileName(), .title = QFileInfo(file).baseName(),
                                 .sourceURL = file});
        }
        queue_ = std::make_unique<QueuePlayer>(
            std::make_unique<GstLocalAudioPlayer>(),
            QueuePlayer::Source{.resolve = [](const Track& track) { return std::optional(track.sourceURL); }});
        QObject::connect(queue_.get(), &QueuePlayer::currentFinished, [this](const Track& track, bool handedOver) {
            ends_.append(End{track.id, handedOver, clock_.elapsed() / 1000.0});
        });
        QObject::connect(queue_.get(), &QueuePlayer::currentFailed,
                         [this](int) { failures_.append(queue_->entry()->id); });
    }

    void TearDown() override
    {
        queue_.reset();
        sound_.stop();
    }

    static bool writeToneMp3(const QString& path, double seconds)
    {
        return QProcess::execute(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=330:sample_rate=44100"), QStringLiteral("-t"),
                                  QString::number(seconds), path})
               == 0;
    }

    // Plays the queue from its first song and waits for the last one's end.
    void playThrough()
    {
        queue_->setQueue(tracks_, 0);
        clock_.start();
        ASSERT_TRUE(queue_->open());
        const bool ended = test::waitUntil(
            [this] { return ends_.size() == tracks_.size() || !failures_.isEmpty(); },
            int((kSongSeconds + kSlackSeconds) * tracks_.size() * 1000) + 20'000);
        ASSERT_TRUE(failures_.isEmpty()) << failures_.first().toStdString() << " failed";
        ASSERT_TRUE(ended) << "only " << ends_.size() << " of " << tracks_.size() << " songs ended";
    }

    // How long each song played: from the end before it (the first from its start).
    QList<double> playTimes() const
    {
        QList<double> times;
        double from = 0;
        for (const End& end : ends_) {
            times.append(end.atSeconds - from);
            from = end.atSeconds;
        }
        return times;
    }

    struct End {
        QString id;
        bool handedOver = false;
        double atSeconds = 0;
    };

    QTemporaryDir folder_;
    test::PrivateSoundServer sound_;
    QList<Track> tracks_;
    std::unique_ptr<QueuePlayer> queue_;
    QElapsedTimer clock_;
    QList<End> ends_;
    QStringList failures_;
};

TEST_F(QueuePlayerThroughGStreamer, EverySongOfTheQueueEndsOnTimeWhetherOpenedOrHandedOver)
{
    playThrough();
    ASSERT_EQ(ends_.size(), 3);
    const QList<double> times = playTimes();
    for (qsizetype i = 0; i < ends_.size(); ++i) {
        SCOPED_TRACE(ends_[i].id.toStdString());
        EXPECT_EQ(ends_[i].id, tracks_[i].id);
        // Every song but the last hands over to the one prepared after it.
        EXPECT_EQ(ends_[i].handedOver, i + 1 < ends_.size());
        EXPECT_GT(times[i], kSongSeconds - 0.5);
        EXPECT_LT(times[i], kSongSeconds + kSlackSeconds);
    }
    EXPECT_FALSE(queue_->hasItem()) << "the last song's end leaves the player empty";
}

} // namespace
} // namespace larkspin
