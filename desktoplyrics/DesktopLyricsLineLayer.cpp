/*
 * Builds the layer tree that draws one lyric line from its raster, and recolours it later. The
 * constructor works from the outside in: the soft copy under the sharp rows, then in each row its
 * pieces, where a masked gradient lies over the plain glyphs. It sets no fill colours and leaves
 * the fills at zero opacity, so setFillColour has to run before a fill is shown.
 */
#include "desktoplyrics/DesktopLyricsLineLayer.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"

#include <algorithm>

namespace larkspin {

DesktopLyricsLineLayer::DesktopLyricsLineLayer(qint64 index, DesktopLyricsLineRaster lineRaster, double scale)
    : index(index)
    , raster(std::move(lineRaster))
{
    // Read from the member, as lineRaster has been moved from by now.
    const double width = raster.size.width();
    const double height = raster.size.height();
    container->bounds = QRectF(0, 0, width, height);
    // Scaling keeps the first row's text band where it is.
    container->anchorPoint = QPointF(0.5, (height - raster.padding) / std::max(height, 1.0));

    sharp->setFrame(container->bounds);
    soft->setFrame(container->bounds);
    softMask->setFrame(soft->bounds);
    softMask->contents = raster.soft;
    // The soft copy is rastered at half the pixels per point of the rows.
    softMask->contentsScale = 0.5 * scale;
    soft->mask = softMask;
    soft->model.opacity = 0;
    container->addChild(soft);
    container->addChild(sharp);

    for (int rowIndex = 0; rowIndex < raster.rows.size(); ++rowIndex) {
        const DesktopLyricsLineRaster::Row& row = raster.rows.at(rowIndex);
        const double rowWidth = row.size.width();
        const double rowHeight = row.size.height();
        const double rowTop = rowIndex < raster.rowTops.size() ? raster.rowTops.at(rowIndex) : 0;
        LayerPtr rowLayer = LayerNode::create();
        // Row tops count down from the block's top, layers up from its bottom: in a block 135
        // high, a row 79 high with its top at 56 lands at y 0.
        rowLayer->setFrame(QRectF(row.originX, height - rowTop - rowHeight, rowWidth, rowHeight));
        sharp->addChild(rowLayer);

        // A tenth of the text's width, at most one font size: a row 324 wide with padding 12 gets
        // 30 at font size 46. The floor keeps narrow rows from a negative feather.
        const double feather = std::max(0.0, std::min(raster.fontSize, 0.1 * (rowWidth - 2 * raster.padding)));
        for (const DesktopLyricsLineRaster::Piece& piece : raster.pieces) {
            if (piece.row != rowIndex) {
                continue;
            }
            const double pieceWidth = std::max(0.0, piece.maxX - piece.minX);
            const QRectF contentsRect =
                rowWidth > 0 ? QRectF(piece.minX / rowWidth, 0, pieceWidth / rowWidth, 1) : QRectF(0, 0, 0, 1);
            PieceLayers layers{{piece.start, piece.end}, LayerNode::create(), LayerNode::create(), LayerNode::create(),
                               LayerNode::create(), pieceWidth, feather};
            layers.holder->setFrame(QRectF(piece.minX, 0, pieceWidth, rowHeight));
            layers.base->setFrame(layers.holder->bounds);
            layers.base->contents = row.image;
            layers.base->contentsRect = contentsRect;
            layers.base->contentsScale = scale;

            layers.fillHolder->setFrame(layers.holder->bounds);
            LayerPtr glyphs = LayerNode::create();
            glyphs->setFrame(layers.fillHolder->bounds);
            glyphs->contents = row.image;
            glyphs->contentsRect = contentsRect;
            glyphs->contentsScale = scale;
            // The same image and cut as the base, so the fill falls exactly on the plain glyphs.
            layers.fillHolder->mask = glyphs;
            layers.fillHolder->model.opacity = 0;

            // A piece 40 wide with a feather of 20 has stops at 0, 0.4, 0.6 and 1. The solid and
            // clear ends are each as wide as the piece, so sliding can cover it fully or not at
            // all. The floor of 1 keeps the divisions from dividing by zero.
            const double span = std::max(2 * pieceWidth + feather, 1.0);
            layers.gradient->setFrame(QRectF(0, 0, 2 * pieceWidth + feather, rowHeight));
            layers.gradient->gradient = LayerGradient{LayerGradient::Kind::axial,
                                                      {0, pieceWidth / span, (pieceWidth + feather) / span, 1},
                                                      QPointF(0, 0.5),
                                                      QPointF(1, 0.5)};

            layers.fillHolder->addChild(layers.gradient);
            layers.holder->addChild(layers.base);
            layers.holder->addChild(layers.fillHolder);
            rowLayer->addChild(layers.holder);
            pieces.append(std::move(layers));
        }
    }
}

void DesktopLyricsLineLayer::setFillColour(const QColor& colour, const std::optional<QColor>& softColour)
{
    const QColor clear = DesktopLyricsCinemaMotion::clearOf(colour);
    for (PieceLayers& piece : pieces) {
        piece.gradient->model.gradientColours = {colour, colour, clear, clear};
    }
    if (softColour) {
        soft->backgroundColour = *softColour;
    }
}

} // namespace larkspin
