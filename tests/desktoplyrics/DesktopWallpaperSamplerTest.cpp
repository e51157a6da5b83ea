/*
 * Tests how a colour is taken from the desktop picture behind the lyrics. Asking for a colour
 * answers at once with what is known and requests a sample if the picture or the layout differs;
 * the sample is taken in the background and lands through the event loop, where it is logged and
 * the owner called. SamplerRig puts a sampler over fakes and painted files, and settle has to run
 * between asking and expecting a new answer. Cropping, turning and undecodable files are mostly
 * tested on the static read, without that round trip.
 */
#include "desktoplyrics/DesktopWallpaperSampler.h"

#include "platform/DesktopPicture.h"
#include "platform/ScreenWindows.h"
#include "tests/support/HostileFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace larkspin;

namespace {

// Tests edit the map directly, and the next request sees the new path. A screen without an entry
// has no picture.
class SamplerTestPicture final : public DesktopPicture {
public:
    std::optional<QString> pictureFile(const QString& screenName) const override
    {
        const auto it = files.constFind(screenName);
        return it == files.cend() ? std::nullopt : std::optional(*it);
    }
    QHash<QString, QString> files;
};

// Has no windows to offer; these tests use it just to announce a workspace switch.
class SamplerTestWindows final : public ScreenWindows {
public:
    std::optional<QList<ScreenWindow>> list() const override { return std::nullopt; }
    void switchWorkspace() { emit currentWorkspaceChanged(); }
};

// The list stays empty because the screen is handed over with each request for a colour; here the
// screens matter for their change signal.
class SamplerTestScreens final : public DesktopScreenList {
public:
    QList<DesktopScreen> screens() const override { return {}; }
    void reconfigure() { emit changed(); }
};

// Channels run from 0 to 1, and a picture of one pure colour has to come back exactly equal.
const DesktopLyricsColour samplerRed{1, 0, 0};
const DesktopLyricsColour samplerBlue{0, 0, 1};

// A sampler over fakes, one screen and a folder of pictures.
struct SamplerRig {
    SamplerRig()
    {
        EXPECT_TRUE(folder.isValid());
        // Captures the rig's address, so a rig must stay where it was made and not be copied.
        sampler.onChange = [this] { ++changes; };
        screen.displayID = 7;
        // The name is the key into picture.files, while the display number, 7, is what shows in
        // the log lines.
        screen.name = QStringLiteral("DP-1");
        // 16:10, the same shape as the 160 × 100 pictures paint makes by default, so those are not
        // cropped.
        screen.frame = {0, 0, 1600, 1000};
    }

    // A picture of one colour; its modification time kept when asked, so
    // that only a new sample can tell the new content.
    QString paint(const QString& name, const QColor& colour, bool keepTime = false, QSize size = {160, 100})
    {
        const QString path = folder.filePath(name);
        // Read before saving replaces the file. For a file that does not exist yet there is no
        // time to keep, so keepTime is meant for repainting.
        const QDateTime before = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "PNG"));
        if (keepTime) {
            QFile file(path);
            // Setting the time needs an open file, and ReadWrite, unlike WriteOnly alone, leaves
            // the content in place.
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
        }
        return path;
    }

    // Shifts the time by whole seconds, so a change shows however coarsely the file system stores
    // times, and without waiting. It returns nothing because ASSERT_TRUE leaves the function with
    // a bare return.
    static void touch(const QString& path, int seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime before = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
        ASSERT_TRUE(file.setFileTime(before.addSecs(seconds), QFileDevice::FileModificationTime));
    }

    // Lets every sample asked for so far arrive.
    void settle()
    {
        // Waiting finishes the background work; the result then sits in the event queue until
        // events are processed. Both steps are needed, in this order.
        sampler.waitForSamples();
        QCoreApplication::processEvents();
    }

    // More than a getter: the call is also what asks for a sample, so tests call it even where
    // they ignore the answer.
    std::optional<DesktopLyricsColour> colour() { return sampler.colour(7, screen, text); }

    QTemporaryDir folder;
    SamplerTestPicture picture;
    SamplerTestWindows windows;
    SamplerTestScreens screens;
    QStringList logged;
    // Declared after the fakes and logged, which it refers to, so it is built after them and
    // destroyed first. The log joins category and message, and the message itself begins with
    // "desktop: ", hence the doubled word in the expected lines.
    DesktopWallpaperSampler sampler{picture, windows, screens, [this](const QString& message, const QString& category) {
                                        logged << category + QStringLiteral(": ") + message;
                                    }};
    int changes = 0;
    DesktopScreen screen;
    // In fractions of the screen, not points: from 10 % to 90 % of its width here.
    FrameRect text{0.1, 0.7, 0.8, 0.2};
};

