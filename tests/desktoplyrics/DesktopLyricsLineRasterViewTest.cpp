// Line rasters with the fonts Debian installs: the rows, cells and images the
// desktop-lyrics stage animates. Fonts need the GUI application of the view
// tests' main; nothing here shows a window.
#include "desktoplyrics/DesktopLyricsBoxBlur.h"
#include "desktoplyrics/DesktopLyricsLineRaster.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace larkspin {
namespace {

using Raster = DesktopLyricsLineRaster;

// The nominal size, in points, behind the expected numbers: a row is 1.2 times as high, 55.2, and
// a raster that has to shrink stops at 0.7 of it, 32.2.
constexpr double kSize = 46;
constexpr double kTracking = -0.8;
constexpr double kWide = 100000;

Raster::Fonts sans()
{
    return Raster::Fonts(kSize, DesktopLyricsFontStyle::sans);
}

std::optional<Raster> rasterOf(const QString& text, double maxWidth, double scale = 2, bool halo = true)
{
    return Raster::make(text, sans(), kSize, kTracking, maxWidth, scale, halo);
}

// The width of the text set in one row at the full size, without padding.
double naturalWidth(const QString& text)
{
    // A row's size counts the padding on its left and right, so it comes off twice. Tests multiply
    // the result by a share to get a width limit, because the limit governs the text alone and the
    // padding is added outside it.
    const auto raster = rasterOf(text, kWide, 1, false);
    return raster ? raster->rows.first().size.width() - 2 * raster->padding : 0;
}

QList<int> rowOfEachPiece(const Raster& raster)
{
    QList<int> rows;
    for (const auto& piece : raster.pieces)
        rows << piece.row;
    return rows;
}

// What holds for every raster: pieces inside the text, row by row; each
// row's cells tile it from 0 to its width, neighbours meeting halfway
// between their glyphs; images as big as their sizes at the scale.
void expectWellFormed(const Raster& raster, qsizetype characters, const QString& what)
{
    const double scale = raster.pixelsPerPoint;
    // A failed ASSERT leaves only this helper, and the calling test goes on. These two guard the
    // indexing further down, such as rowTops.first(), against an empty raster.
    ASSERT_FALSE(raster.rows.isEmpty()) << what.toStdString();
    ASSERT_EQ(raster.rowTops.size(), raster.rows.size()) << what.toStdString();
    int lastRow = 0;
    for (const auto& piece : raster.pieces) {
        EXPECT_GE(piece.row, lastRow) << what.toStdString();
        lastRow = piece.row;
        EXPECT_TRUE(0 <= piece.start && piece.start < piece.end && piece.end <= characters) << what.toStdString();
        // Equal ends are allowed: a piece lost behind the ellipsis keeps its entry, with ink of no
        // width.
        EXPECT_LE(piece.inkMinX, piece.inkMaxX) << what.toStdString();
    }
    for (int r = 0; r < raster.rows.size(); ++r) {
        const auto& row = raster.rows[r];
        QList<Raster::Piece> cells;
        // The cells are checked in the order the pieces are listed, so within a row the pieces
        // must run from left to right on the image. In right-to-left text that is not the order of
        // the characters, which is why start and end are not compared between neighbours.
        for (const auto& piece : raster.pieces) {
            if (piece.row == r)
                cells << piece;
        }
        ASSERT_FALSE(cells.isEmpty()) << what.toStdString() << " row " << r;
        EXPECT_EQ(cells.first().minX, 0) << what.toStdString();
        EXPECT_EQ(cells.last().maxX, row.size.width()) << what.toStdString();
        for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
            // Exact equality is wanted: neighbouring cells share one edge, with no gap or overlap.
            // With ink ending at 40 and the next ink starting at 50, that edge is 45.
            EXPECT_EQ(cells[i].maxX, cells[i + 1].minX) << what.toStdString();
            EXPECT_DOUBLE_EQ(cells[i].maxX, (cells[i].inkMaxX + cells[i + 1].inkMinX) * 0.5) << what.toStdString();
        }
        EXPECT_EQ(row.image.format(), QImage::Format_RGBA8888_Premultiplied);
        // The 0.0001 stops a product that rounding has left a hair above a whole number from
        // asking for another pixel: 201.00001 gives 201, while 200.4 still goes up to 201.
        EXPECT_EQ(row.image.width(), std::ceil(row.size.width() * scale - 0.0001)) << what.toStdString();
        EXPECT_EQ(row.image.height(), std::ceil(row.size.height() * scale - 0.0001)) << what.toStdString();
        EXPECT_GE(row.originX, 0);
        EXPECT_LE(row.originX + row.size.width(), raster.size.width() + 1 / scale);
    }
    EXPECT_EQ(raster.rowTops.first(), 0);
    if (!raster.soft.isNull()) {
        // The soft copy covers the whole block, not a row, at half the pixels per point in each
        // direction: a block 300 points wide at scale 2 is 300 pixels wide here, not 600.
        EXPECT_EQ(raster.soft.width(), std::ceil(raster.size.width() * scale * 0.5 - 0.0001));
        EXPECT_EQ(raster.soft.height(), std::ceil(raster.size.height() * scale * 0.5 - 0.0001));
    }
}

