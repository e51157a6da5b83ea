/*
 * Checks the decisions behind two settings pages with plain values: which playback sources are
 * offered, which rows, footers and titles go with a source, placement and layout, and what the
 * local files card shows. Each test calls functions and compares what they return, so no window,
 * event loop or settings store takes part and no state passes between tests. The tables run
 * through one loop of non-fatal expectations, so a single run reports every case that differs.
 * Inputs are filled by position, so a field inserted in the middle of an input struct shifts the
 * meaning of the values after it.
 */
#include "ui/setup/LocalFilesPagePolicy.h"
#include "ui/setup/PlayerPagePolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using PS = PlaybackSource;

TEST(PlayerPagePolicy, OffersOnlyTheSourcesThatAreSwitchedOnAndSpotifyWhileItRunsOrIsChosen)
{
    using PlayerPagePolicy::SourceInputs;
    // The name is streamed into the expectation, since the loop would otherwise not tell which row
    // failed.
    struct Case {
        const char* name;
        SourceInputs in;
        QList<PS> offered;
    };
    // The order of the offered list counts too, because QList compares element by element. Spotify
    // needs its switch on and then either a running app or being the current choice: switched on
    // and running adds it, running alone does not. The last input is left out in most rows, and
    // its default keeps Music on offer.
    const Case cases[] = {
        {"all off", {}, {PS::youtube, PS::music}},
        {"spotify on, not running, not chosen", {false, false, true, false, PS::youtube}, {PS::youtube, PS::music}},
        {"spotify running but switched off", {false, false, false, true, PS::youtube}, {PS::youtube, PS::music}},
        {"spotify running", {false, false, true, true, PS::music}, {PS::youtube, PS::music, PS::spotify}},
        {"spotify chosen, app quit", {false, false, true, false, PS::spotify}, {PS::youtube, PS::music, PS::spotify}},
        {"everything, in declaration order",
         {true, true, true, true, PS::localFiles},
         {PS::youtube, PS::music, PS::subsonic, PS::spotify, PS::localFiles}},
        {"self-hosted and local files", {true, true, false, false, PS::youtube},
         {PS::youtube, PS::music, PS::subsonic, PS::localFiles}},
        // A source of an application that is not there is not offered, even
        // when it is the stored choice.
        {"no Music app", {true, false, false, false, PS::youtube, false}, {PS::youtube, PS::subsonic}},
        {"no Music app, Music stored", {false, false, false, false, PS::music, false}, {PS::youtube}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerPagePolicy::availablePlaybackSources(c.in), c.offered) << c.name;
    }
}

TEST(PlayerPagePolicy, FootersAndTheExpandRowFollowPlacementAndLayout)
{
    using namespace PlayerPagePolicy;
    // The footer is optional: a floating player gets none, while under the tray icon the text
    // explains why the chosen layout does not apply.
    EXPECT_FALSE(playerLayoutFooter(PlayerPlacement::floating, PlayerLayout::artwork));
    EXPECT_EQ(playerLayoutFooter(PlayerPlacement::menuBar, PlayerLayout::artwork),
              QStringLiteral("Artwork when floating. Under the tray icon the player has its own popover layout."));
    EXPECT_TRUE(playerLayoutFooter(PlayerPlacement::menuBar, PlayerLayout::compact)->startsWith(u"Compact when"));
    EXPECT_TRUE(playerLayoutFooter(PlayerPlacement::menuBar, PlayerLayout::popover)->startsWith(u"Popover when"));
    EXPECT_TRUE(placementFooter(PlayerPlacement::menuBar).startsWith(u"Opens under the tray icon as a popover"));
    EXPECT_EQ(placementFooter(PlayerPlacement::floating),
              QStringLiteral("Opens where you last left it, and stays until it hides or you hide it."));

    // The row needs both the compact layout and the floating placement; changing either one hides
    // it.
    EXPECT_TRUE(showsExpandArtwork(PlayerLayout::compact, PlayerPlacement::floating));
    EXPECT_FALSE(showsExpandArtwork(PlayerLayout::artwork, PlayerPlacement::floating));
    EXPECT_FALSE(showsExpandArtwork(PlayerLayout::compact, PlayerPlacement::menuBar));
}

