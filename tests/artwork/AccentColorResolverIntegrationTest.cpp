/*
 * Runs the accent colour resolver against a real artwork service, real PNG files and a real worker
 * thread, with QCoro::waitFor blocking until an answer is in. A table of three operations lets one
 * test body cover colour, luminance and samples, since each answer is reduced to a single weight
 * that tells a red cover from a green or blue one. Several tests repeat a key with a different
 * file: the first file's colour means the answer was kept, the second's that the cover was read
 * again.
 */
#include "artwork/AccentColorResolver.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <functional>

using namespace larkspin;

namespace {

// Red, green and blue covers differ in every reading; this weight tells
// them apart whichever operation answered.
double weight(double red, double green, double blue) { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
// What weight() gives for a pure cover, such as weight(0, 1, 0) = 0.7152. Pure colours pass the
// accent's saturation and brightness steps unchanged, capped at 1, so all three operations agree
// on these numbers.
constexpr double kRed = 0.2126;
constexpr double kGreen = 0.7152;
constexpr double kBlue = 0.0722;

struct Operation {
    const char* name;
    std::function<std::optional<double>(AccentColorResolver&, QString key, QString path)> read;
};

const Operation kOperations[] = {
    {"resolveColor",
     [](AccentColorResolver& r, QString key, QString path) -> std::optional<double> {
         const auto colour = QCoro::waitFor(r.resolveColor(key, path, QString()));
         return colour ? std::optional(weight(colour->redF(), colour->greenF(), colour->blueF())) : std::nullopt;
     }},
    {"averageLuminance",
     [](AccentColorResolver& r, QString key, QString path) {
         return QCoro::waitFor(r.averageLuminance(key, path, QString()));
     }},
    {"coverSamples",
     [](AccentColorResolver& r, QString key, QString path) -> std::optional<double> {
         const auto samples = QCoro::waitFor(r.coverSamples(key, path, QString()));
         return samples ? std::optional(weight(samples->front().red, samples->front().green, samples->front().blue))
                        : std::nullopt;
     }},
};

// Gives each test its own service, settings file and three covers under the base's path().
// Resolvers are made inside the test bodies, so they are gone before the service they were built
// on.
class AccentColorResolverTest : public larkspin::test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        ArtworkService::Options options;
        options.settingsPath = path(QStringLiteral("settings.ini"));
        artwork = std::make_unique<ArtworkService>(network, clock, options);
        red = cover(QStringLiteral("red.png"), qRgb(255, 0, 0));
        green = cover(QStringLiteral("green.png"), qRgb(0, 255, 0));
        blue = cover(QStringLiteral("blue.png"), qRgb(0, 0, 255));
    }

    QString cover(const QString& name, QRgb colour)
    {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(QColor::fromRgba(colour));
        const QString file = path(name);
        // PNG is lossless, so the colour read back is exact. EXPECT is used because ASSERT needs a
        // function returning void.
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }

    // Threads of this process named as the resolver names its queue's worker.
    static int accentWorkers()
    {
        int count = 0;
        // Linux lists one directory per thread here, with the thread's name and a newline in its
        // comm file, hence the trimming.
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QFileInfo& task : tasks.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(task.filePath() + QStringLiteral("/comm"));
            // Linux keeps 15 characters of a thread name, and this one is exactly 15, so it
            // arrives uncut. A thread that ends between listing and opening is not counted.
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Larkspin.accent") {
                ++count;
            }
        }
        return count;
    }

    // Members are destroyed in reverse order, so the service goes before the network manager and
    // clock it was built with.
    ManualClock clock;
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> artwork;
    QString red, green, blue;
};

} // namespace

TEST_F(AccentColorResolverTest, KeepsEachAnswerUnderTheTrimmedKeyWhateverThePathsSayLater)
{
    AccentColorResolver resolver(*artwork);
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const QString key = QStringLiteral("cover-%1").arg(QLatin1String(op.name));
        const auto first = op.read(resolver, QStringLiteral(" \t") + key + QStringLiteral("\r\n"), red);
        ASSERT_TRUE(first.has_value());
        EXPECT_NEAR(*first, kRed, 1e-3);
        // Only a kept answer can still be red, as this path leads to the blue file.
        const auto again = op.read(resolver, key, blue);
        ASSERT_TRUE(again.has_value());
        EXPECT_NEAR(*again, kRed, 1e-3);
    }
    const auto samples = QCoro::waitFor(resolver.coverSamples(QStringLiteral("cover-coverSamples"), blue, QString()));
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(samples->size(), 576u);
}

// A session that never reads a cover's colours (the compact layout alone)
// keeps no idle worker thread for them.
TEST_F(AccentColorResolverTest, StartsItsWorkerWithTheFirstCoverToRead)
{
    const int before = accentWorkers();
    {
        AccentColorResolver resolver(*artwork);
        EXPECT_EQ(accentWorkers(), before);
        EXPECT_FALSE(QCoro::waitFor(resolver.resolveColor(QStringLiteral("  "), red, QString())).has_value());
        EXPECT_EQ(accentWorkers(), before) << "a blank key reads nothing";
        ASSERT_TRUE(QCoro::waitFor(resolver.resolveColor(QStringLiteral("red"), red, QString())).has_value());
        EXPECT_EQ(accentWorkers(), before + 1);
    }
    // The worker ends once its last job's hand-back has reached this thread.
    EXPECT_TRUE(test::waitUntil([&] { return accentWorkers() == before; }, test::kPeerBudgetMs))
        << accentWorkers() << " workers left";
}