TEST(DesktopLyricsLineRaster, NothingToSetGivesNoRaster)
{
    const auto fonts = sans();
    struct Case {
        const char* what;
        QString text;
        double fontSize;
        double scale;
    };
    // NaN compares false with every number, so a check such as size <= 0 lets it through; it needs
    // cases of its own, for the size and for the scale.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"empty", QString(), kSize, 2},
        {"only spaces and breaks", QStringLiteral("  \t \n\u2028 "), kSize, 2},
        {"size 0", QStringLiteral("hello"), 0, 2},
        {"negative size", QStringLiteral("hello"), -46, 2},
        {"size not a number", QStringLiteral("hello"), nan, 2},
        {"endless size", QStringLiteral("hello"), infinity, 2},
        {"scale 0", QStringLiteral("hello"), kSize, 0},
        {"negative scale", QStringLiteral("hello"), kSize, -1},
        {"scale not a number", QStringLiteral("hello"), kSize, nan},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Raster::make(c.text, fonts, c.fontSize, kTracking, 800, c.scale, true)) << c.what;
}

TEST(DesktopLyricsLineRaster, ALineThatFitsIsOneRowAtItsSize)
{
    const auto raster = rasterOf(QStringLiteral("  hello there  "), kWide);
    ASSERT_TRUE(raster);
    expectWellFormed(*raster, 15, QStringLiteral("fits"));
    EXPECT_EQ(raster->rows.size(), 1);
    EXPECT_EQ(raster->rowTops, QList<double>{0});
    EXPECT_EQ(raster->fontSize, kSize);
    EXPECT_DOUBLE_EQ(raster->rowHeight, 1.2 * kSize);
    EXPECT_DOUBLE_EQ(raster->padding, 12);
    // The spaces around the words index the pieces but take no room.
    ASSERT_EQ(raster->pieces.size(), 2);
    EXPECT_EQ(raster->pieces[0].start, 2);
    EXPECT_EQ(raster->pieces[0].end, 7);
    EXPECT_EQ(raster->pieces[1].start, 8);
    EXPECT_EQ(raster->pieces[1].end, 13);
    const auto bare = rasterOf(QStringLiteral("hello there"), kWide);
    ASSERT_TRUE(bare);
    EXPECT_EQ(raster->rows[0].size, bare->rows[0].size);
    EXPECT_EQ(raster->rows[0].image.size(), bare->rows[0].image.size());
    // The glyphs are drawn, whole: ink inside, none on the image's edges.
    const QImage& image = bare->rows[0].image;
    // Tells whether any pixel of the area has some alpha. QRect's right and bottom are the last
    // column and row inside it, hence <= in both loops.
    const auto inkIn = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(image.rect()));
    // bare is made with the halo on, so clear edges show that the padding holds the halo as well
    // as the glyphs.
    EXPECT_FALSE(inkIn({0, 0, image.width(), 1}));
    EXPECT_FALSE(inkIn({0, image.height() - 1, image.width(), 1}));
    EXPECT_FALSE(inkIn({0, 0, 1, image.height()}));
    EXPECT_FALSE(inkIn({image.width() - 1, 0, 1, image.height()}));
    EXPECT_EQ(raster->textBounds,
              QRectF(12, 12, raster->rows[0].size.width() - 24, raster->rowHeight));
}

