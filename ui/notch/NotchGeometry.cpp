#include "ui/notch/NotchGeometry.h"

#include "titles/TitleCleaner.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace larkspin {

namespace {

// The collapsed band's pieces: side paddings, the cover and its gap, the gap
// before the level bars and the bars themselves.
constexpr double kSidePadding = 14;
constexpr double kCoverAndGap = 18 + 10;
constexpr double kBarsGap = 10;
constexpr double kBarsWidth = 13;
// The expanded row: heart, its gap, cover and its gap; the gap before the
// transport row, the row itself.
constexpr double kExpandedArtwork = 18 + 8 + 40 + 10;
constexpr double kTransportGap = 12;
constexpr double kTransportWidth = 74;
// The lyric row: its 26-point cover with a 9-point gap, a 9-point gap before
// the bars.
constexpr double kLyricCoverAndGap = 26 + 9;
constexpr double kLyricBarsGap = 9;
constexpr double kMinimumLyricText = 120;

// One-line widths of many lines in one font. Shaping a line costs about
// 30 µs and a song's lane measures every line, while its lines share most of
// their words: a line is measured as its words, each shaped once, and the
// spaces between them (no script joins or kerns across a space).
class LineWidths {
public:
    explicit LineWidths(const QFont& font)
        : metrics_(font)
        , space_(metrics_.horizontalAdvance(QLatin1Char(' ')))
    {
    }

    double width(const QString& line)
    {
        double sum = 0;
        qsizetype start = 0;
        while (start <= line.size()) {
            qsizetype end = line.indexOf(QLatin1Char(' '), start);
            if (end < 0) {
                end = line.size();
            }
            if (end > start) {
                sum += word(QStringView(line).sliced(start, end - start));
            }
            if (end < line.size()) {
                sum += space_;
            }
            start = end + 1;
        }
        return sum;
    }

private:
    double word(QStringView text)
    {
        const QString key = text.toString();
        const auto known = words_.constFind(key);
        if (known != words_.constEnd()) {
            return *known;
        }
        const double width = metrics_.horizontalAdvance(key);
        words_.insert(key, width);
        return width;
    }

    QFontMetricsF metrics_;
    double space_;
    QHash<QString, double> words_;
};

} // namespace

std::optional<NotchState> notchStateFromInt(int value)
{
    switch (value) {
    case 0:
        return NotchState::collapsed;
    case 1:
        return NotchState::lyric;
    case 2:
        return NotchState::expanded;
    default:
        return std::nullopt;
    }
}

const char* notchStateName(NotchState state)
{
    switch (state) {
    case NotchState::collapsed:
        return "collapsed";
    case NotchState::lyric:
        return "lyric";
    case NotchState::expanded:
        return "expanded";
    }
    return "collapsed";
}

QString NotchGeometry::displayTitle() const
{
    return title.isEmpty() ? QStringLiteral("Larkspin") : title;
}

double NotchGeometry::clampedTitleWidth() const
{
    // A width that is not a number counts as the narrowest title.
    return std::isnan(titleWidth) ? 40 : std::clamp(titleWidth, 40.0, 150.0);
}

double NotchGeometry::lane() const
{
    const double measured = lyricContentWidth > 0 ? lyricContentWidth : notchWidth + 240;
    return std::min(maximumLane, std::max({minimumLane, notchWidth + 120, measured}));
}

double NotchGeometry::titleColumnWidth() const
{
    return std::max(showArtwork ? notchWidth - 76 : notchWidth, minimumPillWidth);
}

double NotchGeometry::expandedWidth() const
{
    return titleColumnWidth() + (showArtwork ? kSidePadding + kExpandedArtwork : kSidePadding) + kTransportGap
           + kTransportWidth + kSidePadding;
}

QSizeF NotchGeometry::shapeSize(NotchState state) const
{
    switch (state) {
    case NotchState::collapsed: {
        const double band = std::max(minimumPillWidth, notchWidth);
        if (showLyrics && hasLyric) {
            return {band, 24 + notchInset};
        }
        const double block = (showArtwork ? kSidePadding + kCoverAndGap : kSidePadding) + clampedTitleWidth()
                             + kBarsGap + kBarsWidth + kSidePadding;
        return {std::max(band, block), 24 + notchInset};
    }
    case NotchState::lyric:
        return {lane(), 38 + notchInset};
    case NotchState::expanded:
        return {expandedWidth(), 56 + notchInset};
    }
    return {};
}

