/*
 * Checks the pure rules that turn a track into the tray's label and tool tip, and the rule that
 * places a panel under the tray item. Text is first cleaned of characters that do not draw, then
 * joined from title and artist by style, and at last cut or marked for scrolling against a width
 * budget. The tests call the policies directly with tables of input and expected output. Widths
 * come from a function passed in, so no font is needed and the expected lengths can be worked out
 * by hand.
 */
#include "ui/menubar/MenuBarAnchorPolicy.h"
#include "ui/menubar/MenuBarTextPolicy.h"
#include "ui/menubar/StatusItemTitlePolicy.h"
#include "core/Text.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(MenuBarTextPolicy, ArtistWorthShowing)
{
    struct Case {
        const char16_t* artist;
        bool expected;
    };
    // Placeholders match whatever their case or accents, but as a whole: "Unknown Artists" is no
    // placeholder. Digits alone, or "Track" with digits alone after it, name nobody; one letter
    // more, as in "Track 1A", makes the artist worth showing.
    const Case cases[] = {
        {u"Unknown Artist", false}, {u"VARIOUS ARTISTS", false}, {u"Unknown Album Artist", false},
        {u"unknown", false},        {u"N/A", false},             {u"n.a.", false},
        {u"Unknówn Artist", false}, {u"Unknown Artists", true},  {u"123", false},
        {u"\u2014", false},         {u"Track 12", false},        {u"Track 1A", true},
        {u"Track 7 Remix", true},   {u"Quenlow", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarTextPolicy::isWorthShowing(QString::fromUtf16(c.artist)), c.expected)
            << QString::fromUtf16(c.artist).toStdString();
    }
}

// Both sides lose case and accents and "&" reads as "and" before they are compared. The match must
// end at a word's edge, so "Artistry" does not mention "Artist".
TEST(MenuBarTextPolicy, MentionsIsWholeWordAfterNormalising)
{
    EXPECT_TRUE(MenuBarTextPolicy::mentions(u"Song \u2013 Artist Name (Live)"_qs, u"artist name"_qs));
    EXPECT_FALSE(MenuBarTextPolicy::mentions(u"Artistry"_qs, u"Artist"_qs));
    EXPECT_TRUE(MenuBarTextPolicy::mentions(u"Rock & Roll Band"_qs, u"Rock and Roll"_qs));
    EXPECT_TRUE(MenuBarTextPolicy::mentions(u"Beyoncé – Halo"_qs, u"beyonce"_qs));
}