TEST(DesktopLyricsLineRaster, TooWideLinesWrapOrShrink)
{
    struct Case {
        const char* what;
        QString text;
        double share; // of the line's natural width that the stage allows
        QList<int> rows;
        double sizeShare; // of the nominal size in use
    };
    // Five words can break as 2 + 3 or 3 + 2 with the same widest row, and the earlier break is
    // taken. Text with too few words to wrap shrinks instead: three words allowed 0.8 of their
    // width are set at 0.8 of the size. Unspaced text that splits has a piece for each character,
    // while one that stays whole is a single piece. At a share of 0.3 the shrinking stops at 0.7,
    // and both words keep their pieces although the text does not fit.
    const Case cases[] = {
        {"six even words wrap three and three", QStringLiteral("la la la la la la"), 0.8, {0, 0, 0, 1, 1, 1}, 1},
        {"five even words: the smaller split wins", QStringLiteral("la la la la la"), 0.8, {0, 0, 1, 1, 1}, 1},
        {"a long last word still leaves two words below", QStringLiteral("a b c extraordinarily"), 0.9,
         {0, 0, 1, 1}, 1},
        {"three words never wrap", QStringLiteral("la la la"), 0.8, {0, 0, 0}, 0.8},
        {"unspaced text splits in the middle", QStringLiteral("mmmmmmmm"), 0.8, {0, 0, 0, 0, 1, 1, 1, 1}, 1},
        {"a short unspaced word only shrinks", QStringLiteral("mmmmmm"), 0.8, {0}, 0.8},
        {"never below 70 %", QStringLiteral("la la"), 0.3, {0, 0}, 0.7},
    };
    for (const Case& c : cases) {
        const double maxWidth = naturalWidth(c.text) * c.share;
        const auto raster = rasterOf(c.text, maxWidth);
        ASSERT_TRUE(raster) << c.what;
        expectWellFormed(*raster, c.text.size(), QString::fromUtf8(c.what));
        EXPECT_EQ(rowOfEachPiece(*raster), c.rows) << c.what;
        EXPECT_NEAR(raster->fontSize / kSize, c.sizeShare, 0.002) << c.what;
        if (c.rows.last() == 1) {
            // The second row starts one row height down, rounded to a pixel at scale 2: 55.2 × 2 =
            // 110.4, so 110 pixels or 55 points. A row with its padding is 79.5 points high, so
            // the two overlap and the block is 55 + 79.5 = 134.5 high, not twice a row.
            EXPECT_EQ(raster->rowTops, (QList<double>{0, std::round(raster->rowHeight * 2) / 2})) << c.what;
            EXPECT_EQ(raster->size.height(), raster->rowTops[1] + raster->rows[1].size.height()) << c.what;
        }
    }
}

TEST(DesktopLyricsLineRaster, WhatStillDoesNotFitIsCutWithAnEllipsis)
{
    const QString text = QStringLiteral("words beyond reach");
    // At the smallest size the text still needs 0.7 of its natural width and gets 0.4, so
    // shrinking cannot be enough; and three words do not wrap, so one row is left to cut.
    const double maxWidth = naturalWidth(text) * 0.4;
    const auto raster = rasterOf(text, maxWidth, 1);
    ASSERT_TRUE(raster);
    expectWellFormed(*raster, text.size(), text);
    EXPECT_DOUBLE_EQ(raster->fontSize, kSize * 0.7);
    ASSERT_EQ(raster->rows.size(), 1);
    const double rowWidth = raster->rows[0].size.width();
    EXPECT_LE(rowWidth, std::ceil(maxWidth + 2 * raster->padding));
    // The cut falls in the second word: it runs on under the "…" to the
    // end of the row, and the word after it has no glyphs left there.
    ASSERT_EQ(raster->pieces.size(), 3);
    const auto& cut = raster->pieces[1];
    const auto& gone = raster->pieces[2];
    EXPECT_GT(cut.inkMaxX, cut.inkMinX);
    // The lost word keeps its piece, so the pieces still cover all the words. Its ink is a single
    // point at the end of the cut word's ink, and by the halfway rule its cell starts there too
    // and takes the right padding.
    EXPECT_EQ(gone.inkMinX, gone.inkMaxX);
    EXPECT_EQ(gone.inkMinX, cut.inkMaxX);
    EXPECT_NEAR(cut.inkMaxX, rowWidth - raster->padding, 1);
    // The "…" itself is drawn: a 70 % row of only "words b" is narrower.
    const auto shorter = Raster::make(QStringLiteral("words b"), sans(), kSize * 0.7, kTracking * 0.7, kWide, 1, true);
    ASSERT_TRUE(shorter);
    EXPECT_LT(shorter->rows[0].size.width(), rowWidth);
}

