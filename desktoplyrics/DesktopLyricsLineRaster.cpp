#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include "core/Text.h"
#include "desktoplyrics/DesktopLyricsBoxBlur.h"
#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsGlyphCoverage.h"
#include "desktoplyrics/DesktopLyricsPixelPool.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace larkspin {

namespace {

// Layouts and images are made for a device of 72 dots per inch, where a
// font's point size is its size in the device's units: every length here is
// a point and fractional font sizes keep their fraction.
constexpr int kPointDotsPerMeter = 2835;
// The widest or tallest image a row or soft copy may be; beyond it the
// painter's coordinates lose precision, and a line that big has no stage.
constexpr double kLargestSide = 32767;
// The glyphs' warm white.
const QColor kInk = QColor::fromRgb(245, 241, 234);
// The halo: black at 0.22 blurred by 3 pixels, at every backing scale.
constexpr double kHaloAlpha = 0.22;
constexpr double kHaloBlurPixels = 3;

QImage pointImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(kPointDotsPerMeter);
    image.setDotsPerMeterY(kPointDotsPerMeter);
    return image;
}

// Whole pixels for a length in points; the tolerance keeps an exact multiple
// from gaining a pixel.
double pixelsUp(double points, double scale)
{
    return std::ceil(points * scale - 0.0001);
}

double snappedUp(double points, double scale)
{
    return pixelsUp(points, scale) / scale;
}

// ---- characters -------------------------------------------------------------

using DesktopLyricsTimeline::CharRange;

struct Characters {
    QString text;
    QList<qsizetype> offsets; // UTF-16 offset of each character's start, and of the end

    qsizetype count() const { return offsets.size() - 1; }
};

Characters charactersOf(const QString& text, const QString& set)
{
    Characters characters{set, Text::graphemeStarts(text)};
    characters.offsets << text.size();
    return characters;
}

// A row's characters without the whitespace at either end: from the first
// of its words to the last, words being the runs between whitespace.
CharRange trimmed(CharRange row, const QList<CharRange>& words)
{
    CharRange inner{row.upper, row.upper};
    for (const CharRange& word : words) {
        if (word.upper <= row.lower || word.lower >= row.upper)
            continue;
        if (inner.isEmpty())
            inner.lower = std::max(row.lower, word.lower);
        inner.upper = std::min(row.upper, word.upper);
    }
    return inner;
}

// ---- lines of type ----------------------------------------------------------

// One line of type, never wrapped. Line and paragraph breaks are set as
// spaces of the same length, so that UTF-16 offsets still hold.
struct TypeLine {
    std::unique_ptr<QTextLayout> layout;
    QTextLine line;

    double width() const { return line.isValid() ? line.naturalTextWidth() : 0; }
    double x(qsizetype offset) const { return line.isValid() ? line.cursorToX(int(offset)) : 0; }
};

