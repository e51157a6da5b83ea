/*
 * Checks the cleaning of titles and artists before they are scrobbled. Notes such as "(Official
 * Video)" or "feat." are stripped whatever the source, and YouTube titles of the form "Artist -
 * Title" are also split. The cases are plain input and output pairs, with a separate test for the
 * limit on repeated passes.
 */
#include "scrobbling/ScrobbleMetadataCleaner.h"

#include <gtest/gtest.h>

#include <vector>

namespace larkspin {
namespace {

using ScrobbleMetadataCleaner::clean;
using ScrobbleMetadataCleaner::Cleaned;

// Splitting needs exactly one spaced hyphen: "A - B - C" is ambiguous and "Song-Name" has no
// spaces, so both stay whole. When the title's artist matches the uploader apart from case, the
// uploader's spelling is kept, as in "BAND".
TEST(ScrobbleMetadataCleaner, StripsNotesFromEveryTitleAndSplitsYouTubeTitles)
{
    struct Case {
        QString title;
        QString artist;
        bool fromYouTube;
        Cleaned expected;
    };
    // These sit on either side of the limit for an artist taken from a title: 48 characters split,
    // 49 don't.
    const QString head48(48, QLatin1Char('a'));
    const QString head49(49, QLatin1Char('a'));
    // 48 user-perceived characters, each a letter with a combining accent.
    QString accented;
    // Each round adds two UTF-16 units, so the text has a size() of 96 yet must still split. The
    // limit therefore can't be checked with size().
    for (int i = 0; i < 48; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    const std::vector<Case> cases{
        {"Song Name (Official Music Video)", "A", false, {"Song Name", "A"}},
        {"Song Name [Official Video] (Lyrics)", "A", false, {"Song Name", "A"}},
        {"Song Name {Remastered 2011} (2011 Remaster) [HD]", "A", false, {"Song Name", "A"}},
        {"Song Name - Official Video", "A", false, {"Song Name", "A"}},
        {"Song Name | Lyrics", "A", false, {"Song Name", "A"}},
        {"Song Name (feat. Guest)", "A", false, {"Song Name", "A"}},
        {"Song Name ft. Guest Remix", "A", false, {"Song Name", "A"}},
        {"Song Name ()", "A", false, {"Song Name", "A"}},
        {"  Song   Name  ", "  A  ", false, {"Song Name", "A"}},
        {"— Song Name •", "A", false, {"Song Name", "A"}},
        // Unicode white space is white space, as ICU reads \s.
        {"Song\u00a0\u2003Name\u3000(Official\u00a0Video)", "A", false, {"Song Name", "A"}},
        {"(Official Video)", "A", false, {"", "A"}},
        {"Band - Song", "Band - Topic", false, {"Band - Song", "Band - Topic"}},
        {"Band - Song", "Band - Topic", true, {"Song", "Band"}},
        {"Other Band - Song", "Uploader VEVO", true, {"Song", "Other Band"}},
        {"band - Song", "BAND Official Channel", true, {"Song", "BAND"}},
        {"A - B - C", "X", true, {"A - B - C", "X"}},
        {"Song-Name", "X", true, {"Song-Name", "X"}},
        {head49 + " - Song", "X", true, {head49 + " - Song", "X"}},
        {head48 + " - Song", "X", true, {"Song", head48}},
        {accented + " - Song", "X", true, {"Song", accented}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean(c.title, c.artist, c.fromYouTube), c.expected)
            << c.title.toStdString() << " / " << c.artist.toStdString();
    }
}

// Both titles carry five notes, one more than the cap, so the different results come from how many
// matches a single pass can take.
TEST(ScrobbleMetadataCleaner, StopsAfterFourPassesOfOnePattern)
{
    // One pass removes every match: all the bracketed notes go at once.
    const QString title = QStringLiteral("Song (Live) (Live) (Live) (Live) (Live)");
    EXPECT_EQ(clean(title, QStringLiteral("A"), false).title, QStringLiteral("Song"));
    // A trailing note only matches at the end, so each pass removes one: four
    // go and the fifth stays.
    const QString nested = QStringLiteral("Song - Video - Video - Video - Video - Video");
    EXPECT_EQ(clean(nested, QStringLiteral("A"), false).title, QStringLiteral("Song - Video"));
}

} // namespace
} // namespace larkspin
