#pragma once

#include "desktoplyrics/DesktopLyricsLineRaster.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"
#include "desktoplyrics/LayerNode.h"

#include <QColor>
#include <QList>

#include <optional>

namespace larkspin {

// The layers of one lyric line on a stage, built once from its raster and
// then only moved, faded and recoloured: a container, the sharp rows, a soft
// copy (a colour seen through the raster's blurred copy), and per timed piece
// a holder with the plain glyphs under a fill that a sliding gradient wipes
// in. Main thread only.
class DesktopLyricsLineLayer {
public:
    struct PieceLayers {
        DesktopLyricsTimeline::CharRange range;
        LayerPtr holder;     // the piece's cell; carries its lift
        LayerPtr base;       // the plain glyphs
        LayerPtr fillHolder; // the fill, shown only where the glyphs are
        LayerPtr gradient;   // solid over `width`, fading over `feather`, clear beyond
        double width = 0;
        double feather = 0;
    };

    // scale: the raster's pixels per point.
    DesktopLyricsLineLayer(qint64 index, DesktopLyricsLineRaster raster, double scale);

    // Every piece's fill becomes colour (its gradient: colour, colour, clear,
    // clear); a soft colour, when given, tints the soft copy.
    void setFillColour(const QColor& colour, const std::optional<QColor>& soft);

    const qint64 index;
    const DesktopLyricsLineRaster raster;
    const LayerPtr container = LayerNode::create();
    const LayerPtr sharp = LayerNode::create();
    const LayerPtr soft = LayerNode::create();
    const LayerPtr softMask = LayerNode::create();
    QList<PieceLayers> pieces;
};

} // namespace larkspin
