#include "playback/GstLocalAudioPlayer.h"
#include "playback/QueuePlayer.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/RealTimeWait.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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
    // Long enough that a stall of the sound server leaves most steps moving,
    // short enough to end inside a six-second song at 1.5x.
    static constexpr int kMeasureMs = 2000;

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

    // Seconds of the song per real second while it moves, over `spanMs` of
    // the current song: the median over short steps, so that a stall of the
    // sound server (the song stands, then moves on at its speed) does not
    // count. The song's end ends the measure early (a step across it reads
    // the next song's smaller position and is never counted). None when it
    // moved in fewer than three steps.
    std::optional<double> measuredRate(int spanMs)
    {
        const qsizetype song = ends_.size();
        QElapsedTimer span;
        span.start();
        std::vector<double> rates;
        double lastPosition = queue_->position();
        qint64 lastAt = span.nsecsElapsed();
        test::waitUntil(
            [&] {
                const double position = queue_->position();
                const qint64 at = span.nsecsElapsed();
                if (at - lastAt >= 80'000'000) {
                    if (position > lastPosition + 0.01) {
                        rates.push_back((position - lastPosition) / (double(at - lastAt) / 1e9));
                    }
                    lastPosition = position;
                    lastAt = at;
                }
                return span.elapsed() >= spanMs || ends_.size() != song;
            },
            spanMs + 1000);
        if (rates.size() < 3) {
            return std::nullopt;
        }
        std::sort(rates.begin(), rates.end());
        return rates[rates.size() / 2];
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

TEST_F(QueuePlayerThroughGStreamer, AtOneAndAHalfTheSongAndItsPositionMoveAtThatSpeedAlsoAfterAHandOver)
{
    // Longer first two songs: the speed changes through a flushing seek,
    // after which the position takes a few steps to settle, and each song is
    // measured once it has; a loaded machine may reach the handed-over song
    // late, and it must still be playing then.
    for (int i = 0; i < 2; ++i) {
        const QString longer = folder_.filePath(QStringLiteral("long%1.flac").arg(i));
        ASSERT_TRUE(test::writeFlac(longer, 2 * kSongSeconds));
        tracks_[i].sourceURL = longer;
    }
    queue_->setQueue(tracks_, 0);
    clock_.start();
    ASSERT_TRUE(queue_->open());
    ASSERT_TRUE(test::waitUntil([this] { return queue_->position() > 0.1; }, test::kPeerBudgetMs));
    // Chosen while the first song plays and the second one waits its turn.
    queue_->setEngineRate(1.5);
    const double changedAt = queue_->position();
    ASSERT_TRUE(test::waitUntil([&] { return queue_->position() > changedAt + 0.75; }, test::kPeerBudgetMs));
    const std::optional<double> first = measuredRate(kMeasureMs);
    ASSERT_TRUE(first.has_value()) << "the first song did not move";
    EXPECT_NEAR(*first, 1.5, 0.2);

    ASSERT_TRUE(test::waitUntil([this] { return !ends_.isEmpty() || !failures_.isEmpty(); }, 20'000));
    ASSERT_TRUE(failures_.isEmpty());
    // Past the stream's start, where a loaded sound server has been seen to
    // hold a new stream still for over half a second.
    ASSERT_TRUE(test::waitUntil([this] { return queue_->position() > 0.5 || ends_.size() > 1; }, 20'000));
    const std::optional<double> second = measuredRate(kMeasureMs);
    ASSERT_TRUE(second.has_value()) << "the handed-over song did not move";
    EXPECT_NEAR(*second, 1.5, 0.2);

    ASSERT_TRUE(test::waitUntil([this] { return ends_.size() == tracks_.size() || !failures_.isEmpty(); }, 20'000));
    const QList<double> times = playTimes();
    // At 1.5x a song lasts two thirds of its length.
    EXPECT_LT(times[1], 2 * kSongSeconds / 1.5 + kSlackSeconds);
    EXPECT_LT(times[2], kSongSeconds / 1.5 + kSlackSeconds);
}

} // namespace
} // namespace larkspin