// The rig is a struct of its own so that a test can also make a fresh one for each case in a loop.
class WallpaperSamplerTest : public ::testing::Test, protected SamplerRig {};

} // namespace

TEST_F(WallpaperSamplerTest, TheFirstAnswerIsNoneAndTheSampleIsTakenOnceForTheSameRequest)
{
    picture.files[QStringLiteral("DP-1")] = paint(QStringLiteral("red.png"), Qt::red);
    sampler.start();
    EXPECT_FALSE(colour());
    // Asked twice before the first sample lands, yet one change and one line follow: the same
    // request is not queued again.
    EXPECT_FALSE(colour());
    EXPECT_EQ(changes, 0);

    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logged, QStringList{QStringLiteral("desktop: desktop: wallpaper sampled display=7 read=true")});
    EXPECT_EQ(colour(), samplerRed);

    // New content under the same name and time is not looked at again.
    paint(QStringLiteral("red.png"), Qt::blue, true);
    // The file is blue by now, so red shows that the remembered colour was answered and the
    // content not read.
    EXPECT_EQ(colour(), samplerRed);
    settle();
    EXPECT_EQ(colour(), samplerRed);
    EXPECT_EQ(changes, 1);
}

TEST_F(WallpaperSamplerTest, AChangedRequestSamplesAgainWhileTheOldColourIsStillAnswered)
{
    struct Case {
        const char* what;
        std::function<void(SamplerRig&, const QString& path)> change;
        bool samplesAgain;
    };
    // What makes a new request is the file, its time, the text to a thousandth and the screen's
    // size. Moving y from 0.7 to 0.701 counts, moving it to 0.7004 does not. The screen's position
    // plays no part, since the text is placed relative to the screen, and a workspace switch
    // matters only if it brings another picture.
    const Case cases[] = {
        {"another picture file",
         [](SamplerRig& t, const QString&) {
             t.picture.files[QStringLiteral("DP-1")] = t.paint(QStringLiteral("other.png"), Qt::blue);
         },
         true},
        {"the same file modified", [](SamplerRig& t, const QString& path) { t.touch(path, 5); }, true},
        {"the text moved by a thousandth", [](SamplerRig& t, const QString&) { t.text.y += 0.001; },
         true},
        {"the text moved by less than a thousandth",
         [](SamplerRig& t, const QString&) { t.text.y += 0.0004; }, false},
        {"another screen size", [](SamplerRig& t, const QString&) { t.screen.frame.width = 1920; }, true},
        {"the screen moved", [](SamplerRig& t, const QString&) { t.screen.frame.x = 1600; }, false},
        {"a workspace switch alone", [](SamplerRig& t, const QString&) { t.windows.switchWorkspace(); },
         false},
    };
    for (const Case& c : cases) {
        // A new sampler and folder per case, so no remembered colour or file time carries over.
        SamplerRig t;
        const QString path = t.paint(QStringLiteral("picture.png"), Qt::red);
        t.picture.files[QStringLiteral("DP-1")] = path;
        t.sampler.start();
        t.colour();
        t.settle();
        ASSERT_EQ(t.colour(), samplerRed) << c.what;

        // The content turns blue under an unchanged time, so the colour alone tells whether the
        // file was read again after the change.
        t.paint(QStringLiteral("picture.png"), Qt::blue, true);
        c.change(t, path);
        // This call notices the change and asks for the sample, but still answers with the old
        // colour, so the lyrics are not left without one meanwhile.
        EXPECT_EQ(t.colour(), samplerRed) << c.what;
        t.settle();
        EXPECT_EQ(t.colour(), c.samplesAgain ? samplerBlue : samplerRed) << c.what;
    }
}

