/*
 * Compares the notch's own text measuring with Qt's font metrics, then feeds it very long and
 * malformed texts to see that the resulting geometry stays finite and within the widest lane.
 */
#include "ui/notch/NotchGeometry.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace larkspin;

// The lane measures lines of simple scripts by their glyphs' advances rather
// than shaping each: the width must still be the one the view draws.
TEST(NotchTextWidthsView, LinesMeasureAsTheFontDrawsThem)
{
    const QFontMetricsF metrics(NotchTextWidths::lyricFont().font());
    NotchTextWidths widths;
    const QString lines[] = {
        QStringLiteral("And the morning comes with the rain"),
        QStringLiteral("AVAST, Wolf! \u201cToday\u201d \u2014 1, 2, 3\u2026"),
        QStringLiteral("\u0421\u043d\u043e\u0432\u0430 \u0438 \u0441\u043d\u043e\u0432\u0430"),
        QStringLiteral("\u6625\u306e\u98a8 \u30ab\u30bf\u30ab\u30ca \ud55c\uad6d\uc5b4"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
        QStringLiteral("Cafe\u0301 cre\u0300me \U0001F3B5"),
        QString(),
    };
    for (const QString& line : lines) {
        const double exact = std::ceil(metrics.horizontalAdvance(line));
        // The lane width includes 50 besides the text, taken off before comparing; the empty line
        // must therefore come to about 50 alone. One unit of difference is allowed, as the exact
        // width is rounded up.
        EXPECT_NEAR(widths.laneContentWidth({line}, false) - 50, exact, 1.0) << line.toStdString();
    }
}

TEST(NotchTextWidthsView, HostileTextsMeasureFinite)
{
    NotchTextWidths widths;
    // Direction overrides, control characters and surrogates without a partner, in lengths no
    // title has.
    const QString hostile[] = {QString(100'000, QChar(0x202E)),
                               QStringLiteral("\u0007\u200F\t\r") + QString(50'000, QLatin1Char('W')),
                               QString(20'000, QChar(0xD800))};
    for (const QString& text : hostile) {
        const NotchGeometry g = widths.geometry(0, 0, true, true, false, widths.laneContentWidth({text}, true), text);
        EXPECT_TRUE(std::isfinite(g.titleWidth));
        // However wide the text measures, the lane is capped, so the window is never wider than
        // that cap and its margin.
        EXPECT_LE(g.windowSize(NotchState::lyric).width(), NotchGeometry::maximumLane + NotchGeometry::windowMargin);
    }
}
