/*
 * Drives the player model through settings, shown states and source inputs, and checks how the
 * attached reactions change the panel state: cover size, expand hint, seek drag, page and search
 * pane. The reactions are made on top of a finished model and dropped before it, so building and
 * teardown run in opposite orders. Some effects appear at once, while a source change on the
 * library page lands a turn of the event loop later. Where a refit matters, the layout revision is
 * read first and compared afterwards.
 */
#include "ui/panel/PlayerViewReactions.h"

#include "tests/ui/panel/PlayerModelFixture.h"
#include "ui/panel/ArtworkExpandHint.h"
#include "ui/panel/PanelTransport.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// The tests rely on this cover being able to enlarge and on the next one staying small, whatever
// the user wishes.
const QString kGrowableCover = QStringLiteral("https://example.com/cover.jpg");
const QString kVideoThumbnail = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");

// The player model with the view's reactions following it.
class PlayerViewReactionsTest : public PlayerModelFixture {
protected:
    // The reactions were built on the model, so they go before the fixture is torn down. Tests
    // that loop over cases call this by hand after each case and the framework calls it once more
    // at the end, so a second run must do no harm.
    void TearDown() override
    {
        reactions.reset();
        PlayerModelFixture::TearDown();
    }

    // The model already holds the shown state when the reactions attach, so its first cover does
    // not count as new and brings up no hint.
    void build(const PlayerState& shown) override
    {
        PlayerModelFixture::build(shown);
        reactions = std::make_unique<PlayerViewReactions>(*model, panel);
    }

    MiniPlayerModel::Seams seams() override
    {
        MiniPlayerModel::Seams s = PlayerModelFixture::seams();
        // The member is read when the seam runs, not when it is made, so a test can flip adPlaying
        // after build and call refreshInputs.
        s.storeInputs = [this](PanelInputs& in) { in.sources[PlaybackSource::youtube].adPlaying = adPlaying; };
        // A server playing one of its lists, as far as the panel can tell.
        s.sources[PlaybackSource::subsonic].storeInputs = [this](PanelInputs& in) {
            in.activePlaylistId = serverList;
        };
        return s;
    }

    static PlayerState withCover(const QString& title, const QString& artURL)
    {
        PlayerState s = track(title, QStringLiteral("playing"), 10, 200);
        s.artURL = artURL;
        return s;
    }

    bool adPlaying = false;
    std::optional<QString> serverList;
    std::unique_ptr<PlayerViewReactions> reactions;
};

TEST_F(PlayerViewReactionsTest, TheArtworkLayoutCollapsesTheCoverAndCompactRestoresOnlyAWishThatFits)
{
    build(withCover(QStringLiteral("Song"), kGrowableCover));
    // One toggle sets both the wish and the expansion. The layout changes below pull the two
    // apart: artwork clears the expansion and leaves the wish.
    model->toggleArtworkExpansion();
    ASSERT_TRUE(panel.isArtExpanded());
    EXPECT_FALSE(model->expandHint().shown()) << "the cover the model started with is not a new one";

    settings->setPlayerLayout(PlayerLayout::artwork);
    EXPECT_FALSE(panel.isArtExpanded());
    EXPECT_TRUE(panel.wantsArtExpanded()) << "the wish outlives the layout";
    settings->setPlayerLayout(PlayerLayout::compact);
    EXPECT_TRUE(panel.isArtExpanded());

    // A cover that cannot grow stays small, wish or not.
    settings->setPlayerLayout(PlayerLayout::artwork);
    // The cover is swapped while the artwork layout is up, so the return to compact has to judge
    // the new cover, not the one that was enlarged.
    show(withCover(QStringLiteral("Video"), kVideoThumbnail));
    settings->setPlayerLayout(PlayerLayout::compact);
    EXPECT_FALSE(panel.isArtExpanded());

    // Without the wish a growable cover stays small too.
    show(withCover(QStringLiteral("Song"), kGrowableCover));
    ASSERT_TRUE(panel.isArtExpanded()) << "the new cover brought the wish back";
    // The cover is large here, so this toggle withdraws the wish as well, and the trip through the
    // artwork layout finds nothing to restore.
    model->toggleArtworkExpansion();
    settings->setPlayerLayout(PlayerLayout::artwork);
    settings->setPlayerLayout(PlayerLayout::compact);
    EXPECT_FALSE(panel.isArtExpanded());
}

