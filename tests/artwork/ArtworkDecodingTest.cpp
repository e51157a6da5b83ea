/*
 * Checks that image decoding refuses pictures whose header claims a huge size, along with damaged
 * or foreign data, both from memory and from a file. Small real images are encoded first; for the
 * forged ones only the header's size fields, and the PNG checksum over them, are overwritten, so
 * the pixel data stays tiny.
 */
#include "artwork/ArtworkImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

using namespace larkspin;

namespace {

QByteArray encoded(const char* format, int w = 8, int h = 8)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const char* data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            // The bracket is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The header claims w x h; the pixel data stays that of the 8 x 8 original.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray bytes = encoded("PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ...
    qToBigEndian(w, bytes.data() + 16);
    qToBigEndian(h, bytes.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes, offsets 12 to 28, and is stored at
    // 29. It must follow both size writes, or a decoder could refuse the file for its checksum
    // rather than its size.
    qToBigEndian(crc32(bytes.constData() + 12, 4 + 13), bytes.data() + 29); // a valid header checksum
    return bytes;
}

QByteArray jpegClaiming(quint16 w, quint16 h)
{
    QByteArray bytes = encoded("JPEG");
    // Starts after the two-byte start marker. The frame header's width ends at i + 8, which the
    // bound keeps inside the array.
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const auto marker = quint8(bytes[i + 1]);
        if (quint8(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // FF Cn, length (2), precision (1), height (2), width (2)
            qToBigEndian(h, bytes.data() + i + 5);
            qToBigEndian(w, bytes.data() + i + 7);
            return bytes;
        }
    }
    return {};
}

QByteArray bmpClaiming(qint32 w, qint32 h)
{
    QByteArray bytes = encoded("BMP");
    // BMP fields are little-endian: width at 18, after the 14-byte file header and a 4-byte
    // length, then height at 22.
    qToLittleEndian(w, bytes.data() + 18);
    qToLittleEndian(h, bytes.data() + 22);
    return bytes;
}

} // namespace

TEST(ArtworkImageDecoding, HeadersClaimingHugePicturesAreRefusedBeforeAllocation)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"png as made", encoded("PNG"), true},
        {"jpeg as made", encoded("JPEG"), true},
        {"png claiming 40000 x 40000", pngClaiming(40000, 40000), false},
        {"png claiming 5000 x 5000 (just over the limit)", pngClaiming(5000, 5000), false},
        {"jpeg claiming 65000 x 65000", jpegClaiming(65000, 65000), false},
        {"bmp claiming 50000 x 50000", bmpClaiming(50000, 50000), false},
        {"png cut after its header", encoded("PNG").left(40), false},
        {"not an image", QByteArray("<html>404</html>"), false},
        {"empty", QByteArray(), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        // An empty array where decoding is expected means the encoder wrote nothing, so the test
        // stops instead of blaming the decoder.
        ASSERT_FALSE(c.bytes.isEmpty() && c.decodes) << c.name;
        const auto fromBytes = ArtworkImageDecoding::decode(c.bytes);
        EXPECT_EQ(fromBytes.has_value(), c.decodes) << c.name;
        if (fromBytes) {
            EXPECT_EQ(fromBytes->size(), QSize(8, 8)) << c.name;
        }
        const QString path = dir.filePath(QStringLiteral("cover.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(ArtworkImageDecoding::decodeFile(path).has_value(), c.decodes) << c.name;
    }
}
