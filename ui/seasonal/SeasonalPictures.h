#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace larkspin::SeasonalPictures {

// Draws what `paint` draws into a box of `box.size()` (its own coordinates,
// origin top-left) at `box`'s place, through an image kept under `key`, the
// size and the painter's pixel scale: the parts of a decoration that do not
// move between frames (the tree without its lights, the reindeer's body and
// antlers, the light string's wire) are rasterised once instead of every
// frame. Main thread only; a few dozen pictures at most are kept.
void draw(QPainter& painter, const QRectF& box, const QString& key,
          const std::function<void(QPainter&, QSizeF)>& paint);

} // namespace larkspin::SeasonalPictures