TEST_F(PlayerViewReactionsTest, ANewCoverShowsTheHintOnceAndGrowsWhenWanted)
{
    build(withCover(QStringLiteral("Video"), kVideoThumbnail));
    // The wish is set while a thumbnail shows, so the panel stays small. The revision is read
    // after that, leaving the growth as the one step to count.
    panel.setWantsArtExpanded(true);
    const int revision = panel.layoutRevision();

    show(withCover(QStringLiteral("Song"), kGrowableCover));
    EXPECT_TRUE(model->expandHint().shown());
    EXPECT_TRUE(defaults.boolValue(QLatin1String(ArtworkExpandHint::shownKey)));
    EXPECT_TRUE(panel.isArtExpanded());
    EXPECT_EQ(panel.layoutRevision(), revision + 1) << "the panel re-fits to the larger cover";

    // Running the manual clock through the hint's duration takes it down, so the next check can
    // tell a hint shown again from one still up.
    manual.advance(ArtworkExpandHint::duration);
    ASSERT_FALSE(model->expandHint().shown());
    show(withCover(QStringLiteral("Other song"), QStringLiteral("https://example.com/other.jpg")));
    EXPECT_FALSE(model->expandHint().shown()) << "once per user";
    EXPECT_EQ(panel.layoutRevision(), revision + 1) << "already large";

    // A thumbnail after a cover the user did not enlarge shrinks it.
    panel.setWantsArtExpanded(false);
    show(withCover(QStringLiteral("Video"), kVideoThumbnail));
    EXPECT_FALSE(panel.isArtExpanded());
}

TEST_F(PlayerViewReactionsTest, AYouTubeAdCutsASeekDragShort)
{
    // The ad is set on the YouTube inputs in both cases. With subsonic as the source the same ad
    // leaves the drag alone.
    const struct {
        PlaybackSource source;
        bool dragKept;
    } cases[] = {{PlaybackSource::youtube, false}, {PlaybackSource::subsonic, true}};
    for (const auto& c : cases) {
        // The previous case left this true, and it must be false before build or the drag would
        // start under an ad.
        adPlaying = false;
        build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
        switchTo(c.source);
        // Passing false leaves the drag open, so its progress can be read back as 0.4 until
        // something ends it.
        model->transport().scrub(0.4, false);
        ASSERT_EQ(model->seekDragProgress(), 0.4);
        adPlaying = true;
        model->refreshInputs();
        EXPECT_EQ(model->seekDragProgress().has_value(), c.dragKept) << toString(c.source).toStdString();
        TearDown();
    }
}

TEST_F(PlayerViewReactionsTest, ASourceChangeOnTheLibraryPageRefitsItOrReturnsToThePlayer)
{
    const struct {
        const char* name;
        std::optional<QString> serverList;
        PanelState::Mode mode;
        int refits;
    } cases[] = {
        {"the server plays a list", QStringLiteral("favourites"), PanelState::Mode::playlist, 1},
        {"the server plays none", std::nullopt, PanelState::Mode::player, 0},
    };
    for (const auto& c : cases) {
        serverList = c.serverList;
        build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
        panel.togglePlaylists();
        ASSERT_EQ(panel.mode(), PanelState::Mode::playlist);
        // Read after the library page has opened, so that opening does not count as a refit.
        const int revision = panel.layoutRevision();

        settings->setPlaybackSource(PlaybackSource::subsonic);
        EXPECT_EQ(panel.mode(), PanelState::Mode::playlist) << c.name << ": not before the next turn";
        EXPECT_EQ(panel.layoutRevision(), revision) << c.name;
        // Runs the queued reaction. Until here both the mode and the revision must be as they were
        // before the source changed.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.mode(), c.mode) << c.name;
        EXPECT_EQ(panel.layoutRevision(), revision + c.refits) << c.name;
        // The first case ends on the library page. Going back to the player lets the next
        // togglePlaylists open the page instead of closing it.
        panel.showPlayer(false);
        TearDown();
    }
}

TEST_F(PlayerViewReactionsTest, SwitchingQuickSearchOffClosesItsPane)
{
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    // Switched on first so that switching it off is a real change for the reactions to follow.
    settings->setQuickSearchEnabled(true);
    panel.setSearchPaneOpen(true);
    settings->setQuickSearchEnabled(false);
    EXPECT_FALSE(panel.searchPaneOpen());
}

} // namespace
