/*
 * Each function answers from its arguments alone, with no state kept between calls. Indexes from
 * outside the list, above all -1 for no active line, are expected input: scrollOnActiveChange
 * leaves the list still for them, while firstAppearanceRow moves them to the nearest row. Row
 * styling needs only the distance between two indexes, so it works without knowing the list's
 * length.
 */
#include "ui/panel/ArtworkLyricsOverlayPolicy.h"

#include "ui/lyrics/LyricTextPolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace larkspin::ArtworkLyricsOverlayPolicy {

Content content(const std::optional<QString>& statusLine, qsizetype lineCount, LyricsStatus status)
{
    if (statusLine) {
        return {.showsLines = false, .sentence = *statusLine};
    }
    if (lineCount > 0) {
        return {.showsLines = true, .sentence = {}};
    }
    const char* sentence = status == LyricsStatus::loading ? findingLyrics : noLyrics;
    return {.showsLines = false, .sentence = QString::fromLatin1(sentence)};
}

QString identity(const std::optional<QString>& songKey)
{
    return songKey ? *songKey : QString::fromLatin1(noSongIdentity);
}

RowStyle rowStyle(bool isSynced, qsizetype index, qsizetype activeIndex)
{
    if (!isSynced) {
        return {.form = RowForm::plain, .opacity = 0.82, .scale = 1.0};
    }
    // With no active line (-1), row 0 is at distance 1 and gets 0.55, row 1 is at distance 2 and
    // gets 0.3.
    const qsizetype distance = std::abs(index - activeIndex);
    if (distance == 0) {
        return {.form = RowForm::wipe, .opacity = 1.0, .scale = 1.0};
    }
    if (distance == 1) {
        return {.form = RowForm::plain, .opacity = 0.55, .scale = 0.86};
    }
    return {.form = RowForm::plain, .opacity = 0.3, .scale = 0.82};
}

QString displayText(const QString& text)
{
    return text.isEmpty() ? QString(QChar(emptyLineText)) : LyricTextPolicy::displayText(text);
}

std::optional<double> seekTime(bool isSynced, double lineTimeSeconds)
{
    if (!isSynced) {
        return std::nullopt;
    }
    // A time that is not a finite number cannot be sought to: the start it is.
    return std::isfinite(lineTimeSeconds) && lineTimeSeconds >= 0 ? lineTimeSeconds : 0.0;
}

Scroll scrollOnActiveChange(qsizetype activeIndex, qsizetype lineCount, bool reduceMotion)
{
    if (activeIndex < 0 || activeIndex >= lineCount) {
        return Scroll::none;
    }
    return reduceMotion ? Scroll::instant : Scroll::spring;
}

double edgeFade(double y, double height, double band)
{
    // The negated comparisons also catch NaN, which `height <= 0` would let through to the
    // division.
    if (!(height > 0) || !std::isfinite(height) || !(band > 0)) {
        return 1;
    }
    // With a height of 400 and a band of 0.12 the ramp is 48 long, so a `y` of 24 gives 0.5.
    const double inside = std::min(y, height - y) / (band * height);
    // Not a number (a row not placed yet) reads as outside.
    return inside > 0 ? std::min(inside, 1.0) : 0.0;
}

double centredContentY(double rowY, double rowHeight, double viewHeight, double originY, double contentHeight)
{
    // The floor of 0 keeps the upper bound from falling below originY, which std::clamp requires;
    // a list shorter than the view stays at its origin.
    const double lowest = originY + std::max(contentHeight - viewHeight, 0.0);
    return std::clamp(rowY + rowHeight / 2 - viewHeight / 2, originY, lowest);
}

std::optional<qsizetype> firstAppearanceRow(qsizetype activeIndex, qsizetype lineCount)
{
    if (lineCount <= 0) {
        return std::nullopt;
    }
    return std::clamp<qsizetype>(activeIndex, 0, lineCount - 1);
}

} // namespace larkspin::ArtworkLyricsOverlayPolicy
