#pragma once

#include <QImage>

// Pixel memory for the desktop lyrics' line images, handed on to the next
// image when one is dropped. Pages the process has never written cost many
// times more to write the first time than all the drawing done on them, and
// a stage keeps dropping line images while it makes new ones of much the
// same sizes. Thread-safe: images are made on the raster queue and dropped
// on the main thread.
namespace larkspin::DesktopLyricsPixelPool {

// A premultiplied RGBA image of width × height pixels, of undefined content,
// whose memory goes back to the pool when its last copy goes; a null image
// when a side is not positive or there is no memory.
QImage image(int width, int height);

} // namespace larkspin::DesktopLyricsPixelPool
