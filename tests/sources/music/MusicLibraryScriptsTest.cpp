/*
 * Builds each AppleScript text from fixed inputs and compares it as plain text; no script is run.
 * The golden comparison pins whole scripts, so a changed space or line break in a builder shows up
 * there. The other tests look for fragments that must hold whatever the rest of the script says:
 * escaped values, the search steps chosen for an artist, and the upper-case ID.
 */
#include "sources/music/MusicLibraryScripts.h"

#include "tests/sources/music/MusicLibraryScriptGoldens.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace MusicLibraryScripts;
namespace LG = MusicLibraryScriptGoldens;

// Lower case on purpose: the builders put IDs into scripts in upper case, which the last test
// checks.
const QString kID = QStringLiteral("00ab00ab00ab00ab");

TEST(MusicLibraryScripts, EveryScriptMatchesItsGoldenText)
{
    struct Case {
        const char* name;
        QString built;
        // A reference, so the golden text must outlive the table; the built text is a temporary
        // and is held by value.
        const QString& golden;
    };
    const Case cases[] = {
        {"bulk loved", bulkTrackRows(libraryClause(), true), LG::kBulkLoved},
        {"bulk playlist", bulkTrackRows(userPlaylistClause(QStringLiteral("AB\\\"C")), false), LG::kBulk},
        {"per track loved", perTrackRows(libraryClause(), true), LG::kPerTrackLoved},
        {"playlists", playlists(), LG::kPlaylists},
        {"first row", firstTrackRow(playlistNameClause(QStringLiteral("Road \"Trip\""))), LG::kFirstTrackRow},
        {"favourite preview", favoriteSongsPreview({QStringLiteral("Favorite Songs"), QStringLiteral("Favourite Songs")}),
         LG::kFavoritePreview},
        {"first loved", firstLovedTrackRow(), LG::kFirstLoved},
        {"search", searchLibrary(QStringLiteral("say \"hi\"")), LG::kSearch},
        {"artwork", artworkExtraction(libraryTrackClause(kID), QStringLiteral("/tmp/art/x.jpg")), LG::kArtwork},
        {"set loved", setLoved(kID, true), LG::kSetLoved},
        {"fetch loved", fetchLoved(kID), LG::kFetchLoved},
        {"six-step ladder", resolvePersistentID(QStringLiteral("Hello (Live) [Remastered]"), QStringLiteral("Ann, Bob & Cy")),
         LG::kResolveSix},
        {"three-step ladder", resolvePersistentID(QStringLiteral("Hello"), std::nullopt), LG::kResolveThree},
    };
    for (const Case& c : cases) {
        // Compared as std::string, so that gtest prints a mismatch as readable text.
        EXPECT_EQ(c.built.toStdString(), c.golden.toStdString()) << c.name;
    }
}

TEST(MusicLibraryScripts, ValuesNeverEndTheirLiteralOrStartALine)
{
    // The value is a, backslash, quote, line break, then a statement. Escaped, the backslash
    // becomes two and the quote gains one, giving a\\\" in the script, and the raw line break must
    // be gone.
    const QString hostile = QStringLiteral("a\\\"\nreturn 1 --");
    for (const QString& script : {userPlaylistClause(hostile), playlistNameClause(hostile), searchLibrary(hostile),
                                  artworkExtraction(libraryClause(), hostile), resolvePersistentID(hostile, hostile)}) {
        EXPECT_FALSE(script.contains(QStringLiteral("\nreturn 1"))) << script.toStdString();
        EXPECT_TRUE(script.contains(QStringLiteral("a\\\\\\\""))) << script.toStdString();
    }
}

TEST(MusicLibraryScripts, LadderStepsFollowTheArtistGiven)
{
    // Only spaces still counts as an artist: the six-step ladder, with an
    // empty first artist that the script's own tests skip over.
    const QString spaces = resolvePersistentID(QStringLiteral("Song"), QStringLiteral("   "));
    EXPECT_TRUE(spaces.contains(QStringLiteral("artist is artistExact")));
    EXPECT_TRUE(spaces.contains(QStringLiteral("set firstArtist to \"\"")));
    const QString none = resolvePersistentID(QStringLiteral("Song"), QString());
    EXPECT_FALSE(none.contains(QStringLiteral("artist")) && none.contains(QStringLiteral("artist contains")));
    // A null QString counts as no artist, unlike the three spaces above.
    EXPECT_EQ(none, resolvePersistentID(QStringLiteral("Song"), std::nullopt));
    // A lower-case ID goes to the app in upper case.
    EXPECT_TRUE(fetchLoved(kID).contains(QStringLiteral("\"00AB00AB00AB00AB\"")));
}

} // namespace
} // namespace larkspin
