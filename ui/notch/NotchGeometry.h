#pragma once

#include "ui/chrome/MarqueeFont.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

// The notch pill's three states, ordered: a state greater than another is
// larger on screen.
enum class NotchState { collapsed = 0, lyric = 1, expanded = 2 };

std::optional<NotchState> notchStateFromInt(int value);
const char* notchStateName(NotchState state);

// The sizes of the notch pill and of the window that carries it, in points
// (logical pixels): pure arithmetic over the values a caller has measured.
// The window is sized from it and the pill drawn from it, so both agree.
struct NotchGeometry {
    // The camera housing's width and the band's height on the notch screen;
    // 0 where the screen has none (every Linux screen).
    double notchWidth = 0;
    double notchInset = 0;
    bool showArtwork = true;
    bool showLyrics = false;
    // A lyric line is present and the pill is not collapsed.
    bool hasLyric = false;
    // What the lyric lane needs (NotchTextWidths::laneContentWidth); 0 when
    // not measured.
    double lyricContentWidth = 0;
    // The cleaned title (NotchTextWidths::cleanedTitle).
    QString title;
    // The natural width of displayTitle() in the notch title font.
    double titleWidth = 0;

    static constexpr double minimumPillWidth = 140;
    static constexpr double minimumLane = 240;
    static constexpr double maximumLane = 420;
    static constexpr double windowMargin = 28;
    static constexpr double windowExtraHeight = 14;

    // The title, or the product's name when there is none.
    QString displayTitle() const;
    // The title's width as the collapsed band lays it out: 40 to 150.
    double clampedTitleWidth() const;
    double lane() const;
    // The expanded title column's width.
    double titleColumnWidth() const;
    double expandedWidth() const;
    QSizeF shapeSize(NotchState state) const;
    QSizeF windowSize(NotchState state) const;
    double lyricTextWidth() const;
    // Radii of the pill's bottom and top corners in a state; the top ones
    // are square under a camera housing.
    double cornerRadius(NotchState state) const;
    double topRadius(NotchState state) const;
};

// The measured texts of the notch: the title every notch surface shows, its
// width, and the lane a song's lyric lines need. Each keeps a one-entry
// cache, since the view and the controller ask again on every redraw and
// placement. Main thread.
class NotchTextWidths {
public:
    // A text's one-line width in a font, in points.
    using Measure = std::function<double(const QString& text, const MarqueeFont& font)>;

    // The fonts' own metrics when no measure is given.
    explicit NotchTextWidths(Measure measure = {});

    // The process's instance, over the fonts' metrics.
    static NotchTextWidths& shared();

    static MarqueeFont titleFont();
    static MarqueeFont lyricFont();

    QString cleanedTitle(const QString& raw);
    // 0 for an empty title; else rounded up to a whole point.
    double titleNaturalWidth(const QString& title);
    // The 90th percentile of the lines' widths plus the lane's margins
    // around the text; 0 without lines.
    double laneContentWidth(const QStringList& lines, bool showArtwork) const;

    // A geometry with the title cleaned and measured.
    NotchGeometry geometry(double notchWidth, double notchInset, bool showArtwork, bool showLyrics, bool hasLyric,
                           double lyricContentWidth, const QString& rawTitle);

    // How many times a title was cleaned and measured: what the caches save.
    int cleanCount() const { return cleanCount_; }
    int measureCount() const { return measureCount_; }

private:
    double measure(const QString& text, const MarqueeFont& font) const;

    Measure measure_;
    std::optional<std::pair<QString, QString>> cleanedTitleCache_;
    std::optional<std::pair<QString, double>> titleWidthCache_;
    int cleanCount_ = 0;
    int measureCount_ = 0;
};

} // namespace larkspin
