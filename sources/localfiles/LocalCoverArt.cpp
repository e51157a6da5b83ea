/*
 * Makes a cached JPEG cover for one audio file: image bytes are found, decoded, shrunk, encoded
 * and written, and each stage that fails ends the run with its own outcome. makeCover drives the
 * other steps and holds no state, so the caller supplies the cache path.
 */
#include "sources/localfiles/LocalCoverArt.h"

#include "core/AppConfig.h"
#include "core/Normalizer.h"
#include "core/StoredDocument.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalTagReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace larkspin::LocalCoverArt {

namespace {

// A side-car file larger than this is not a cover anyone meant to show.
constexpr qint64 maxSideCarBytes = 32 * 1024 * 1024;

} // namespace

const QStringList& sideCarNames()
{
    static const QStringList names{
        QStringLiteral("cover.jpg"),  QStringLiteral("cover.png"), QStringLiteral("folder.jpg"),
        QStringLiteral("folder.png"), QStringLiteral("Cover.jpg"), QStringLiteral("Folder.jpg"),
        QStringLiteral("front.jpg"),  QStringLiteral("album.jpg")};
    return names;
}

QString cacheFilePath(const QString& trackId)
{
    return AppConfig::cacheDir() + QStringLiteral("/localfiles-art/") + Normalizer::stableHash(trackId) +
           QStringLiteral(".jpg");
}

std::optional<QByteArray> findImageData(const QString& audioPath)
{
    // Returned undecoded: whether these bytes are an image shows only in encodeCover.
    if (auto embedded = LocalTagReader::embeddedPicture(audioPath)) {
        return embedded;
    }
    const QDir folder = QFileInfo(audioPath).dir();
    for (const QString& name : sideCarNames()) {
        QFile file(folder.filePath(name));
        // A missing file has size 0, so this one test passes over absent, empty and oversized
        // files before anything is read into memory.
        if (file.size() <= 0 || file.size() > maxSideCarBytes || !file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QByteArray data = file.readAll();
        if (!data.isEmpty()) {
            return data;
        }
    }
    return std::nullopt;
}

Encoded encodeCover(const QByteArray& imageData)
{
    Encoded result;
    QImage image = QImage::fromData(imageData);
    if (image.isNull()) {
        return result;
    }
    result.decoded = true;
    const QSize target = LocalFilesPolicy::scaledCoverSize(image.size());
    // The target already keeps the proportions, so scaling may ignore the aspect ratio; letting Qt
    // fit it again could round a side differently.
    if (target != image.size()) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no alpha channel, so the image is brought to an opaque format first.
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    QBuffer buffer(&result.jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(LocalFilesPolicy::coverJpegQuality);
    // A failed write can leave part of a JPEG in the buffer; clearing it keeps "empty means
    // failed" true for makeCover.
    if (!writer.write(image)) {
        result.jpeg.clear();
    }
    return result;
}

Outcome makeCover(const QString& audioPath, const QString& cachePath)
{
    const auto data = findImageData(audioPath);
    if (!data) {
        return Outcome::NotFound;
    }
    const Encoded encoded = encodeCover(*data);
    // Bytes that do not decode count as no cover, unlike a decoded image that fails to encode.
    if (!encoded.decoded) {
        return Outcome::NotFound;
    }
    if (encoded.jpeg.isEmpty()) {
        return Outcome::EncodeFailed;
    }
    if (!StoredDocument::write(cachePath, encoded.jpeg)) {
        return Outcome::WriteFailed;
    }
    return Outcome::Written;
}

} // namespace larkspin::LocalCoverArt
