#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Decoding of image bytes that came from outside: any format the system
// decoder knows, within a memory limit, so a small file that claims a huge
// picture is refused instead of allocated.
namespace larkspin::ArtworkImageDecoding {

inline constexpr int kAllocationLimitMiB = 64;

std::optional<QImage> decode(const QByteArray& bytes);
std::optional<QImage> decodeFile(const QString& path);

} // namespace larkspin::ArtworkImageDecoding