// Unpremultiplied, a pixel of the glyphs is the warm white; a halo is darker.
bool hasDarkPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uchar* p = line + 4 * x;
            // This is red × 255 / alpha < 200 without the division, which would fail at alpha 0.
            // The glyphs' red of 245 at alpha 128 is stored as 123, and 123 × 255 = 31365 is not
            // below 200 × 128 = 25600; black stores 0 and is. Below alpha 8 the rounded bytes say
            // too little about the colour to judge it.
            if (p[3] >= 8 && p[0] * 255 < 200 * p[3])
                return true;
        }
    }
    return false;
}

TEST(DesktopLyricsLineRaster, OnlyAskedRowsCarryTheHaloAndTheSoftCopyNever)
{
    const QString text = QStringLiteral("glow in the dark");
    for (const bool halo : {true, false}) {
        const auto raster = rasterOf(text, kWide, 2, halo);
        ASSERT_TRUE(raster);
        EXPECT_EQ(raster->halo, halo);
        EXPECT_EQ(hasDarkPixels(raster->rows[0].image), halo);
        ASSERT_FALSE(raster->soft.isNull());
        EXPECT_FALSE(hasDarkPixels(raster->soft));
    }
}

TEST(DesktopLyricsLineRaster, SizesSnapUpToWholePixels)
{
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        const auto raster = rasterOf(QStringLiteral("snap to the grid"), kWide, scale);
        ASSERT_TRUE(raster);
        expectWellFormed(*raster, 16, QStringLiteral("scale %1").arg(scale));
        EXPECT_EQ(raster->pixelsPerPoint, scale);
        // Padding of 12 above and below plus 55.2 makes 79.2 points. At scale 1.5 that is 118.8
        // pixels, rounded up to 119, or 79.33 points; at scale 2 it is 158.4, so 159 pixels or
        // 79.5 points. The size is worked back from the pixels, so it matches the image.
        const double height = std::ceil((2 * 12 + 1.2 * kSize) * scale - 0.0001) / scale;
        EXPECT_DOUBLE_EQ(raster->rows[0].size.height(), height) << scale;
    }
}

TEST(DesktopLyricsLineRaster, RowsAreCentredInTheBlock)
{
    const QString text = QStringLiteral("one two three four five six seven eight nine tenfold");
    const auto raster = rasterOf(text, naturalWidth(text) * 0.7, 2);
    ASSERT_TRUE(raster);
    ASSERT_EQ(raster->rows.size(), 2);
    const double widest = std::max(raster->rows[0].size.width(), raster->rows[1].size.width());
    EXPECT_EQ(raster->size.width(), widest);
    for (qsizetype i = 0; i < 2; ++i) {
        const auto& row = raster->rows[i];
        // Half the spare width, rounded to a whole pixel at scale 2. A row 4.5 points narrower
        // than the widest has 2.25 points on its left, or 4.5 pixels, which rounds to 5 pixels or
        // 2.5 points; the widest row gets 0.
        EXPECT_DOUBLE_EQ(row.originX, std::round((widest - row.size.width()) * 0.5 * 2) / 2);
    }
    const double left = std::min(raster->rows[0].originX, raster->rows[1].originX) + raster->padding;
    EXPECT_DOUBLE_EQ(raster->textBounds.left(), left);
    EXPECT_DOUBLE_EQ(raster->textBounds.top(), raster->padding);
    EXPECT_DOUBLE_EQ(raster->textBounds.bottom(), raster->rowTops[1] + raster->padding + raster->rowHeight);
}

