/*
 * Checks that a brand logo is offered as a local file address when its image loads from the given
 * folder, and otherwise reads as an empty string and leaves a log line. Each test builds a
 * BrandMarks on a temporary folder, asks it for both marks, then compares what was collected in
 * BrandMarkLog.
 */
#include "ui/chrome/BrandMarks.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

struct BrandMarkLog {
    QStringList lines;
    // The function captures this log by pointer, so the log must stay in place for as long as a
    // BrandMarks may call it.
    BrandMarks::LogFunction function()
    {
        return [this](const QString& message, const QString& category) { lines << category + QLatin1Char(' ') + message; };
    }
};

TEST(BrandMarks, AMissingLogoIsLoggedOnceAndReadsAsAbsent)
{
    QTemporaryDir empty;
    BrandMarkLog log;
    const BrandMarks marks(log.function(), empty.path());
    EXPECT_EQ(marks.spotifyMark(), QString());
    EXPECT_EQ(marks.spotifyMark(), QString());
    EXPECT_EQ(marks.youtubeMark(), QString());
    EXPECT_EQ(marks.youtubeMark(), QString());
    EXPECT_EQ(log.lines, (QStringList{
                             QStringLiteral("spotify-bridge spotify brand mark failed to load from bundle — falling back to symbol"),
                             QStringLiteral("youtube youtube brand mark failed to load from bundle — falling back to symbol"),
                         }));
}

TEST(BrandMarks, ALogoThatLoadsIsOfferedByAddressAndAnEmptyFileIsNot)
{
    QTemporaryDir folder;
    QImage logo(8, 8, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    const QString spotifyPath = folder.filePath(QString::fromLatin1(BrandMarks::spotifyFile));
    ASSERT_TRUE(logo.save(spotifyPath));
    // The file exists but holds no bytes, so this case fails if mere existence is taken for a
    // logo.
    QFile empty(folder.filePath(QString::fromLatin1(BrandMarks::youtubeFile)));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    BrandMarkLog log;
    const BrandMarks marks(log.function(), folder.path());
    EXPECT_EQ(marks.spotifyMark(), QUrl::fromLocalFile(spotifyPath).toString());
    EXPECT_EQ(marks.youtubeMark(), QString());
    EXPECT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.value(0).startsWith(QStringLiteral("youtube "))) << log.lines.value(0).toStdString();
}

} // namespace