QString asOneLine(QString text)
{
    for (QChar& c : text) {
        const auto category = c.category();
        if (c == u'\n' || c == u'\r' || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return text;
}

QFont withTracking(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, std::isfinite(tracking) ? tracking : 0);
    return font;
}

TypeLine typeLine(const QString& text, const QFont& font, QPaintDevice* device)
{
    TypeLine set;
    set.layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setUseDesignMetrics(true);
    set.layout->setTextOption(option);
    set.layout->beginLayout();
    set.line = set.layout->createLine();
    if (set.line.isValid()) {
        set.line.setLineWidth(kLargestSide * 64);
        set.line.setPosition({0, 0});
    }
    set.layout->endLayout();
    return set;
}

// Where a too-wide line splits into two rows: a character index, or none.
std::optional<qsizetype> breakIndex(const Characters& characters, const QList<CharRange>& words,
                                    const QList<CharRange>& pieces, const TypeLine& whole, double maxWidth)
{
    const auto x = [&](qsizetype character) { return whole.x(characters.offsets[character]); };
    if (words.size() >= 4) {
        QList<double> wordWidths;
        QList<double> gapWidths;
        for (qsizetype i = 0; i < words.size(); ++i) {
            wordWidths << std::abs(x(words[i].upper) - x(words[i].lower));
            if (i + 1 < words.size())
                gapWidths << std::abs(x(words[i + 1].lower) - x(words[i].upper));
        }
        if (const auto j = DesktopLyricsCinema::rowBreak(wordWidths, gapWidths, maxWidth))
            return words[*j + 1].lower;
        return std::nullopt;
    }
    if (words.size() >= 2 || pieces.size() < 2)
        return std::nullopt;
    QList<double> advances;
    advances.reserve(characters.count() + 1);
    const double first = x(0);
    for (qsizetype k = 0; k <= characters.count(); ++k)
        advances << std::abs(x(k) - first);
    if (const auto k = DesktopLyricsCinema::clusterBreak(advances, maxWidth))
        return qsizetype(*k);
    return std::nullopt;
}

// ---- drawing ----------------------------------------------------------------

using DesktopLyricsBoxBlur::Plane;

void drawLine(QPainter& painter, const TypeLine& set, QPointF baselineStart)
{
    if (set.line.isValid())
        set.line.draw(&painter, baselineStart - QPointF(0, set.line.ascent()));
}

QPainter& prepared(QPainter& painter, double scale)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(kInk);
    return painter;
}

// What a line leaves on a row image before its halo: how much of each pixel
// the outlines of its glyphs cover, to be painted in the ink, and the
// glyphs that have no outline but a picture of their own (emoji), which the
// painter draws from its cache at any size.
struct Glyphs {
    Plane coverage;
    QImage pictures; // null when the line has none
};

// Working memory each thread keeps between its rasters: here fresh pages of
// memory cost more than all the drawing on them.
struct Workspace {
    std::vector<Glyphs> rows;
    Plane shadow;
    Plane block;
    Plane half;
};

Workspace& workspace()
{
    thread_local Workspace kept;
    return kept;
}

void drawGlyphs(const TypeLine& set, QPointF baselineStart, double scale, int width, int height, Glyphs& into)
{
    DesktopLyricsGlyphCoverage coverage(width, height);
    QImage& pictures = into.pictures;
    pictures = QImage();
    if (!set.line.isValid()) {
        coverage.draw(into.coverage);
        return;
    }
    const QPointF pen = baselineStart - QPointF(0, set.line.ascent());
    const QList<QGlyphRun> runs = set.line.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> pictureIndexes;
        QList<QPointF> picturePositions;
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPainterPath outline = font.pathForGlyph(indexes[i]);
            if (!outline.isEmpty()) {
                coverage.add(outline, scale, (pen + positions[i]) * scale);
            } else if (!font.boundingRect(indexes[i]).isEmpty()) {
                pictureIndexes << indexes[i];
                picturePositions << positions[i];
            }
        }
        if (pictureIndexes.isEmpty())
            continue;
        if (pictures.isNull())
            pictures = pointImage(width, height);
        if (pictures.isNull())
            continue;
        QGlyphRun pictureRun;
        pictureRun.setRawFont(font);
        pictureRun.setGlyphIndexes(pictureIndexes);
        pictureRun.setPositions(picturePositions);
        QPainter painter(&pictures);
        prepared(painter, scale).drawGlyphRun(pen, pictureRun);
    }
    coverage.draw(into.coverage);
}

// x × y / 255, rounded.
constexpr uint timesOver255(uint x, uint y)
{
    const uint t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// The ink, premultiplied, at each coverage.
std::array<quint32, 256> inkByCoverage()
{
    std::array<quint32, 256> ink{};
    for (uint c = 0; c < 256; ++c) {
        const uchar pixel[4] = {uchar(timesOver255(uint(kInk.red()), c)), uchar(timesOver255(uint(kInk.green()), c)),
                                uchar(timesOver255(uint(kInk.blue()), c)), uchar(c)};
        std::memcpy(&ink[c], pixel, 4);
    }
    return ink;
}

// coverage painted in the ink, as a premultiplied RGBA image.
QImage inked(const Plane& coverage)
{
    static const std::array<quint32, 256> ink = inkByCoverage();
    QImage image = DesktopLyricsPixelPool::image(coverage.width, coverage.height);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(kPointDotsPerMeter);
    image.setDotsPerMeterY(kPointDotsPerMeter);
    for (int y = 0; y < coverage.height; ++y) {
        const uchar* in = coverage.row(y);
        auto* out = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < coverage.width; ++x)
            out[x] = ink[in[x]];
    }
    return image;
}

