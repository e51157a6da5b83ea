/*
 * Turns a number of seconds into clock text and a measured title width into the width to lay it
 * out at. The overload that takes text measures it and hands the number to the other, so both
 * share one rounding.
 */
#include "ui/panel/PanelTimeFormat.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace larkspin::PanelTimeFormat {

QString timeLabel(double seconds)
{
    // 2^63 as a double: anything at or above it does not fit a signed 64-bit number.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds >= kLimit) {
        return QStringLiteral("0:00");
    }
    // Negatives become 0 before the cast. 3725.9 floors to 3725, which is 1 hour, 2 minutes and 5
    // seconds: "1:02:05".
    const std::int64_t whole = seconds < 0 ? 0 : std::int64_t(std::floor(seconds));
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = (whole % 3600) / 60;
    const std::int64_t secs = whole % 60;
    const QChar zero(QLatin1Char('0'));
    if (whole < 3600) {
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, zero);
    }
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, zero).arg(secs, 2, 10, zero);
}

double fittedWidth(double measuredWidth, double available)
{
    // A measure of 100.2 needs 103, and an empty text still needs 2.
    const double needed = std::ceil(std::max(measuredWidth, 0.0)) + 2;
    return std::min(needed, available);
}

double fittedWidth(const QString& text, const QFont& font, double available)
{
    const double measured = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
    return fittedWidth(measured, available);
}

} // namespace larkspin::PanelTimeFormat