TEST_F(WallpaperSamplerTest, ATransparentPictureTakesTheColourAwayAndSaysSoOnce)
{
    const QString path = paint(QStringLiteral("picture.png"), Qt::red);
    picture.files[QStringLiteral("DP-1")] = path;
    sampler.start();
    colour();
    settle();
    ASSERT_EQ(colour(), samplerRed);
    logged.clear();
    changes = 0;

    paint(QStringLiteral("picture.png"), Qt::transparent, true);
    // Painting kept the old time, so this shift of 5 s is what makes the request a new one.
    touch(path, 5);
    EXPECT_EQ(colour(), samplerRed);
    settle();
    EXPECT_FALSE(colour());
    EXPECT_EQ(logged, QStringList{QStringLiteral("desktop: desktop: wallpaper sampled display=7 read=false")});
    EXPECT_EQ(changes, 1);

    // Still nothing to read: nothing to say.
    touch(path, 10);
    // The changed time does ask for another sample. It again finds nothing, and going from no
    // colour to no colour is neither logged nor told.
    colour();
    settle();
    EXPECT_FALSE(colour());
    EXPECT_EQ(logged.size(), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(WallpaperSamplerTest, StoppedItAnswersNothingSamplesNothingAndDropsASampleInFlight)
{
    picture.files[QStringLiteral("DP-1")] = paint(QStringLiteral("red.png"), Qt::red);
    // Before start the call does not even ask, so nothing is there to land after settle.
    EXPECT_FALSE(colour());
    settle();
    EXPECT_FALSE(colour());
    EXPECT_TRUE(logged.isEmpty());

    sampler.start();
    colour();
    settle();
    ASSERT_EQ(colour(), samplerRed);

    // Stopping forgets the colour at once, with no event needing to be processed.
    sampler.stop();
    EXPECT_FALSE(colour());

    // A sample asked for just before a stop never lands.
    sampler.start();
    colour();
    // Stops between asking and landing. The counts below stay at 1, both from the red sample
    // before, so the late result was neither told nor logged.
    sampler.stop();
    settle();
    EXPECT_FALSE(colour());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(WallpaperSamplerTest, APictureWorkspaceOrScreenChangeCallsTheOwnerOnlyWhileRunning)
{
    const auto announce = [this] {
        emit picture.changed();
        windows.switchWorkspace();
        screens.reconfigure();
    };
    announce();
    EXPECT_EQ(changes, 0);
    sampler.start();
    // Starting twice must not connect twice: the three signals would then give six calls instead
    // of three.
    sampler.start();
    announce();
    EXPECT_EQ(changes, 3);
    sampler.stop();
    announce();
    EXPECT_EQ(changes, 3);
}

TEST_F(WallpaperSamplerTest, APictureIsCroppedAsItFillsTheScreen)
{
    // Red bands on the edges of a blue picture that is already small enough
    // to be averaged as it is.
    const auto banded = [this](QSize size, Qt::Orientation across, int band) {
        // Horizontal puts the bands on the left and right edges, Vertical on the top and bottom.
        // The middle stays blue, so any red in the sample must come from an edge.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        if (across == Qt::Horizontal) {
            painter.fillRect(0, 0, band, size.height(), Qt::red);
            painter.fillRect(size.width() - band, 0, band, size.height(), Qt::red);
        } else {
            painter.fillRect(0, 0, size.width(), band, Qt::red);
            painter.fillRect(0, size.height() - band, size.width(), band, Qt::red);
        }
        painter.end();
        // Cases with the same band width share a file name, which does no harm because each
        // picture is written just before it is read.
        const QString path = folder.filePath(QStringLiteral("banded-%1.png").arg(band));
        EXPECT_TRUE(image.save(path));
        return path;
    };
    struct Case {
        const char* what;
        QSize picture;
        Qt::Orientation across;
        int band;
        QSizeF screen;
        bool redSeen;
    };
    // The picture is scaled to fill the screen and its overhang cut off equally on both sides. A
    // height of 36 at 1.6 shows 57.6 of 64 columns, so (64 - 57.6) / 2 = 3.2 are lost: a band of 3
    // disappears, one of 4 leaves 0.8 of a column. For 3:2 on 16:9, 60 / (16/9) = 33.75 of 40 rows
    // show. A matching shape, or a screen size of zero, crops nothing.
    const Case cases[] = {
        // 16:9 on 16:10: the middle 90 % of the width, 3.2 of 64 columns
        // cropped each side.
        {"16:9 on 16:10, bands cropped", {64, 36}, Qt::Horizontal, 3, {1600, 1000}, false},
        {"16:9 on 16:10, bands reach in", {64, 36}, Qt::Horizontal, 4, {1600, 1000}, true},
        // 3:2 on 16:9: rows 3.125 to 36.875 of 40.
        {"3:2 on 16:9, bands cropped", {60, 40}, Qt::Vertical, 3, {1600, 900}, false},
        {"3:2 on 16:9, bands reach in", {60, 40}, Qt::Vertical, 4, {1600, 900}, true},
        {"the screen's own shape", {64, 40}, Qt::Vertical, 2, {1600, 1000}, true},
        {"no screen size: the rectangle as it is", {64, 36}, Qt::Horizontal, 3, {0, 0}, true},
    };
    for (const Case& c : cases) {
        const auto sampled =
            DesktopWallpaperSampler::read(banded(c.picture, c.across, c.band), c.screen, QRectF(0, 0, 1, 1));
        ASSERT_TRUE(sampled) << c.what;
        // Above zero, not above some share: a band just outside the crop must leave no trace, and
        // a sliver inside must show.
        EXPECT_EQ(sampled->red > 0, c.redSeen) << c.what;
        EXPECT_GT(sampled->blue, 0.5) << c.what;
    }
}

TEST_F(WallpaperSamplerTest, APictureTakenSidewaysIsTurnedAsTheCameraSaid)
{
    // Stored as 80 × 40, left half red, with the camera's note to turn it a
    // quarter clockwise: it shows 40 × 80 with red on top.
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is saved.
    QPainter(&image).fillRect(0, 0, 40, 40, Qt::red);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 95));
    }
    // An Exif segment right after the start marker: one entry, orientation 6.
    const QByteArray exif("\xff\xe1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2a\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    const QString path = folder.filePath(QStringLiteral("turned.jpg"));
    // The first two bytes are the start marker; the segment goes between them and the rest of the
    // picture.
    ASSERT_TRUE(test::writeBytes(path, jpeg.left(2) + exif + jpeg.mid(2)));

    // The top 40 % is 32 of the 80 turned rows, well inside the 40 red ones. Left unturned, the
    // picture would be cropped to columns 30 to 50 for this tall screen, half red and half blue,
    // and the red check would fail.
    const auto top = DesktopWallpaperSampler::read(path, {400, 800}, QRectF(0, 0, 1, 0.4));
    ASSERT_TRUE(top);
    // JPEG loses some precision, so the colours are held to bounds and not to exact values.
    EXPECT_GT(top->red, 0.8);
    EXPECT_LT(top->blue, 0.2);
}

