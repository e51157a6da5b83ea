#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include "core/Text.h"
#include "desktoplyrics/DesktopLyricsBoxBlur.h"
#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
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

// Glyphs over their own shadow, blurred and darkened.
QImage withHalo(const QImage& glyphs)
{
    QImage shadow = glyphs.copy();
    {
        QPainter painter(&shadow);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, kHaloAlpha));
    }
    shadow = DesktopLyricsBoxBlur::blurred(shadow, kHaloBlurPixels * 0.5);
    if (shadow.isNull())
        return {};
    QPainter painter(&shadow);
    painter.drawImage(0, 0, glyphs);
    return shadow;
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
        QImage image = pointImage(int(pixelWidth), int(rowPixelHeight));
        if (image.isNull())
            return std::nullopt;
        {
            QPainter painter(&image);
            drawLine(prepared(painter, scale), line, {padding, baselineDown});
        }
        if (halo)
            image = withHalo(image);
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
    if (drawable(softWidth, softHeight)) {
        QImage soft = pointImage(int(softWidth), int(softHeight));
        if (!soft.isNull()) {
            {
                QPainter painter(&soft);
                prepared(painter, half);
                for (qsizetype i = 0; i < raster.rows.size(); ++i)
                    drawLine(painter, kept[std::size_t(i)],
                             {raster.rows[i].originX + padding, raster.rowTops[i] + baselineDown});
            }
            raster.soft = DesktopLyricsBoxBlur::blurred(soft, (fontSize * 4 / 46) * half);
        }
    }
    return raster;
}

} // namespace larkspin
