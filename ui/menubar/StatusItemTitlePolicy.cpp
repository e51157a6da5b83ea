/*
 * Turns the player state and settings into the words, glyph and scroll decision for the status
 * item, keeping no state between calls. compose cleans the tags, joins title and artist, fits the
 * line to a width budget with truncated, and prepares a narrower retry title for the notch. It
 * also builds the key by which the controller skips identical redraws. isTransportClick is
 * separate: it decides whether a click landed on the glyph.
 */
#include "ui/menubar/StatusItemTitlePolicy.h"

#include "core/Text.h"
#include "sources/profile/SourceProfile.h"
#include "titles/TitleCleaner.h"
#include "ui/menubar/MenuBarTextPolicy.h"

#include <cmath>

namespace larkspin::StatusItemTitlePolicy {

QString ellipsis()
{
    return QStringLiteral("\u2026");
}

QString playingGlyph()
{
    return QStringLiteral("\u23F8");
}

QString pausedGlyph()
{
    // U+FE0E asks for the plain text form of the triangle, not the emoji. The glyph shows what a
    // click will do: a triangle when paused, bars when playing.
    return QStringLiteral("\u25B6\uFE0E");
}

QString truncated(const QString& text, double width, const Measure& measure)
{
    if (width <= 0) {
        return {};
    }
    if (measure(text) <= width) {
        return text;
    }
    const qsizetype count = Text::graphemeCount(text);
    qsizetype low = 0;
    qsizetype high = count;
    qsizetype best = 0;
    // Binary search for the longest prefix, which relies on width growing with length. If 6 of 10
    // graphemes fit: 5 fits, 8 does not, 6 fits, 7 does not, so best is 6.
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (measure(Text::graphemeLeft(text, mid) + ellipsis()) <= width) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    QString head = Text::graphemeLeft(text, best);
    while (!head.isEmpty() && head.back().isSpace()) {
        head.chop(1);
    }
    // When not even one grapheme fits, best stays 0 and the ellipsis stands alone, even if it is
    // wider than the width.
    return head + ellipsis();
}

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString joined(const QString& artist, const QString& title, MenuBarTextStyle style)
{
    return style == MenuBarTextStyle::artistTitle ? artist + MenuBarTextPolicy::separator() + title
                                                  : title + MenuBarTextPolicy::separator() + artist;
}

} // namespace