TEST(PlayerPagePolicy, RowsUnderListenWithDependOnTheSource)
{
    using namespace PlayerPagePolicy;
    struct Case {
        PS source;
        bool folder;
        bool artwork;
        bool keepSpeed;
    };
    // Local files is the one source with a folder row, and YouTube the one with an artwork row.
    // Music and Spotify have none of the three.
    const Case cases[] = {{PS::youtube, false, true, true},
                          {PS::music, false, false, false},
                          {PS::subsonic, false, false, true},
                          {PS::spotify, false, false, false},
                          {PS::localFiles, true, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(showsFolderRow(c.source), c.folder) << toString(c.source).toStdString();
        EXPECT_EQ(showsArtworkSourceRow(c.source), c.artwork) << toString(c.source).toStdString();
        EXPECT_EQ(showsKeepSpeedRow(c.source), c.keepSpeed) << toString(c.source).toStdString();
        // With the flag false, only local files opens the chooser; with it true, no source does.
        EXPECT_EQ(changeOpensChooser(c.source, false), c.source == PS::localFiles);
        EXPECT_FALSE(changeOpensChooser(c.source, true));
    }
    EXPECT_EQ(folderRowTitle(false, QStringLiteral("Music")), QStringLiteral("Choose a music folder"));
    EXPECT_EQ(folderRowTitle(true, QStringLiteral("Music")), QStringLiteral("Music"));
    EXPECT_EQ(sourceCard(PS::subsonic).title, QStringLiteral("Self-hosted"));
    EXPECT_EQ(sourceCard(PS::localFiles).title, QStringLiteral("Local Files"));
    // The first flag is enough by itself. The other two count only together, so either one alone
    // shows no cards.
    EXPECT_TRUE(showsCards(true, false, false));
    EXPECT_TRUE(showsCards(false, true, true));
    EXPECT_FALSE(showsCards(false, true, false));
    EXPECT_FALSE(showsCards(false, false, true));
}

TEST(LocalFilesPagePolicy, TheCardFollowsTheSwitchTheFolderAndTheScan)
{
    using namespace LocalFilesPagePolicy;
    // The switch wins over the rest: a chosen folder with 3 songs still gives no folder row, no
    // actions and no footer.
    const Card off = card({false, true, QStringLiteral("Music"), false, 3, std::nullopt});
    EXPECT_FALSE(off.showsFolderRow);
    EXPECT_FALSE(off.showsFolderActions);
    EXPECT_TRUE(off.footer.isEmpty());

    // Switched on without a folder, the row stays visible as the way to choose one, but the
    // actions that need a folder are hidden.
    const Card none = card({true, false, {}, false, 0, std::nullopt});
    EXPECT_TRUE(none.footer.startsWith(u"Your music stays on this computer."));
    EXPECT_TRUE(none.showsFolderRow);
    EXPECT_EQ(none.folderTitle, QStringLiteral("No folder chosen"));
    EXPECT_EQ(none.folderSubtitle, QStringLiteral("Choose the folder your music lives in."));
    EXPECT_TRUE(none.folderValue.isEmpty());
    EXPECT_EQ(none.folderButton, QStringLiteral("Choose Folder…"));
    EXPECT_FALSE(none.showsFolderActions);

    struct Case {
        bool scanning;
        qsizetype songs;
        const char* value;
    };
    // A running scan hides the count, so 5 songs still read as scanning. Only exactly 1 takes the
    // singular; 0 is plural like 12.
    for (const Case& c : {Case{true, 5, "Scanning…"}, Case{false, 1, "1 song"}, Case{false, 0, "0 songs"},
                          Case{false, 12, "12 songs"}}) {
        // The message is the same in each case, to show that it reaches the rescan subtitle
        // unchanged whatever the count or scan state.
        const Card set = card({true, true, QStringLiteral("Music"), c.scanning, c.songs,
                               QStringLiteral("No music found in this folder.")});
        EXPECT_EQ(set.folderValue, QString::fromUtf8(c.value));
        EXPECT_EQ(set.folderTitle, QStringLiteral("Music"));
        EXPECT_EQ(set.folderButton, QStringLiteral("Change…"));
        EXPECT_TRUE(set.showsFolderActions);
        // Rescan is disabled while a scan runs, though its row stays visible.
        EXPECT_EQ(set.rescanEnabled, !c.scanning);
        EXPECT_EQ(set.rescanSubtitle, QStringLiteral("No music found in this folder."));
    }
}

} // namespace
} // namespace larkspin