// Tags carry characters that no font draws; a tool tip would show them as
// boxes.
TEST(MenuBarTextPolicy, PlainKeepsOnlyWhatDraws)
{
    // Characters that do not draw vanish without leaving a space, so the halves of "Unknown" join
    // up. Whitespace is then reduced: the two spaces left around the private-use character become
    // one, the tab becomes a space and the line end is trimmed. The emoji stays, although it too
    // lies outside the 16-bit range.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"\uE000Song\uF8FF"_qs, u"Song"_qs},
        {u"Song \U000F0001 Title"_qs, u"Song Title"_qs},
        {u"Bell\u0007 \u0000Song\tTitle\r\n"_qs, u"Bell Song Title"_qs},
        {u"Un\U000E0080known"_qs, u"Unknown"_qs},
        {u"Beyonc\u00E9 \u2013 \U0001F3B5 Halo"_qs, u"Beyonc\u00E9 \u2013 \U0001F3B5 Halo"_qs},
        {u"\uE001\uE002"_qs, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarTextPolicy::plain(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(MenuBarTextPolicy, LineComposition)
{
    using S = MenuBarTextStyle;
    struct Case {
        QString title, artist;
        S style;
        bool flag;
        QString expected;
    };
    const QString dash = u" \u2013 "_qs;
    // With flag set, the artist is left out when the title already mentions it: "Band Name – Song
    // Title" stays as it is, while without flag the artist is added once more. A title that cleans
    // to nothing gives an empty line even with a good artist, and a placeholder artist is dropped
    // with its dash.
    const Case cases[] = {
        {u" \n\u200B\t"_qs, u"Good Artist"_qs, S::artistTitle, false, {}},
        {u"Song Title"_qs, u"Band Name"_qs, S::titleArtist, false, u"Song Title"_qs + dash + u"Band Name"_qs},
        {u"Song Title"_qs, u"Band Name"_qs, S::titleArtist, true, u"Song Title"_qs + dash + u"Band Name"_qs},
        {u"Band Name"_qs + dash + u"Song Title"_qs, u"Band Name"_qs, S::titleArtist, false,
         u"Band Name"_qs + dash + u"Song Title"_qs + dash + u"Band Name"_qs},
        {u"Band Name"_qs + dash + u"Song Title"_qs, u"Band Name"_qs, S::titleArtist, true,
         u"Band Name"_qs + dash + u"Song Title"_qs},
        {u"Song"_qs, u"Various Artists"_qs, S::artistTitle, false, u"Song"_qs},
        {u"So\u200Dng  \n Title"_qs, u"X"_qs, S::title, false, u"Song Title"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarTextPolicy::line(c.title, c.artist, c.style, c.flag), c.expected) << c.title.toStdString();
    }
    EXPECT_EQ(MenuBarTextPolicy::example(S::title), u"The title on its own."_qs);
    EXPECT_EQ(MenuBarTextPolicy::example(S::artistTitle), u"Shows as: Quenlow"_qs + dash + u"Waiting in Vain"_qs);
    EXPECT_EQ(MenuBarTextPolicy::example(S::titleArtist), u"Shows as: Waiting in Vain"_qs + dash + u"Quenlow"_qs);
}

TEST(MenuBarAnchorPolicy, PlacesUnderTheItemInsideTheScreen)
{
    const FrameRect screen{0, 0, 1440, 875};
    struct Case {
        QSizeF size;
        std::optional<FrameRect> anchor;
        double x, y;
    };
    // Y grows upwards. An item at x 1000 and 30 wide has its centre at 1015, less half of 380
    // gives 825, and 875 - 200 - 6 gives 669. At 1420 the panel would stick out, so x stops at
    // 1440 - 380 - 8 = 1052. Without a usable anchor the panel is centred at (1440 - 380) / 2 =
    // 530, with 12 points above it. A panel wider than the screen starts at the left margin of 8.
    const Case cases[] = {
        {{380, 200}, FrameRect{1000, 875, 30, 24}, 825, 669},
        {{380, 200}, FrameRect{1420, 875, 30, 24}, 1052, 669},
        {{380, 200}, FrameRect{1500, 875, 30, 24}, 530, 663}, // centre off the screen
        {{380, 200}, FrameRect{1000, 875, 0, 0}, 530, 663},
        {{380, 200}, std::nullopt, 530, 663},
        {{1500, 200}, std::nullopt, 8, 663},
        {{379, 200}, std::nullopt, 531, 663}, // 530.5 rounds away from zero
    };
    for (const auto& c : cases) {
        const FrameRect f = MenuBarAnchorPolicy::frame(c.size, c.anchor, screen);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);
        EXPECT_EQ(f.width, c.size.width());
    }
}

namespace {

// One point per character: widths in the tests read as lengths.
double charWidth(const QString& s)
{
    // Counts UTF-16 code units, so a character outside the 16-bit range would measure 2 and a
    // combining mark 1.
    return double(s.size());
}

} // namespace

TEST(StatusItemTitlePolicy, TruncationAndBudgets)
{
    // No room gives no text, and an exact fit stays whole. For 4 points the ellipsis takes one,
    // "ab " fills the other three and its trailing space is dropped. Even where the ellipsis is
    // too wide, at 0.5, it is still what remains.
    EXPECT_EQ(StatusItemTitlePolicy::truncated(u"abc"_qs, 0, charWidth), QString());
    EXPECT_EQ(StatusItemTitlePolicy::truncated(u"abc"_qs, 3, charWidth), u"abc"_qs);
    EXPECT_EQ(StatusItemTitlePolicy::truncated(u"ab cdef"_qs, 4, charWidth), u"ab\u2026"_qs);
    EXPECT_EQ(StatusItemTitlePolicy::truncated(u"abcdef"_qs, 0.5, charWidth), u"\u2026"_qs);

    StatusItemTitlePolicy::Input in;
    in.displayName = u"Larkspin"_qs;
    in.source = PlaybackSource::localFiles;
    in.scrollLongTitles = true;
    in.state.track = QString(300, u'a');
    auto c = StatusItemTitlePolicy::compose(in, charWidth);
    EXPECT_TRUE(c.scroll);
    in.scrollLongTitles = false;
    c = StatusItemTitlePolicy::compose(in, charWidth);
    EXPECT_FALSE(c.scroll);
    // The ellipsis counts towards the budget: 179 letters and the ellipsis make 180.
    EXPECT_EQ(c.fittedTitle.size(), 180);
    EXPECT_TRUE(c.fittedTitle.endsWith(u'\u2026'));

    // 181 points is cut, not scrolled; more than budget + 1 scrolls.
    in.scrollLongTitles = true;
    in.state.track = QString(181, u'b');
    EXPECT_FALSE(StatusItemTitlePolicy::compose(in, charWidth).scroll);
    in.state.track = QString(182, u'b');
    EXPECT_TRUE(StatusItemTitlePolicy::compose(in, charWidth).scroll);

    // A long artist is cut to the room the whole title leaves.
    in.scrollLongTitles = false;
    in.textStyle = MenuBarTextStyle::artistTitle;
    in.state.track = QString(60, u't');
    in.state.artist = QString(300, u'z');
    c = StatusItemTitlePolicy::compose(in, charWidth);
    EXPECT_TRUE(c.fittedTitle.endsWith(QString(60, u't')));
    // A line with an artist may take 240 points. The title needs 60 and the separator 3, which
    // leaves 177 for the artist, its ellipsis included.
    EXPECT_EQ(c.fittedTitle.size(), 240);
    EXPECT_TRUE(c.budgetStyleChanged);
    // The title without the artist, as a shorter text to fall back on when the full line finds no
    // room.
    EXPECT_EQ(*c.narrowRetryTitle, QString(60, u't'));

    // Forced name: the display name, no scroll, title budget.
    in.forceLarkspinTitle = true;
    c = StatusItemTitlePolicy::compose(in, charWidth);
    EXPECT_EQ(c.fittedTitle, u"Larkspin"_qs);
    // The style still asks for the artist, but the forced name brings the budget back from 240 to
    // 180.
    EXPECT_EQ(c.budget, 180);

    // Only the playing flag changed: the key differs.
    in.forceLarkspinTitle = false;
    in.showTransportControl = true;
    const QString pausedKey = StatusItemTitlePolicy::compose(in, charWidth).key;
    in.transportIsPlaying = true;
    EXPECT_NE(StatusItemTitlePolicy::compose(in, charWidth).key, pausedKey);
}

// Whatever a tag carries, the label, the title and the tool tip hold only
// characters that draw: no control character, no direction override that
// would turn the words after it around, no private-use box.
TEST(StatusItemTitlePolicy, EveryShownTextKeepsOnlyWhatDraws)
{
    using S = MenuBarTextStyle;
    struct Case {
        QString track, artist;
        PlaybackSource source;
        S style;
        QString line;
    };
    const QString dash = u" \u2013 "_qs;
    // Characters are removed one by one, not as sequences: without its escape character "[31m" is
    // plain text and stays. Removing the direction override leaves the letters in stored order,
    // "dnoS". A newline and a line separator become spaces, so the words stay apart. A track with
    // nothing to draw gives no line, although there is an artist.
    const Case cases[] = {
        {u"Bell\u0007Song\u001B[31m"_qs, u"Ada\u0000 Vale"_qs, PlaybackSource::subsonic, S::titleArtist,
         u"BellSong[31m"_qs + dash + u"Ada Vale"_qs},
        {u"\u202EdnoS\u202C Night"_qs, u"\u2067\u05D0\u05D1\u2069"_qs, PlaybackSource::localFiles, S::artistTitle,
         u"\u05D0\u05D1"_qs + dash + u"dnoS Night"_qs},
        {u"\u200FLine\nBreak\u2028Song\uE000"_qs, u"\u0085Artist\u200E"_qs, PlaybackSource::youtube, S::title,
         u"Line Break Song"_qs},
        {u"\u0001\u0002\uE001"_qs, u"Someone"_qs, PlaybackSource::subsonic, S::titleArtist, {}},
    };
    // Judges whole code points, so an emoji is not mistaken for two surrogates. Format characters
    // count as not drawing, which covers the direction marks, overrides and isolates of the cases.
    const auto drawsAll = [](const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Other_Surrogate:
                return false;
            default:
                break;
            }
        }
        return true;
    };
    for (const Case& c : cases) {
        for (const bool scroll : {false, true}) {
            StatusItemTitlePolicy::Input in;
            in.displayName = u"Larkspin"_qs;
            in.source = c.source;
            in.textStyle = c.style;
            in.scrollLongTitles = scroll;
            in.showTransportControl = true;
            // The 300 extra letters push each line over its budget, so the same tags also pass
            // through the scrolling branch. They change the line as well, which is why the
            // expected text is compared just without them.
            in.state.track = c.track + (scroll ? QString(300, u'x') : QString());
            in.state.artist = c.artist;
            const auto out = StatusItemTitlePolicy::compose(in, charWidth);
            const std::string name = c.track.toStdString() + (scroll ? ", scrolling" : "");
            EXPECT_EQ(out.scroll, scroll) << name;
            if (!scroll) {
                EXPECT_EQ(out.scrollingText, c.line) << name;
            }
            // With an empty line the tool tip falls back to the display name, as for the track
            // that has nothing to draw.
            EXPECT_EQ(out.toolTip, out.scrollingText.isEmpty() ? in.displayName : out.scrollingText) << name;
            // A missing retry title is checked as an empty string, which passes.
            for (const QString& shown : {out.scrollingText, out.fittedTitle, out.nativeTitle, out.toolTip,
                                         out.narrowRetryTitle.value_or(QString())}) {
                EXPECT_TRUE(drawsAll(shown)) << name << ": " << shown.toStdString();
            }
        }
    }
}