TEST_F(WallpaperSamplerTest, APictureThatCannotBeDecodedHasNoColour)
{
    QByteArray png;
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // A bitmap header that names any size and carries no pixels.
    const auto bitmapClaiming = [](qint32 width, qint32 height) {
        // 54 bytes are the 14-byte file header and the 40-byte info header of a bitmap. The pixels
        // are said to start at 54, just where the data ends. With 32 bits a pixel, 60000 × 60000
        // claims 14.4 GB and 9000 × 9000 claims 324 MB from these few bytes.
        QByteArray header(54, '\0');
        header[0] = 'B';
        header[1] = 'M';
        qToLittleEndian<quint32>(54, header.data() + 10);
        qToLittleEndian<quint32>(40, header.data() + 14);
        qToLittleEndian<qint32>(width, header.data() + 18);
        qToLittleEndian<qint32>(height, header.data() + 22);
        qToLittleEndian<quint16>(1, header.data() + 26);
        qToLittleEndian<quint16>(32, header.data() + 28);
        return header;
    };
    const auto bytes = [](QByteArray content) {
        // The content is copied into the returned function, which runs later, when the loop
        // reaches its case.
        return [content](const QString& path) { return test::writeBytes(path, content); };
    };
    struct Case {
        const char* what;
        std::function<bool(const QString& path)> make;
    };
    // Each maker returns whether it could set up its path; the first makes nothing on purpose and
    // still succeeds. The last two would hang a plain read: opening a FIFO waits for a writer, and
    // /dev/zero never ends. The read has to come back with no colour for those as well.
    const Case cases[] = {
        {"missing", [](const QString&) { return true; }},
        {"empty", bytes({})},
        {"garbage", bytes(QByteArray("\x89PNG\r\n\x1a\n\x00\xff garbage", 19))},
        {"truncated", bytes(png.left(png.size() / 2))},
        {"a header of 60000 × 60000", bytes(bitmapClaiming(60000, 60000))},
        {"a header of 9000 × 9000 without pixels", bytes(bitmapClaiming(9000, 9000))},
        {"a header of a negative size", bytes(bitmapClaiming(-5, 0))},
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }},
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number follows the order of the table, and every path ends in .png whatever it
        // holds.
        const QString path = folder.filePath(QStringLiteral("bad-%1.png").arg(++n));
        ASSERT_TRUE(c.make(path)) << c.what;
        EXPECT_FALSE(DesktopWallpaperSampler::read(path, {1600, 1000}, QRectF(0, 0, 1, 1))) << c.what;
    }
    // And through the sampler: no colour, no call, one quiet answer.
    picture.files[QStringLiteral("DP-1")] = folder.filePath(QStringLiteral("bad-4.png"));
    sampler.start();
    colour();
    settle();
    EXPECT_FALSE(colour());
    // There was no colour before and there is none now, so the owner has nothing to redraw and is
    // not called.
    EXPECT_EQ(changes, 0);
}