TEST_F(AccentColorResolverTest, BlankKeyAnswersNoneAndLoadsNothing)
{
    AccentColorResolver resolver(*artwork);
    for (const Operation& op : kOperations) {
        for (const QString& key : {QString(), QStringLiteral("   "), QStringLiteral("\n\t \r\n")}) {
            SCOPED_TRACE(op.name);
            EXPECT_FALSE(op.read(resolver, key, red).has_value());
        }
    }
    // Nine calls were given a readable file, yet no decoded image reached the service's cache.
    EXPECT_EQ(artwork->imageCache().totalBytes(), 0);
}

TEST_F(AccentColorResolverTest, FailureIsNotKeptSoTheNextCallReadsTheCover)
{
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString transparent = path(QStringLiteral("clear.png"));
    ASSERT_TRUE(clear.save(transparent, "PNG"));

    AccentColorResolver resolver(*artwork);
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const QString key = QStringLiteral("missing-%1").arg(QLatin1String(op.name));
        const QString late = path(key + QStringLiteral(".png"));
        // The file does not exist yet. The same key and path must succeed once it does, so neither
        // may be remembered as failed.
        EXPECT_FALSE(op.read(resolver, key, late).has_value());
        // QFile::copy refuses to overwrite, so each operation needs a file name of its own.
        ASSERT_TRUE(QFile::copy(green, late));
        const auto found = op.read(resolver, key, late);
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR(*found, kGreen, 1e-3);
    }
    // A transparent cover has no accent and no samples; the key stays free.
    for (const Operation& op : {kOperations[0], kOperations[2]}) {
        // averageLuminance is left out because a transparent cover has an answer there, 0.0, which
        // would fill the key.
        SCOPED_TRACE(op.name);
        const QString key = QStringLiteral("clear-%1").arg(QLatin1String(op.name));
        EXPECT_FALSE(op.read(resolver, key, transparent).has_value());
        const auto found = op.read(resolver, key, blue);
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR(*found, kBlue, 1e-3);
    }
}

TEST_F(AccentColorResolverTest, PastItsBoundEachCacheDropsTheLeastRecentlyUsedKey)
{
    AccentColorResolver::Bounds bounds;
    bounds.colors = 2;
    bounds.luminances = 2;
    // Samples are bounded by bytes, not by count; this is room for two full covers of 576 samples.
    bounds.sampleBytes = 2 * 576 * qint64(sizeof(ColorSample));
    AccentColorResolver resolver(*artwork, bounds);
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        ASSERT_TRUE(op.read(resolver, QStringLiteral("a"), red));
        ASSERT_TRUE(op.read(resolver, QStringLiteral("b"), red));
        ASSERT_TRUE(op.read(resolver, QStringLiteral("a"), red)); // a is now the more recent
        ASSERT_TRUE(op.read(resolver, QStringLiteral("c"), red)); // b goes
        // The order of these checks matters. Reading a and c are hits that leave a the older;
        // reading b is a miss that loads the green file and pushes a out. Asked first, b would
        // have evicted a before a was checked.
        EXPECT_NEAR(*op.read(resolver, QStringLiteral("a"), green), kRed, 1e-3);
        EXPECT_NEAR(*op.read(resolver, QStringLiteral("c"), green), kRed, 1e-3);
        EXPECT_NEAR(*op.read(resolver, QStringLiteral("b"), green), kGreen, 1e-3);
    }
    const AccentColorResolver::Occupancy held = resolver.occupancy();
    EXPECT_EQ(held.colors, 2);
    EXPECT_EQ(held.luminances, 2);
    EXPECT_EQ(held.sampleCovers, 2);
    EXPECT_EQ(held.sampleBytes, bounds.sampleBytes);
}

TEST_F(AccentColorResolverTest, DroppedCallerStillLeavesItsAnswerCached)
{
    AccentColorResolver resolver(*artwork);
    resolver.resolveColor(QStringLiteral("dropped"), red, QString()); // its task is destroyed at once
    // The queue is serial: once this answer is back, the dropped one is too.
    ASSERT_TRUE(QCoro::waitFor(resolver.resolveColor(QStringLiteral("other"), blue, QString())));
    EXPECT_EQ(resolver.occupancy().colors, 2);
    const auto kept = QCoro::waitFor(resolver.resolveColor(QStringLiteral("dropped"), green, QString()));
    ASSERT_TRUE(kept.has_value());
    // Red 255 can only come from the dropped call, since the path just given leads to the green
    // file.
    EXPECT_EQ(kept->red(), 255);
}

TEST_F(AccentColorResolverTest, CallsWaitingWhenTheResolverGoesAnswerNone)
{
    // Held by pointer so that it can go before either task is waited for. The tasks outlive it and
    // must still finish, with no answer; otherwise waitFor would keep waiting.
    auto resolver = std::make_unique<AccentColorResolver>(*artwork);
    auto colour = resolver->resolveColor(QStringLiteral("k"), red, QString());
    auto samples = resolver->coverSamples(QStringLiteral("k"), red, QString());
    resolver.reset();
    EXPECT_FALSE(QCoro::waitFor(colour).has_value());
    EXPECT_FALSE(QCoro::waitFor(samples).has_value());
}
