/*
 * Checks how differently written entries are judged to be the same song. Each test walks a table
 * of literals, turned into QStrings by one helper, through one SongIdentity function: placeholder
 * titles, the folded core of a title, the first credited artist, and the comparison built on such
 * cores and artists. Rows are independent of each other, and each expectation prints its input, so
 * a failing row names itself.
 */
#include "library/SongIdentity.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// The whole title has to match, after trimming and without regard to case: "Loading" with either
// spelling of the dots is junk, while "Loading song" is a real title.
TEST(SongIdentity, JunkTitlesArePlaceholdersOnly)
{
    struct Case {
        const char* title;
        bool junk;
    };
    const Case cases[] = {
        {"", true},
        {"  ", true},
        {"YouTube Music", true},
        {"Untitled", true},
        {"Loading\u2026", true},
        {" LOADING...\n", true},
        {"LOADING", true},
        {"Loading song", false},
        {"YouTube Rewind", false},
        {"Untitled 2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongIdentity::isJunkTitle(u8(c.title)), c.junk) << c.title;
    }
}

TEST(SongIdentity, CoreTitleFoldsDecorationCaseAccentsAndPunctuation)
{
    struct Case {
        const char* title;
        const char* artist;
        const char* core;
    };
    // A leading credit is dropped when it matches the given artist, so "Other - Song" by Artist
    // keeps both words and loses just the dash. A title that is all brackets or punctuation folds
    // to an empty core, and letters outside the Latin script survive.
    const Case cases[] = {
        {"Artist - Song (Official Video)", "Artist", "song"},
        {"ARTIST - Song", " artist ", "song"},
        {"Song (Remix)", "", "song"},
        {"Song [Acoustic] {Live}", "", "song"},
        {"Caf\u00e9 Song", "", "cafe song"},
        {"Cafe\u0301 song", "", "cafe song"},
        {"Song feat. Guest", "", "song"},
        {"Song FT. Guest (Radio Edit)", "", "song"},
        {"Rock & Roll!", "", "rock roll"},
        {"\u6771\u4eac\u30bf\u30ef\u30fc (MV)", "", "\u6771\u4eac\u30bf\u30ef\u30fc"},
        {"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "", "\u03ba\u03b1\u03bb\u03b7\u03bc\u03b5\u03c1\u03b1"},
        {"(Intro)", "", ""},
        {"?!", "", ""},
        {"Other - Song", "Artist", "other song"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongIdentity::coreTitle(u8(c.title), u8(c.artist)), u8(c.core)) << c.title;
    }
}

TEST(SongIdentity, PrimaryArtistIsTheFirstCredit)
{
    struct Case {
        const char* artist;
        const char* primary;
    };
    // A slash does not end a credit: "Alpha/Beta" folds to "alpha beta", while a comma, "&", "x",
    // "and" or "feat." cuts off what follows.
    const Case cases[] = {
        {"Artist A, Artist B", "artist a"},
        {"A x B", "a"},
        {"Duo and Friend", "duo"},
        {"Mixed Case feat. Someone", "mixed case"},
        {"Alpha/Beta", "alpha beta"},
        {"a & b, c", "a"},
        {"Beyonc\u00e9 & Guest", "beyonce"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongIdentity::primaryArtist(u8(c.artist)), u8(c.primary)) << c.artist;
    }
}

TEST(SongIdentity, SameSongComparesCoresThenPrimaryArtists)
{
    struct Case {
        const char* title;
        const char* artist;
        const char* asTitle;
        const char* asArtist;
        bool same;
    };
    // An empty artist on either side leaves the decision to the title. An empty core matches
    // nothing, so "?!" is not even the same song as itself.
    const Case cases[] = {
        {"Song (Official Video)", "Artist feat. Guest", "song", "ARTIST", true},
        {"Song", "", "Song (Remix)", "Artist", true},
        {"Song", "Artist", "song", "", true},
        {"Artist - Song [Lyrics]", "Artist", "Song", "Artist & Band", true},
        {"Caf\u00e9", "Beyonce\u0301", "CAFE", "Beyonc\u00e9", true},
        {"?!", "", "?!", "", false},
        {"(Official Video)", "", "(Official Video)", "", false},
        {"Song", "Artist", "Song", "Other", false},
        {"Song", "Artist", "Other Song", "Artist", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongIdentity::sameSong(u8(c.title), u8(c.artist), u8(c.asTitle), u8(c.asArtist)), c.same)
            << c.title << " / " << c.artist << " vs " << c.asTitle << " / " << c.asArtist;
    }
}

} // namespace
} // namespace larkspin