// A host's tool tip heads with the song's title over its artist, whichever
// order the line takes; the application's own title stands alone.
TEST(StatusItemTitlePolicy, TheToolTipHeadsWithTheTitleOverTheArtist)
{
    using S = MenuBarTextStyle;
    struct Case {
        const char* name;
        QString track, artist;
        S style;
        bool force;
        // What the tool tip must hold: its one-line form, then its heading and the artist beneath.
        QString line, title, artist_;
    };
    // The heading and the artist do not follow the style: a line of the title alone still has "Ada
    // Vale" beneath it, cleaned of its tab. A placeholder artist leaves that place empty. Without
    // a title, or with the name forced, the display name stands in and the artist goes too.
    const Case cases[] = {
        {"artist first", u"Blue Hour"_qs, u"Ada Vale"_qs, S::artistTitle, false, u"Ada Vale \u2013 Blue Hour"_qs,
         u"Blue Hour"_qs, u"Ada Vale"_qs},
        {"title alone in the line", u"Blue Hour"_qs, u" Ada\tVale"_qs, S::title, false, u"Blue Hour"_qs,
         u"Blue Hour"_qs, u"Ada Vale"_qs},
        {"placeholder artist", u"Blue Hour"_qs, u"Unknown Artist"_qs, S::titleArtist, false, u"Blue Hour"_qs,
         u"Blue Hour"_qs, {}},
        {"no title", u" "_qs, u"Ada Vale"_qs, S::titleArtist, false, u"Larkspin"_qs, u"Larkspin"_qs, {}},
        {"the application's title", u"Blue Hour"_qs, u"Ada Vale"_qs, S::titleArtist, true, u"Larkspin"_qs,
         u"Larkspin"_qs, {}},
    };
    for (const Case& c : cases) {
        StatusItemTitlePolicy::Input in;
        in.displayName = u"Larkspin"_qs;
        in.source = PlaybackSource::subsonic;
        in.textStyle = c.style;
        in.forceLarkspinTitle = c.force;
        in.state.track = c.track;
        in.state.artist = c.artist;
        const auto out = StatusItemTitlePolicy::compose(in, charWidth);
        EXPECT_EQ(out.toolTip, c.line) << c.name;
        EXPECT_EQ(out.toolTipTitle, c.title) << c.name;
        EXPECT_EQ(out.toolTipArtist, c.artist_) << c.name;
    }
    // Only the artist changed, in a line that leaves it out: a change still.
    StatusItemTitlePolicy::Input in;
    in.state.track = u"Blue Hour"_qs;
    in.state.artist = u"Ada Vale"_qs;
    const QString key = StatusItemTitlePolicy::compose(in, charWidth).key;
    in.state.artist = u"Quenlow"_qs;
    // The tool tip shows the artist even where the line does not. A key made from the line alone
    // would stay equal here, and the new artist would go unnoticed.
    EXPECT_NE(StatusItemTitlePolicy::compose(in, charWidth).key, key);
}