// The row image: the ink under the pictures, over the halo when asked.
QImage rowImage(const Glyphs& glyphs, bool halo, Plane& shadow)
{
    QImage image = inked(glyphs.coverage);
    if (image.isNull())
        return image;
    if (!glyphs.pictures.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, glyphs.pictures);
    }
    if (!halo)
        return image;
    // A black shadow is all alpha: blur that alone and lay it under.
    constexpr uint shadowAlpha = uint(kHaloAlpha * 255 + 0.5);
    const int width = image.width();
    const int height = image.height();
    shadow.reset(width, height);
    for (int y = 0; y < height; ++y) {
        const uchar* in = image.constScanLine(y);
        uchar* out = shadow.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar(timesOver255(in[4 * x + 3], shadowAlpha));
    }
    DesktopLyricsBoxBlur::blur(shadow, kHaloBlurPixels * 0.5);
    for (int y = 0; y < height; ++y) {
        const uchar* under = shadow.row(y);
        uchar* pixel = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            uchar& alpha = pixel[4 * x + 3];
            alpha = uchar(alpha + timesOver255(under[x], 255u - alpha));
        }
    }
    return image;
}

// The block's glyph coverage at half its resolution, width × height pixels:
// each row's coverage laid over the block at its place, every four pixels
// averaged into one.
void halve(const DesktopLyricsLineRaster& raster, Workspace& work, int width, int height)
{
    const double scale = raster.pixelsPerPoint;
    Plane& block = work.block;
    block.reset(2 * width, 2 * height);
    for (qsizetype i = 0; i < raster.rows.size(); ++i) {
        const Plane& row = work.rows[std::size_t(i)].coverage;
        const int left = int(std::lround(raster.rows[i].originX * scale));
        const int top = int(std::lround(raster.rowTops[i] * scale));
        const int columns = std::min(row.width, block.width - left);
        for (int y = 0; y < row.height && top + y < block.height; ++y) {
            const uchar* in = row.row(y);
            uchar* out = block.row(top + y) + left;
            for (int x = 0; x < columns; ++x)
                out[x] = uchar(out[x] + timesOver255(in[x], 255u - out[x]));
        }
    }
    Plane& half = work.half;
    half.reset(width, height);
    for (int y = 0; y < height; ++y) {
        const uchar* upper = block.row(2 * y);
        const uchar* lower = block.row(2 * y + 1);
        uchar* out = half.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar((uint(upper[2 * x]) + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) / 4);
    }
}

bool drawable(double width, double height)
{
    return width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide;
}

bool covers(const QFont& font, const QString& text)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [&](uint scalar) { return raw.supportsCharacter(scalar); });
}

QFont face(const QString& family, QFont::Weight weight, double size)
{
    QFont font(family);
    font.setWeight(weight);
    // Widths must scale with the size and the backing scale: no hinting.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    if (size > 0 && std::isfinite(size))
        font.setPointSizeF(size);
    return font;
}

} // namespace

DesktopLyricsLineRaster::Fonts::Fonts(double size, DesktopLyricsFontStyle style)
    : style(style)
    , system(face(QStringLiteral("Inter"), style == DesktopLyricsFontStyle::sans ? QFont::Bold : QFont::DemiBold,
                  size))
{
    // The serif of the desktop (fonts-noto-core); without it serif lines
    // are set in the interface's face.
    const QString serifFamily = QStringLiteral("Noto Serif");
    if (style == DesktopLyricsFontStyle::serif && QFontDatabase::hasFamily(serifFamily))
        serif = face(serifFamily, QFont::DemiBold, size);
}

