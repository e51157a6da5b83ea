#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "settings/MenuBarTextStyle.h"

#include <QString>

#include <functional>
#include <optional>

// The status item's redraw decisions: the words, the width budget, the cut,
// the transport glyph, plain versus scrolling title, and the change key that
// lets identical redraws be skipped. Widths come from the caller's measure.
namespace larkspin::StatusItemTitlePolicy {

// Width of a text's single-line drawing in the status item's font, in points.
using Measure = std::function<double(const QString&)>;

inline constexpr double titleBudget = 180;
inline constexpr double artistTitleBudget = 240;
inline constexpr double minimumArtistRoom = 48;
inline constexpr double narrowRetryWidth = 180;
// The user-perceived characters of a title or artist tag that count.
inline constexpr qsizetype tagLimit = 1000;

QString ellipsis();
QString playingGlyph();
QString pausedGlyph();

// The largest grapheme prefix that fits with "…", trailing spaces dropped;
// empty for a width ≤ 0; the text itself when it fits.
QString truncated(const QString& text, double width, const Measure& measure);

struct Input {
    PlayerState state;
    PlaybackSource source = PlaybackSource::youtube;
    bool forceLarkspinTitle = false;
    bool showTransportControl = false;
    bool transportIsPlaying = false;
    bool iconOnly = false;
    MenuBarTextStyle textStyle = MenuBarTextStyle::title;
    bool scrollLongTitles = false;
    bool reduceMotion = false;
    QString displayName;
    // The controller's memory.
    MenuBarTextStyle lastBudgetStyle = MenuBarTextStyle::title;
    bool collapsed = false;  // before the notch collapse ends
    bool suppressed = false; // before the scroll suppression ends
};

struct Composition {
    MenuBarTextStyle budgetStyle = MenuBarTextStyle::title;
    // The budget style changed: the collapse ends and the key is forgotten.
    bool budgetStyleChanged = false;
    double budget = titleBudget;
    QString displayText;
    QString fittedTitle;
    QString glyph;
    QString nativeTitle;
    std::optional<QString> narrowRetryTitle;
    QString scrollingText;
    // The whole line as plain text, or the display name; never the glyph.
    QString toolTip;
    // The song's title, or the display name, and its artist where one is
    // worth showing: a tool tip's heading and the line under it.
    QString toolTipTitle;
    QString toolTipArtist;
    bool showsTransport = false;
    bool collapsed = false;
    bool suppressed = false;
    bool scroll = false;
    QString key;
};

Composition compose(const Input& input, const Measure& measure);

// The glyph's click zone at the right end of the button: x at or beyond the
// larger of (width − max(glyph width + 14, 18)) and 70 % of the width.
bool isTransportClick(double x, double buttonWidth, double glyphWidth);

} // namespace larkspin::StatusItemTitlePolicy