QSizeF NotchGeometry::windowSize(NotchState state) const
{
    const QSizeF shape = shapeSize(state);
    if (state == NotchState::collapsed) {
        return shape;
    }
    return {std::max(shape.width(), lane()) + windowMargin, shape.height() + windowExtraHeight};
}

double NotchGeometry::lyricTextWidth() const
{
    return std::max(lane() - windowMargin - (showArtwork ? kLyricCoverAndGap : 0) - kLyricBarsGap - kBarsWidth,
                    kMinimumLyricText);
}

double NotchGeometry::cornerRadius(NotchState state) const
{
    switch (state) {
    case NotchState::collapsed:
        return 12;
    case NotchState::lyric:
        return 16;
    case NotchState::expanded:
        return 18;
    }
    return 12;
}

double NotchGeometry::topRadius(NotchState state) const
{
    return notchInset > 0 ? 0 : cornerRadius(state);
}

NotchTextWidths::NotchTextWidths(Measure measure)
    : measure_(std::move(measure))
{
}

NotchTextWidths& NotchTextWidths::shared()
{
    static NotchTextWidths widths;
    return widths;
}

MarqueeFont NotchTextWidths::titleFont()
{
    return {12, QStringLiteral("semibold"), QStringLiteral("rounded")};
}

MarqueeFont NotchTextWidths::lyricFont()
{
    return {12.5, QStringLiteral("medium"), QStringLiteral("rounded")};
}

double NotchTextWidths::measure(const QString& text, const MarqueeFont& font) const
{
    const double width = measure_ ? measure_(text, font) : measureMarqueeText(text, font.font()).textWidth;
    // A measure that fails gives no width rather than a size that is not one.
    return std::isfinite(width) ? std::ceil(std::max(width, 0.0)) : 0;
}

QString NotchTextWidths::cleanedTitle(const QString& raw)
{
    if (cleanedTitleCache_ && cleanedTitleCache_->first == raw) {
        return cleanedTitleCache_->second;
    }
    ++cleanCount_;
    QString cleaned = TitleCleaner::clean(raw).trimmed();
    cleanedTitleCache_.emplace(raw, cleaned);
    return cleaned;
}

double NotchTextWidths::titleNaturalWidth(const QString& title)
{
    if (title.isEmpty()) {
        return 0;
    }
    if (titleWidthCache_ && titleWidthCache_->first == title) {
        return titleWidthCache_->second;
    }
    ++measureCount_;
    const double width = measure(title, titleFont());
    titleWidthCache_.emplace(title, width);
    return width;
}

double NotchTextWidths::laneContentWidth(const QStringList& lines, bool showArtwork) const
{
    if (lines.isEmpty()) {
        return 0;
    }
    const MarqueeFont font = lyricFont();
    std::optional<LineWidths> fontWidths;
    if (!measure_) {
        fontWidths.emplace(font.font());
    }
    std::vector<double> widths;
    widths.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        const double width = fontWidths ? fontWidths->width(line) : measure_(line, font);
        widths.push_back(std::isfinite(width) ? std::ceil(std::max(width, 0.0)) : 0);
    }
    // The 90th percentile: a few long lines may run to the lane's cap and
    // shrink, the rest fit.
    const auto index = size_t(std::max(0.0, std::round(double(widths.size() - 1) * 0.9)));
    std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(index), widths.end());
    return widths[index] + (showArtwork ? 85 : 50);
}

NotchGeometry NotchTextWidths::geometry(double notchWidth, double notchInset, bool showArtwork, bool showLyrics,
                                        bool hasLyric, double lyricContentWidth, const QString& rawTitle)
{
    NotchGeometry g;
    g.notchWidth = notchWidth;
    g.notchInset = notchInset;
    g.showArtwork = showArtwork;
    g.showLyrics = showLyrics;
    g.hasLyric = hasLyric;
    g.lyricContentWidth = lyricContentWidth;
    g.title = cleanedTitle(rawTitle);
    g.titleWidth = titleNaturalWidth(g.displayTitle());
    return g;
}

} // namespace larkspin
