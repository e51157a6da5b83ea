#pragma once

#include <QRectF>
#include <QSize>
#include <QUrl>

// How a looping video fills a frame: scaled to cover it keeping its aspect,
// then cut to the frame around the centre, never letterboxed. Pure.
namespace larkspin::VideoCoverPolicy {

// No edge of a decoded frame grows beyond this, whatever the video or the
// frame asks for.
inline constexpr int kMaxEdge = 2048;

// Only these reach the pipeline: a file, or a web address.
bool playableAddress(const QUrl& url);

// The size a frame of `source` (square pixels) is scaled to so that it
// covers `target`, both edges within 1 and kMaxEdge. Without a target the
// video keeps its own size, fitted within kMaxEdge.
QSize coverSize(QSize source, QSize target);

// The part of an image of `image` pixels that shows in a frame of `frame`:
// the frame's aspect, as large as fits, centred. The whole image when either
// is empty.
QRectF centreCrop(QSize image, QSizeF frame);

} // namespace larkspin::VideoCoverPolicy