TEST(StatusItemTitlePolicy, TransportZone)
{
    // The zone lies at the right end and its first point belongs to it: the last 26 points of a
    // 200-point item, but just the last 12 of a 40-point one. A position that is not a number is
    // never in it.
    EXPECT_FALSE(StatusItemTitlePolicy::isTransportClick(173.9, 200, 12));
    EXPECT_TRUE(StatusItemTitlePolicy::isTransportClick(174, 200, 12));
    EXPECT_FALSE(StatusItemTitlePolicy::isTransportClick(27.9, 40, 12));
    EXPECT_TRUE(StatusItemTitlePolicy::isTransportClick(28, 40, 12));
    EXPECT_FALSE(StatusItemTitlePolicy::isTransportClick(std::nan(""), 40, 12));
}

TEST(StatusItemTitlePolicy, AHugeTagIsMeasuredOnlyAsFarAsAnyLabelOrTipCouldShow)
{
    StatusItemTitlePolicy::Input in;
    in.displayName = u"Larkspin"_qs;
    in.source = PlaybackSource::subsonic;
    in.textStyle = MenuBarTextStyle::titleArtist;
    in.scrollLongTitles = true;
    // Combining marks: the cut counts what the user sees, not code units.
    in.state.track = u"e\u0301"_qs.repeated(50'000);
    in.state.artist = QString(100'000, u'x');
    qsizetype longest = 0;
    // Remembers the longest text it was asked to measure, which shows how much of the tags got
    // past the cut.
    const auto measure = [&longest](const QString& s) {
        longest = std::max(longest, s.size());
        return double(s.size());
    };
    const auto c = StatusItemTitlePolicy::compose(in, measure);
    const qsizetype limit = StatusItemTitlePolicy::tagLimit;
    // The title keeps at most tagLimit characters of two units each and the artist tagLimit of one
    // unit, so a joined line has up to three times the limit plus the separator.
    EXPECT_LE(longest, 3 * limit + MenuBarTextPolicy::separator().size());
    EXPECT_EQ(Text::graphemeCount(c.toolTipTitle), limit);
    EXPECT_EQ(c.toolTipArtist.size(), limit);
    EXPECT_TRUE(c.scroll);
}