TEST(DesktopLyricsLineRaster, TheSerifSetsOnlyWhatItCovers)
{
    const Raster::Fonts sansFonts = sans();
    EXPECT_FALSE(sansFonts.serif);
    EXPECT_EQ(sansFonts.font(QStringLiteral("abc"), 20).family(), QStringLiteral("Inter"));
    EXPECT_EQ(sansFonts.font(QStringLiteral("abc"), 20).pointSizeF(), 20);

    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Serif")))
        GTEST_SKIP() << "no serif face installed (fonts-noto-core)";
    const Raster::Fonts serif(kSize, DesktopLyricsFontStyle::serif);
    ASSERT_TRUE(serif.serif);
    EXPECT_EQ(serif.system.family(), QStringLiteral("Inter"));
    struct Case {
        QString text;
        QString family;
    };
    // One face is chosen for the whole text: a single character the serif does not cover sends all
    // of it to Inter, Latin letters included. Accented Latin stays in the serif.
    const Case cases[] = {
        {QString::fromUtf8("Caf\u00e9 cr\u00e8me"), QStringLiteral("Noto Serif")},
        {QString::fromUtf8("Hello \u4e16\u754c"), QStringLiteral("Inter")},        // Han
        {QString::fromUtf8("love \U0001F496"), QStringLiteral("Inter")},           // emoji
    };
    for (const Case& c : cases) {
        const QFont font = serif.font(c.text, 30);
        EXPECT_EQ(font.family(), c.family) << c.text.toStdString();
        EXPECT_EQ(font.pointSizeF(), 30);
    }
}

TEST(DesktopLyricsLineRaster, RightToLeftAndMixedTextStillTilesItsRows)
{
    const QString texts[] = {
        QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 \u0641\u064a \u0627\u0644\u0628\u064a\u062a"),
        QString::fromUtf8("sing \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd along"),
    };
    for (const QString& text : texts) {
        for (const double share : {2.0, 0.6}) {
            const auto raster = rasterOf(text, naturalWidth(text) * share);
            ASSERT_TRUE(raster) << text.toStdString();
            expectWellFormed(*raster, text.size(), text);
        }
    }
}