QFont DesktopLyricsLineRaster::Fonts::font(const QString& text, double size) const
{
    QFont chosen = serif && covers(*serif, text) ? *serif : system;
    if (size > 0 && std::isfinite(size))
        chosen.setPointSizeF(size);
    return chosen;
}

std::optional<DesktopLyricsLineRaster> DesktopLyricsLineRaster::make(const QString& text, const Fonts& fonts,
                                                                     double fontSize, double tracking,
                                                                     double maxWidth, double scale, bool halo)
{
    if (!(fontSize > 0) || !std::isfinite(fontSize) || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    // Blank text has no words.
    const QList<CharRange> words = DesktopLyricsTimeline::words(text);
    if (words.isEmpty())
        return std::nullopt;
    const QList<CharRange> pieces = DesktopLyricsTimeline::pieces(text);
    if (pieces.isEmpty())
        return std::nullopt;
    const Characters characters = charactersOf(text, asOneLine(text));
    const qsizetype n = characters.count();

    QImage device = pointImage(1, 1);
    QFont font = fonts.font(text, fontSize);
    double kern = tracking;
    const auto rowText = [&](CharRange range) {
        return characters.text.mid(characters.offsets[range.lower],
                                   characters.offsets[range.upper] - characters.offsets[range.lower]);
    };

    QList<CharRange> rowRanges{{0, n}};
    {
        const TypeLine whole = typeLine(characters.text, withTracking(font, kern), &device);
        if (whole.width() > maxWidth) {
            if (const auto split = breakIndex(characters, words, pieces, whole, maxWidth))
                rowRanges = {{0, *split}, {*split, n}};
        }
    }
    double widest = 0;
    for (const CharRange& range : rowRanges)
        widest = std::max(widest, typeLine(rowText(range), withTracking(font, kern), &device).width());

    double size = fontSize;
    if (widest > maxWidth && widest > 0) {
        const double r = maxWidth / widest;
        const double factor = r < 0.7 ? 0.7 : (r < 1 ? r : 1);
        size = fontSize * factor;
        font = fonts.font(text, size);
        kern = tracking * size / fontSize;
    }
    const QFont inUse = withTracking(font, kern);
    const QFontMetricsF metrics(inUse, &device);

    DesktopLyricsLineRaster raster;
    raster.padding = fontSize * 12 / 46;
    raster.rowHeight = 1.2 * size;
    raster.fontSize = size;
    raster.halo = halo;
    raster.pixelsPerPoint = scale;
    const double padding = raster.padding;
    for (qsizetype i = 0; i < rowRanges.size(); ++i)
        raster.rowTops << std::round(double(i) * raster.rowHeight * scale) / scale;

    const double rowImageHeight = snappedUp(2 * padding + raster.rowHeight, scale);
    const double rowPixelHeight = pixelsUp(rowImageHeight, scale);
    const double baselineUp =
        ((raster.rowHeight - (metrics.ascent() + metrics.descent())) * 0.5 + padding) + metrics.descent();
    const double baselineDown = rowImageHeight - baselineUp;

    std::vector<TypeLine> kept;
    Workspace& work = workspace();
    if (work.rows.size() < std::size_t(rowRanges.size()))
        work.rows.resize(std::size_t(rowRanges.size()));
    for (qsizetype m = 0; m < rowRanges.size(); ++m) {
        const CharRange inner = trimmed(rowRanges[m], words);
        const qsizetype lo = inner.lower;
        const qsizetype hi = inner.upper;
        const QString shown = rowText(inner);
        TypeLine line = typeLine(shown, inUse, &device);
        // Offsets past the cut of a truncated row fall at its end, after "…".
        qsizetype uncut = shown.size();
        if (line.width() > maxWidth) {
            const QString truncated = metrics.elidedText(shown, Qt::ElideRight, maxWidth);
            if (!truncated.isEmpty() && truncated != shown) {
                uncut = std::mismatch(shown.begin(), shown.end(), truncated.begin(), truncated.end()).first
                        - shown.begin();
                line = typeLine(truncated, inUse, &device);
            }
        }
        const double w = line.width();
        const double rowWidth = snappedUp(w + 2 * padding, scale);
        const qsizetype lineLength = line.layout->text().size();
        const auto x = [&](qsizetype character) {
            const qsizetype offset = characters.offsets[character] - characters.offsets[lo];
            return line.x(offset <= uncut ? offset : lineLength);
        };

        QList<Piece> rowPieces;
        for (const CharRange& range : pieces) {
            if (range.lower < lo || range.upper > hi)
                continue;
            const double a = x(range.lower);
            const double b = x(range.upper);
            const double minX = std::min(a, b) + padding;
            const double maxX = std::max(a, b) + padding;
            rowPieces << Piece{range.lower, range.upper, int(m), minX, maxX, minX, maxX};
        }
        std::stable_sort(rowPieces.begin(), rowPieces.end(),
                         [](const Piece& p, const Piece& q) { return p.inkMinX < q.inkMinX; });
        // The cells tile the row: neighbours meet halfway between their glyphs.
        if (!rowPieces.isEmpty()) {
            rowPieces.first().minX = 0;
            for (qsizetype i = 0; i + 1 < rowPieces.size(); ++i) {
                const double boundary = (rowPieces[i].inkMaxX + rowPieces[i + 1].inkMinX) * 0.5;
                rowPieces[i].maxX = boundary;
                rowPieces[i + 1].minX = boundary;
            }
            rowPieces.last().maxX = rowWidth;
        }

        const double pixelWidth = pixelsUp(rowWidth, scale);
        if (!drawable(pixelWidth, rowPixelHeight))
            return std::nullopt;
        Glyphs& glyphs = work.rows[std::size_t(m)];
        drawGlyphs(line, {padding, baselineDown}, scale, int(pixelWidth), int(rowPixelHeight), glyphs);
        const QImage image = rowImage(glyphs, halo, work.shadow);
        if (image.isNull())
            return std::nullopt;
        raster.rows << Row{image, {rowWidth, rowImageHeight}, 0};
        raster.pieces << rowPieces;
        kept.push_back(std::move(line));
    }

    double blockWidth = 0;
    for (const Row& row : std::as_const(raster.rows))
        blockWidth = std::max(blockWidth, row.size.width());
    raster.size = {blockWidth, raster.rowTops.last() + raster.rows.last().size.height()};
    for (qsizetype i = 0; i < raster.rows.size(); ++i) {
        Row& row = raster.rows[i];
        row.originX = std::round((blockWidth - row.size.width()) * 0.5 * scale) / scale;
        raster.textBounds |= QRectF(row.originX + padding, raster.rowTops[i] + padding,
                                    row.size.width() - 2 * padding, raster.rowHeight);
    }

    // The soft copy: the whole block at half resolution, without the halo.
    const double half = scale * 0.5;
    const double softWidth = pixelsUp(raster.size.width(), half);
    const double softHeight = pixelsUp(raster.size.height(), half);
    const double softRadius = (fontSize * 4 / 46) * half;
    bool pictures = false;
    for (Glyphs& glyphs : work.rows) {
        pictures = pictures || !glyphs.pictures.isNull();
        glyphs.pictures = QImage();
    }
    if (drawable(softWidth, softHeight)) {
        if (!pictures) {
            // The rows' glyphs in the ink, halved: no need to set the text again.
            halve(raster, work, int(softWidth), int(softHeight));
            DesktopLyricsBoxBlur::blur(work.half, softRadius);
            raster.soft = inked(work.half);
        } else if (QImage soft = pointImage(int(softWidth), int(softHeight)); !soft.isNull()) {
            // Pictures keep their colours: set the rows again at half the scale.
            {
                QPainter painter(&soft);
                prepared(painter, half);
                for (qsizetype i = 0; i < raster.rows.size(); ++i)
                    drawLine(painter, kept[std::size_t(i)],
                             {raster.rows[i].originX + padding, raster.rowTops[i] + baselineDown});
            }
            raster.soft = DesktopLyricsBoxBlur::blurred(soft, softRadius);
        }
    }
    return raster;
}

} // namespace larkspin