Composition compose(const Input& in, const Measure& measure)
{
    Composition out;
    // Taken from the source's profile, so the video cleaning applies to whichever source is marked
    // as having video titles.
    const bool youtube = profileOf(in.source).videoTitles;
    // Tags carry control, format and private-use characters: none of them
    // may reach a label, a title or a tool tip, and a stray direction mark
    // would turn the words around it.
    // No label or tip shows a thousand characters, and measuring a tag of a
    // hundred thousand would hold every redraw for half a second.
    const auto bounded = [](const QString& tag) { return MenuBarTextPolicy::plain(Text::graphemeLeft(tag, tagLimit)); };
    const QString track = bounded(in.state.track);
    const QString title = youtube ? TitleCleaner::cleanYouTubeTitle(track) : TitleCleaner::clean(track);
    const QString channel = bounded(in.state.artist);
    const QString artist = youtube ? TitleCleaner::cleanYouTubeArtist(channel) : channel;

    QString text = MenuBarTextPolicy::line(title, artist, in.textStyle, youtube);
    const QString tidyTitle = MenuBarTextPolicy::tidy(title);
    // Shortens the artist before the title. With a title of 150 and a separator of 10, 80 of the
    // 240 remain and the artist is cut to that. With a title of 190 only 40 remain, below the
    // minimum of 48, so the line stays whole here and is cut at its end further down.
    if (in.textStyle != MenuBarTextStyle::title && measure(text) > artistTitleBudget && text != tidyTitle) {
        const double room = artistTitleBudget - measure(tidyTitle) - measure(MenuBarTextPolicy::separator());
        if (room >= minimumArtistRoom) {
            const QString shortArtist = truncated(MenuBarTextPolicy::tidy(artist), room, measure);
            text = joined(shortArtist, tidyTitle, in.textStyle);
        }
    }
    out.displayText = (in.forceLarkspinTitle || text.isEmpty()) ? in.displayName : text;
    out.showsTransport = in.showTransportControl;

    out.budgetStyle = in.forceLarkspinTitle ? MenuBarTextStyle::title : in.textStyle;
    out.budgetStyleChanged = out.budgetStyle != in.lastBudgetStyle;
    out.budget = out.budgetStyle == MenuBarTextStyle::title ? titleBudget : artistTitleBudget;

    out.fittedTitle = truncated(out.displayText, out.budget, measure);
    out.glyph = in.transportIsPlaying ? playingGlyph() : pausedGlyph();
    const QString glyphTail = QStringLiteral("  ") + out.glyph;
    // The glyph is added after the cut so that it is never truncated; the native title may exceed
    // the budget by its width and two spaces.
    out.nativeTitle = out.fittedTitle + (out.showsTransport ? glyphTail : QString());

    // Only a style that shows the artist has something to drop, so the title style gets no retry.
    if (out.budgetStyle != MenuBarTextStyle::title) {
        const QString base = tidyTitle.isEmpty() ? in.displayName : tidyTitle;
        out.narrowRetryTitle = truncated(base, narrowRetryWidth, measure) + (out.showsTransport ? glyphTail : QString());
    }

    // Built anew because text may hold a shortened artist, while scrolling and the tool tip need
    // the whole line.
    out.scrollingText = MenuBarTextPolicy::line(title, artist, in.textStyle, youtube);
    out.toolTip = (in.forceLarkspinTitle || out.scrollingText.isEmpty()) ? in.displayName : out.scrollingText;
    const bool songShown = !in.forceLarkspinTitle && !tidyTitle.isEmpty();
    out.toolTipTitle = songShown ? tidyTitle : in.displayName;
    const QString tidyArtist = MenuBarTextPolicy::tidy(artist);
    out.toolTipArtist = songShown && MenuBarTextPolicy::isWorthShowing(tidyArtist) ? tidyArtist : QString();
    // A collapse decided for the old style's width does not apply to the first draw in the new
    // one.
    out.collapsed = in.collapsed && !out.budgetStyleChanged;
    out.suppressed = in.suppressed;
    // One point of tolerance keeps a line that barely exceeds the budget from scrolling: at 180, a
    // width of 180.5 is cut and 181.5 scrolls.
    out.scroll = !out.suppressed && !in.forceLarkspinTitle && in.scrollLongTitles && !in.iconOnly && !out.collapsed
                 && !in.reduceMotion && measure(out.scrollingText) > out.budget + 1;

    // Whatever changes the drawing must be part of this key, or the controller will skip the
    // redraw and leave the old title standing.
    out.key = toString(in.source) + QStringLiteral("|") + out.fittedTitle + QStringLiteral("|style=")
              + toString(in.textStyle) + QStringLiteral("|force=") + flag(in.forceLarkspinTitle)
              + QStringLiteral("|transport=") + flag(out.showsTransport) + QStringLiteral("|playing=")
              + flag(in.transportIsPlaying) + QStringLiteral("|icon=") + flag(in.iconOnly)
              + QStringLiteral("|collapsed=") + flag(out.collapsed) + QStringLiteral("|scroll=") + flag(out.scroll)
              + QStringLiteral("|suppressed=") + flag(out.suppressed)
              // Reduce motion stills the bars, whatever the words.
              + QStringLiteral("|motion=") + flag(!in.reduceMotion) + QStringLiteral("|")
              + (out.scroll ? out.scrollingText : QString())
              // The tool tip shows the whole line: a change beyond the fitted
              // width is a change too.
              + QStringLiteral("|tip=") + out.toolTip + QStringLiteral("|") + out.toolTipTitle + QStringLiteral("|")
              + out.toolTipArtist;
    return out;
}

bool isTransportClick(double x, double buttonWidth, double glyphWidth)
{
    if (!std::isfinite(x)) {
        return false;
    }
    // With a glyph of 12 the zone is 26. A button 200 wide takes clicks from 174 on; one 60 wide
    // would start at 34, but the 70 % bound raises that to 42, leaving the rest for the ordinary
    // toggle.
    const double zone = std::max(glyphWidth + 14, 18.0);
    return x >= std::max(buttonWidth - zone, 0.7 * buttonWidth);
}

} // namespace larkspin::StatusItemTitlePolicy