TEST(DesktopLyricsLineRaster, HostileTextNeverBreaksTheMaker)
{
    // 2000 times five characters is 10,000, as long as the unspaced text. No text in the list is
    // longer, so this one number bounds the piece ends of them all below.
    QString long10k;
    for (int i = 0; i < 2000; ++i)
        long10k += QStringLiteral("word ");
    const QString unspaced10k(10000, u'x');
    const QString texts[] = {
        QString::fromUtf8("e\u0301\u0301\u0301\u0301\u0301 a\u0308\u0308 z\u0336\u0336\u0336"), // stacked marks
        QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 family \U0001F3F3\uFE0F\u200D\U0001F308"),
        QString::fromUtf8("\u202Eevil\u202C \u2066isolate\u2069 \u200F\u200E mark"),
        QString::fromUtf8("bell\u0007 null\u0000 esc\u001B tab\tline\nbreak\u2028para\u2029end"),
        QString::fromUtf8("\u0301 lone mark first"),
        QString(QChar(0xD800)) + QStringLiteral(" lone surrogate ") + QChar(0xDC00),
        QString::fromUtf8("\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"), // zero width, unspaced
        long10k,
        unspaced10k,
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only 600 is an ordinary limit. For the others no raster is an accepted answer, but one that
    // is made has to be well formed and come in time.
    const double widths[] = {600, 0, -50, nan, std::numeric_limits<double>::infinity()};
    const auto fonts = Raster::Fonts(kSize, DesktopLyricsFontStyle::serif);
    for (const QString& text : texts) {
        for (const double maxWidth : widths) {
            const auto started = std::chrono::steady_clock::now();
            const auto raster = Raster::make(text, fonts, kSize, kTracking, maxWidth, 2, true);
            const auto took = std::chrono::steady_clock::now() - started;
            EXPECT_LT(took, std::chrono::seconds(5)) << text.left(20).toStdString() << " at " << maxWidth;
            if (raster)
                expectWellFormed(*raster, 10000, text.left(20));
        }
    }
    // Tracking that is no number sets the text untracked.
    EXPECT_TRUE(Raster::make(QStringLiteral("odd"), fonts, kSize, nan, 600, 2, true));
}

// The text of a row, from the first character of its first piece to the
// last of its last (for text whose characters are single UTF-16 units).
QString rowText(const Raster& raster, const QString& text, int row)
{
    // The two start at opposite ends, so the row's first piece sets both. Taking the lowest start
    // and the highest end keeps right-to-left rows whole, since their pieces may be listed against
    // the order of the characters.
    qsizetype from = text.size();
    qsizetype to = 0;
    for (const auto& piece : raster.pieces) {
        if (piece.row == row) {
            from = std::min(from, piece.start);
            to = std::max(to, piece.end);
        }
    }
    return text.mid(from, to - from);
}

// The raster's rows drawn as a painter draws text: each row's text in the
// raster's font and tracking on its baseline, at image position offset
// (points) and scale, onto image.
void paintRows(QImage& image, const Raster& raster, const QString& text, double scale, bool block)
{
    QFont font = sans().font(text, raster.fontSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kTracking * raster.fontSize / kSize);
    // This image only lends its resolution to the metrics and the layout. 2835 dots per metre are
    // 72 to the inch (2835 × 0.0254 = 72.01), so one point is one unit, whatever the screen of the
    // machine.
    QImage device(1, 1, QImage::Format_RGBA8888_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const QFontMetricsF metrics(font, &device);
    // How far the baseline stands above the row's bottom edge: half of what the row height has
    // over the font, the padding and the descent. With an ascent of 44 and a descent of 11 in a
    // row of 55.2, that is 0.1 + 12 + 11 = 23.1. Counting from the bottom leaves the fraction
    // gained by rounding the row up above the text.
    const double baselineUp =
        (raster.rowHeight - (metrics.ascent() + metrics.descent())) * 0.5 + raster.padding + metrics.descent();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(QColor(245, 241, 234));
    for (int r = 0; r < raster.rows.size(); ++r) {
        QTextLayout layout(rowText(raster, text, r), font, &device);
        // AlignAbsolute keeps left as left. Without it Qt mirrors the alignment for right-to-left
        // text, and on the very wide line below the glyphs would land far outside the image.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        // Lines can be created only between beginLayout and endLayout. With no wrapping and a
        // width of 1e6, this one line takes the whole row.
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        const QPointF origin = block ? QPointF(raster.rows[r].originX, raster.rowTops[r]) : QPointF();
        const double baseline = origin.y() + raster.rows[r].size.height() - baselineUp;
        line.draw(&painter, {origin.x() + raster.padding, baseline - line.ascent()});
        if (!block)
            break;
    }
}

// How far apart two images' alphas are: at most, on average, and in their
// sums (relative to b's).
struct Distance {
    int most = 0;
    double mean = 0;
    double weight = 0;
};

// Goes over a's pixels, so b must be at least as big. b must have some ink too, since weight
// divides by its sum.
Distance alphaDistance(const QImage& a, const QImage& b)
{
    Distance distance;
    double total = 0;
    double weightA = 0;
    double weightB = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            distance.most = std::max(distance.most, d);
            total += d;
            weightA += qAlpha(a.pixel(x, y));
            weightB += qAlpha(b.pixel(x, y));
        }
    }
    distance.mean = total / (a.width() * a.height());
    // The sums show a picture that is lighter or heavier overall: 1000 against 1010 gives 10 /
    // 1010, just under the 0.01 the test allows. A mere shift leaves the sums alike and shows in
    // most instead.
    distance.weight = std::abs(weightA - weightB) / weightB;
    return distance;
}

