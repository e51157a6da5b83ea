#pragma once

#include <QFont>
#include <QString>

// The player panel's clock texts and the width a title needs.
namespace larkspin::PanelTimeFormat {

// "m:ss" below an hour, "h:mm:ss" from an hour on; the floor of the seconds,
// negative values as 0. A NaN, an infinity or a value too large for a 64-bit
// whole number gives "0:00".
QString timeLabel(double seconds);

// The smaller of `available` and the measured width rounded up plus 2.
double fittedWidth(double measuredWidth, double available);

// Measures `text` as one line in the font (needs a GUI application); the
// font is the title's marquee font (MarqueeFont::font()).
double fittedWidth(const QString& text, const QFont& font, double available);

} // namespace larkspin::PanelTimeFormat
