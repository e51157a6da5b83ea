#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Covers of local songs: found in the file or beside it, scaled, stored as
// JPEG in the cache. Plain values only, so it runs on any thread.
namespace larkspin::LocalCoverArt {

// "cover.jpg", "cover.png", "folder.jpg", "folder.png", "Cover.jpg",
// "Folder.jpg", "front.jpg", "album.jpg", in that order.
const QStringList& sideCarNames();

// The cache file of a track. The name is a hash of the id, never the id
// itself, so no id can name a file outside the folder.
QString cacheFilePath(const QString& trackId);

enum class Outcome {
    Written,     // the cover is in the cache file
    NotFound,    // nothing embedded, nothing beside the file, or no decodable image
    EncodeFailed,
    WriteFailed,
};

// The first embedded picture, else the first non-empty side-car file.
// Image files beside the file are not tried after embedded data: an embedded
// cover that does not decode means "ask the catalogue".
std::optional<QByteArray> findImageData(const QString& audioPath);

// Decodes, scales to at most 600 on the longer side, encodes as JPEG 88.
// Nothing when the data is not an image.
struct Encoded {
    bool decoded = false;
    QByteArray jpeg; // empty when encoding failed
};
Encoded encodeCover(const QByteArray& imageData);

// The whole pipeline for one track, ending in an atomic write.
Outcome makeCover(const QString& audioPath, const QString& cachePath);

} // namespace larkspin::LocalCoverArt
