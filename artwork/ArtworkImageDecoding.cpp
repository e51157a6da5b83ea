/*
 * Decodes an image from memory or from a file through one shared reader, so both get the same
 * limit and rotation. Every failure, from empty input to an unreadable file, gives none.
 */
#include "artwork/ArtworkImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace larkspin::ArtworkImageDecoding {

namespace {

std::optional<QImage> read(QIODevice& device)
{
    QImageReader reader(&device);
    // At 4 bytes a pixel, 64 MiB is a picture of 4096 x 4096.
    reader.setAllocationLimit(kAllocationLimitMiB);
    // Applies the orientation stored in the file, which is otherwise ignored.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace

std::optional<QImage> decode(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return read(buffer);
}

std::optional<QImage> decodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return read(file);
}

} // namespace larkspin::ArtworkImageDecoding