TEST(DesktopLyricsLineRaster, RowsAndTheSoftCopyAreTheTextAsAPainterSetsIt)
{
    struct Case {
        const char* what;
        QString text;
        double share;
        double scale;
    };
    const Case cases[] = {
        {"one row", QStringLiteral("soft and sharp"), 2, 2},
        {"two rows", QStringLiteral("one two three four five six seven eight"), 0.6, 2},
        {"one row at scale 3", QStringLiteral("Quietly glowing"), 2, 3},
        {"right to left, in a face found for the script",
         QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 \u0641\u064a \u0627\u0644\u0628\u064a\u062a"),
         2, 2},
    };
    for (const Case& c : cases) {
        // The halo is off because paintRows draws none. A share of 2 leaves room for a single row.
        const auto raster = rasterOf(c.text, naturalWidth(c.text) * c.share, c.scale, false);
        ASSERT_TRUE(raster) << c.what;
        // The first row: antialiasing may differ at the glyphs' edges, but
        // nothing is moved.
        const QImage& row = raster->rows[0].image;
        QImage painted(row.size(), QImage::Format_RGBA8888_Premultiplied);
        painted.fill(Qt::transparent);
        paintRows(painted, *raster, c.text, c.scale, false);
        const Distance rowDistance = alphaDistance(row, painted);
        EXPECT_LE(rowDistance.most, 64) << c.what;
        EXPECT_LT(rowDistance.mean, 0.5) << c.what;
        EXPECT_LT(rowDistance.weight, 0.01) << c.what;

        // The soft copy: the whole block set at half the scale and blurred.
        // The painter puts glyphs of that size on whole pixels down the
        // image, the raster keeps their fractions: a shade apart.
        QImage half(raster->soft.size(), QImage::Format_RGBA8888_Premultiplied);
        half.fill(Qt::transparent);
        paintRows(half, *raster, c.text, c.scale * 0.5, true);
        // The blur grows with the font and the scale, counted in pixels of the half-scale copy: 46
        // × 4 / 46 × 2 × 0.5 = 4 at size 46 and scale 2, and 6 at scale 3.
        const QImage expected = DesktopLyricsBoxBlur::blurred(half, raster->fontSize * 4 / 46 * c.scale * 0.5);
        const Distance softDistance = alphaDistance(raster->soft, expected);
        EXPECT_LE(softDistance.most, 8) << c.what;
        EXPECT_LT(softDistance.mean, 2) << c.what;
        EXPECT_LT(softDistance.weight, 0.01) << c.what;
        // In the ink, without a halo.
        EXPECT_FALSE(hasDarkPixels(raster->soft)) << c.what;
    }
}

TEST(DesktopLyricsLineRaster, RastersMadeOnOtherThreadsMatch)
{
    const QString text = QStringLiteral("the same line on every thread, twice over");
    const auto fonts = sans();
    // The painter antialiases a thread's first large glyphs a shade apart
    // from its later ones: compare warm rasters.
    const auto warm = [&] {
        Raster::make(text, fonts, kSize, kTracking, 500, 2, true);
        return Raster::make(text, fonts, kSize, kTracking, 500, 2, true);
    };
    const auto here = warm();
    ASSERT_TRUE(here);
    // Each thread writes only its own element, and nothing reads them until both threads are
    // joined. The joins also come before the next ASSERT: leaving the test with a thread still
    // joinable would end the whole program.
    std::optional<Raster> there[2];
    std::thread a([&] { there[0] = warm(); });
    std::thread b([&] { there[1] = warm(); });
    a.join();
    b.join();
    for (const auto& raster : there) {
        ASSERT_TRUE(raster);
        EXPECT_EQ(raster->pieces, here->pieces);
        ASSERT_EQ(raster->rows.size(), here->rows.size());
        for (qsizetype i = 0; i < here->rows.size(); ++i)
            EXPECT_EQ(raster->rows[i].image, here->rows[i].image);
        EXPECT_EQ(raster->soft, here->soft);
    }
}

} // namespace
} // namespace larkspin
