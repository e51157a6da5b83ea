#include "ui/chrome/MarqueeFont.h"

#include "ui/chrome/Typography.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin {

MarqueeFont::MarqueeFont(double size, QString weight, QString design)
    : size(size), weight(std::move(weight)), design(std::move(design))
{
}

QFont::Weight MarqueeFont::qtWeight(const QString& name)
{
    return QFont::Weight(Typography::weightFor(name));
}

QString MarqueeFont::family(const QString& design)
{
    return Typography::familyFor(design);
}

QFont MarqueeFont::font() const
{
    QFont f(family(design));
    // A size that is not a positive number would make Qt warn and keep its
    // default; use the default size outright.
    if (std::isfinite(size) && size > 0)
        f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(qtWeight(weight));
    if (design == QLatin1String("monospaced"))
        f.setStyleHint(QFont::Monospace);
    else if (design == QLatin1String("serif"))
        f.setStyleHint(QFont::Serif);
    return f;
}

MarqueeMetrics measureMarqueeText(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return { std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.lineSpacing()) };
}

} // namespace larkspin
