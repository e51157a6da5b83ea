#pragma once

#include "settings/DesktopLyricsSettings.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace larkspin {

// One lyric line set in type for the desktop-lyrics stage: a sharp image per
// row (a line too wide for the stage wraps to two rows or shrinks), a blurred
// half-resolution copy of the whole line, and for every timed piece (a word,
// or one character of unspaced text) the cell it owns in its row and the
// extent of its glyphs. An immutable value, made off the main thread:
// everything here is pure and touches only what it makes itself.
//
// Lengths are points; images are premultiplied RGBA at pixelsPerPoint.
// Character indices count user-perceived characters of the line's text.
struct DesktopLyricsLineRaster {
    // The faces of one stage. Sans: Inter bold. Serif: Inter semibold, and
    // the serif face at the same weight when it is installed; a line is set
    // in the serif only when it has every character of it.
    struct Fonts {
        Fonts(double size, DesktopLyricsFontStyle style);

        // The font a line is set in, at size points.
        QFont font(const QString& text, double size) const;

        DesktopLyricsFontStyle style;
        std::optional<QFont> serif;
        QFont system;
    };

    struct Row {
        QImage image;
        QSizeF size;
        double originX = 0; // from the block's left edge; rows are centred
    };

    struct Piece {
        qsizetype start = 0; // characters [start, end) of the text
        qsizetype end = 0;
        int row = 0;
        // The piece's cell: the cells of a row tile it from 0 to its width.
        double minX = 0;
        double maxX = 0;
        // Where its glyphs lie.
        double inkMinX = 0;
        double inkMaxX = 0;

        bool operator==(const Piece&) const = default;
    };

    QList<Row> rows;        // one or two, top first
    QList<Piece> pieces;    // row by row
    QImage soft;            // null when it could not be made
    QSizeF size;            // widest row × bottom of the last row image
    double padding = 0;     // room around the glyphs in every row image
    double rowHeight = 0;   // 1.2 × fontSize
    double fontSize = 0;    // after shrinking, never below 70 % of the asked size
    QRectF textBounds;      // the rows' text areas, y down from the block's top
    bool halo = false;      // the row images carry a dark halo
    double pixelsPerPoint = 1;
    QList<double> rowTops;  // of each row image, down from the block's top

    // The raster of text, or none for blank text, a size or scale that is
    // not positive, a text of no pieces, or an image that cannot be made.
    // tracking is the letter spacing in points at fontSize; maxWidth the
    // widest a row may be; scale the display's pixels per point.
    static std::optional<DesktopLyricsLineRaster> make(const QString& text, const Fonts& fonts, double fontSize,
                                                       double tracking, double maxWidth, double scale, bool halo);
};

} // namespace larkspin
