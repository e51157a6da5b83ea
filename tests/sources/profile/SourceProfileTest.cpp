/*
 * Pins the facts that profileOf() gives for the playback sources. The first test walks a table of
 * boolean members, each paired with the sources for which it must be true, and compares it with
 * every source from allPlaybackSources(), so a false value is tested as strictly as a true one.
 * The second covers a favourites ID that a single source carries and the others leave null.
 */
#include "sources/profile/SourceProfile.h"

#include <gtest/gtest.h>

#include <set>

namespace larkspin {
namespace {

using S = PlaybackSource;

// Each yes-or-no fact the rules above the sources ask, with the sources that
// hold it: a row that says otherwise turns a rule for every source.
struct FactCase {
    const char* name;
    // A pointer to member lets one loop read whichever boolean the row names.
    bool SourceProfile::*fact;
    std::set<PlaybackSource> holders;
};

TEST(SourceProfile, EachFactIsHeldByExactlyItsSources)
{
    const FactCase cases[] = {
        {"playsInApp", &SourceProfile::playsInApp, {S::subsonic, S::localFiles}},
        {"drivesDesktopApp", &SourceProfile::drivesDesktopApp, {S::music, S::spotify}},
        {"playsInBrowserTab", &SourceProfile::playsInBrowserTab, {S::youtube}},
        {"tracksByPersistentID", &SourceProfile::tracksByPersistentID, {S::music}},
        {"ownsUnclaimedFavorites", &SourceProfile::ownsUnclaimedFavorites, {S::youtube}},
        {"playlistMode", &SourceProfile::playlistMode, {S::youtube, S::music}},
        {"upNextOverPlaylist", &SourceProfile::upNextOverPlaylist, {S::youtube}},
        {"songsByVideoID", &SourceProfile::songsByVideoID, {S::youtube}},
        {"videoTitles", &SourceProfile::videoTitles, {S::youtube}},
        {"knowsPlayingEntry", &SourceProfile::knowsPlayingEntry, {S::youtube, S::music, S::subsonic, S::localFiles}},
        {"playsChosenFolder", &SourceProfile::playsChosenFolder, {S::localFiles}},
        {"artworkSourceChoice", &SourceProfile::artworkSourceChoice, {S::youtube}},
        {"refreshesListsOnDemand", &SourceProfile::refreshesListsOnDemand, {S::music}},
        {"reordersPlaylists", &SourceProfile::reordersPlaylists, {S::youtube, S::music}},
        {"wholeLibraryList", &SourceProfile::wholeLibraryList, {S::music}},
        {"listsRunInItsProgram", &SourceProfile::listsRunInItsProgram, {S::music}},
        {"playlistsNeedSignIn", &SourceProfile::playlistsNeedSignIn, {S::youtube}},
        {"libraryNeedsAuthorization", &SourceProfile::libraryNeedsAuthorization, {S::music}},
        {"connectedCatalogue", &SourceProfile::connectedCatalogue, {S::spotify}},
        {"serverLibrary", &SourceProfile::serverLibrary, {S::subsonic}},
        {"searchesCatalogueOnRequest", &SourceProfile::searchesCatalogueOnRequest, {S::youtube}},
        {"playRaisesItsProgram", &SourceProfile::playRaisesItsProgram, {S::spotify}},
    };
    for (const FactCase& c : cases) {
        for (const PlaybackSource source : allPlaybackSources()) {
            // Membership is compared with the fact itself, so both directions are tested: for
            // playsInApp, subsonic counts 1 and needs true, while spotify counts 0 and needs
            // false. A new source that holds a fact has to be added to that row.
            EXPECT_EQ(profileOf(source).*c.fact, c.holders.count(source) == 1)
                << c.name << " of " << qPrintable(toString(source));
        }
    }
}

TEST(SourceProfile, OnlyTheMusicFavouritesGoByASecondID)
{
    for (const PlaybackSource source : allPlaybackSources()) {
        const char* merged = profileOf(source).libraryMergedFavouritesID;
        if (source == S::music) {
            ASSERT_NE(merged, nullptr);
            EXPECT_STREQ(merged, "music-favorites");
            // The merged ID has to differ from the ordinary favourites ID, or it would not be a
            // second one.
            EXPECT_STRNE(merged, profileOf(source).libraryFavouritesID);
        } else {
            EXPECT_EQ(merged, nullptr) << qPrintable(toString(source));
        }
    }
}

} // namespace
} // namespace larkspin
