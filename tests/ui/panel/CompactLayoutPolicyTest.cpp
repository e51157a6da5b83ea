/*
 * Pins the decisions of two policy namespaces by filling a PanelInputs or PlayerState by hand,
 * calling one function and comparing the plain value it returns, with no view or model built. Most
 * checks are tables: each row sets the fields that matter, and whatever it leaves out keeps its
 * default, so a changed default can move an expectation here. Where one input object is reused
 * across several checks, each step builds on the values left by the one before, so those
 * statements cannot be reordered freely.
 */
#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/PlayerViewPolicy.h"

#include <limits>

#include <gtest/gtest.h>

using namespace larkspin;
namespace C = larkspin::CompactLayoutPolicy;
namespace V = larkspin::PlayerViewPolicy;

namespace {

TEST(CompactLayoutPolicy, ArtworkIdentityJoinsSourceRefreshAndTexts)
{
    // The four parts are joined with bars in a fixed order, so a change of source, refresh URL,
    // title or artist each gives a new identity.
    PanelInputs in;
    in.selectedSource = PlaybackSource::localFiles;
    in.display.refreshURL = QStringLiteral("r1");
    in.display.track = QStringLiteral("Song");
    in.display.artist = QStringLiteral("Band");
    EXPECT_EQ(C::artworkTrackIdentity(in), QStringLiteral("local_files|r1|Song|Band"));
    // While the metadata loads, a placeholder stands in for the missing title. The artist field
    // still holds Band here, yet the last part comes out empty.
    in.display.track.clear();
    in.display.metaLoading = true;
    EXPECT_EQ(C::artworkTrackIdentity(in), QStringLiteral("local_files|r1|Loading\u2026|"));
}

TEST(CompactLayoutPolicy, ArtworkSideAndPaddings)
{
    // The side starts at 76, or 96 when expanded. The controls add to it only together with an
    // active playlist: 76 becomes 82 and 96 becomes 104, while either one alone changes nothing.
    const struct {
        bool expanded;
        bool controls;
        bool playlist;
        double side;
    } sides[] = {
        {false, false, true, 76}, {false, true, true, 82},  {true, true, true, 104},
        {true, false, true, 96},  {false, true, false, 76}, {true, true, false, 96},
    };
    for (const auto& c : sides) {
        // Fresh inputs for each row, or a playlist id set by an earlier row would leak into the
        // rows that expect none.
        PanelInputs in;
        in.selectedSource = PlaybackSource::subsonic;
        in.isArtExpanded = c.expanded;
        in.showShuffleRepeatControls = c.controls;
        if (c.playlist) {
            in.activePlaylistId = QStringLiteral("p");
        }
        EXPECT_EQ(C::artSide(in), c.side) << c.expanded << c.controls << c.playlist;
    }

    PanelInputs in;
    in.activeQueueTitle = QStringLiteral("Up Next");
    EXPECT_EQ(C::compactLeftColumnTopPadding(in), 8);
    in.isArtExpanded = true;
    EXPECT_EQ(C::compactLeftColumnTopPadding(in), 0);
    // Back to the small cover, so that the next zero comes from the missing queue title alone.
    in.isArtExpanded = false;
    in.activeQueueTitle.reset();
    EXPECT_EQ(C::compactLeftColumnTopPadding(in), 0);

    // Without an Apple link the padding is 6 in both rows that lack one. With a link it is 25 for
    // an expanded cover; otherwise 22 in the artwork layout and 2 in the compact and popover ones.
    const struct {
        PlayerLayout layout;
        bool expanded;
        bool appleLink;
        double padding;
    } hearts[] = {
        {PlayerLayout::compact, false, true, 2},  {PlayerLayout::popover, false, true, 2},
        {PlayerLayout::compact, true, true, 25},  {PlayerLayout::compact, true, false, 6},
        {PlayerLayout::artwork, false, true, 22}, {PlayerLayout::artwork, false, false, 6},
        {PlayerLayout::popover, true, true, 25},
    };
    for (const auto& c : hearts) {
        PanelInputs h;
        h.selectedSource = PlaybackSource::youtube;
        h.layout = c.layout;
        h.isArtExpanded = c.expanded;
        if (c.appleLink) {
            h.display.appleURL = QStringLiteral("https://music.apple.com/x");
        }
        EXPECT_EQ(C::expandedFavoriteBottomPadding(h), c.padding) << toString(c.layout).toStdString() << c.expanded;
    }
}

TEST(CompactLayoutPolicy, OnlyARealCoverInTheCompactLayoutExpands)
{
    // A ytimg.com thumbnail counts as no real cover, and the capitals in its host show that the
    // match ignores case. An ordinary cover still expands in the compact layout only.
    const struct {
        PlayerLayout layout;
        const char* artURL;
        bool expands;
    } cases[] = {
        {PlayerLayout::compact, "https://example.com/a.jpg", true},
        {PlayerLayout::compact, "https://I.YTIMG.com/vi/x/hqdefault.jpg", false},
        {PlayerLayout::compact, "", false},
        {PlayerLayout::artwork, "https://example.com/a.jpg", false},
        {PlayerLayout::popover, "https://example.com/a.jpg", false},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        in.layout = c.layout;
        in.display.artURL = QString::fromLatin1(c.artURL);
        EXPECT_EQ(C::canExpandArt(in), c.expands) << c.artURL;
    }
}

TEST(CompactLayoutPolicy, UpNextPreviewLineAndButtons)
{
    PanelInputs in;
    in.display.duration = 200;
    in.activeQueueTitle = QStringLiteral("Road trip");
    // The stray spaces and newline are there to be trimmed; the preview below must read just the
    // title.
    in.nextQueuedTitle = QStringLiteral("  Next Song \n");
    // The preview needs more than 0 and at most 15 seconds left in a song longer than 30 seconds.
    // So 15 passes and 15.1 does not, and with 10 seconds left a length of 31 passes and 30 does
    // not.
    const struct {
        double duration;
        std::optional<double> remaining;
        bool shows;
    } cases[] = {
        {200, 15, true}, {200, 0.5, true}, {200, 15.1, false}, {200, 0, false},
        {200, std::nullopt, false}, {30, 10, false}, {31, 10, true},
    };
    for (const auto& c : cases) {
        in.display.duration = c.duration;
        EXPECT_EQ(C::upNextPreview(in, c.remaining).has_value(), c.shows) << c.duration << " " << c.remaining.value_or(-1);
    }
    in.display.duration = 200;
    const auto preview = C::upNextPreview(in, 10);
    EXPECT_EQ(preview, QStringLiteral("Next Song"));
    EXPECT_EQ(C::upNextText(in, preview), QStringLiteral("Next \u00B7 Next Song"));
    EXPECT_EQ(C::upNextSymbol(preview), QStringLiteral("forward.end"));
    // Without a preview the line falls back to the queue's own title, and the symbol changes with
    // it.
    EXPECT_EQ(C::upNextText(in, std::nullopt), QStringLiteral("Road trip"));
    EXPECT_EQ(C::upNextSymbol(std::nullopt), QStringLiteral("music.note.list"));
    // Only a difference is asserted, which leaves the spooky wording free to change.
    in.spooky = true;
    EXPECT_NE(C::upNextText(in, preview), QStringLiteral("Next \u00B7 Next Song"));
    // A title of spaces trims to nothing, so there is no preview even with 10 seconds left.
    in.nextQueuedTitle = QStringLiteral("   ");
    EXPECT_FALSE(C::upNextPreview(in, 10));

    // The overlay changes the wording for YouTube only in these rows; an empty text is expected
    // for the sources that offer no exit.
    const struct {
        PlaybackSource source;
        bool overlay;
        const char* help;
    } exits[] = {
        {PlaybackSource::music, true, "Exit playlist mode"},
        {PlaybackSource::youtube, false, "Exit playlist mode"},
        {PlaybackSource::youtube, true, "Clear Up Next"},
        {PlaybackSource::spotify, false, ""},
        {PlaybackSource::subsonic, false, ""},
        {PlaybackSource::localFiles, false, ""},
    };
    for (const auto& c : exits) {
        PanelInputs e;
        e.selectedSource = c.source;
        e.queueOverlayActive = c.overlay;
        EXPECT_EQ(C::exitButtonHelp(e), QString::fromLatin1(c.help)) << toString(c.source).toStdString();
        EXPECT_EQ(C::playlistsHelp(e), c.source == PlaybackSource::spotify ? QStringLiteral("Open favourites")
                                                                           : QStringLiteral("Open playlists"));
    }
}

TEST(PlayerViewPolicy, SearchPaneAndItsButton)
{
    PanelInputs in;
    // All three switches are on, so the layout and then the mode alone decide the results below.
    in.hasSearchModel = in.searchPaneOpen = in.quickSearchEnabled = true;
    in.layout = PlayerLayout::compact;
    EXPECT_FALSE(V::searchPaneShowing(in)) << "never in the compact layout";
    in.layout = PlayerLayout::popover;
    EXPECT_TRUE(V::searchPaneShowing(in));
    in.mode = PanelState::Mode::lyrics;
    EXPECT_FALSE(V::searchPaneShowing(in));

    using G = V::GlassPlacement;
    // The compact layout or a disabled quick search gives no glass at all. The speed flag is not
    // enough for afterSpeed: the music and Spotify rows have it on and are still placed as if it
    // were off, in place of the speed button in the artwork layout and after the source in the
    // popover.
    const struct {
        PlayerLayout layout;
        bool quickSearch;
        bool speed;
        PlaybackSource source;
        G placement;
    } cases[] = {
        {PlayerLayout::compact, true, true, PlaybackSource::youtube, G::none},
        {PlayerLayout::artwork, false, true, PlaybackSource::youtube, G::none},
        {PlayerLayout::popover, true, true, PlaybackSource::subsonic, G::afterSpeed},
        {PlayerLayout::artwork, true, true, PlaybackSource::localFiles, G::afterSpeed},
        {PlayerLayout::artwork, true, true, PlaybackSource::music, G::inPlaceOfSpeed},
        {PlayerLayout::popover, true, true, PlaybackSource::spotify, G::afterSource},
        {PlayerLayout::artwork, true, false, PlaybackSource::youtube, G::inPlaceOfSpeed},
        {PlayerLayout::popover, true, false, PlaybackSource::youtube, G::afterSource},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::searchGlassPlacement(c.layout, c.quickSearch, c.speed, c.source), c.placement)
            << toString(c.layout).toStdString() << " " << toString(c.source).toStdString();
    }
}

TEST(PlayerViewPolicy, RemainingTimeMovesOnAtMostThreeSeconds)
{
    PlayerState s;
    s.state = QStringLiteral("playing");
    s.position = 100;
    s.duration = 180;
    // The stamp is in milliseconds while position and duration are in seconds: 1,500 ms later the
    // song stands at 101.5, leaving 180 - 101.5 = 78.5.
    s.updated = 1'000'000;
    EXPECT_EQ(V::interpolatedRemaining(s, 1'000'000 + 1'500), 78.5);
    EXPECT_EQ(V::interpolatedRemaining(s, 1'000'000 + 10'000), 77) << "a stale stamp adds only 3 s";
    EXPECT_EQ(V::interpolatedRemaining(s, 1'000'000 - 5'000), 80) << "a stamp in the future adds nothing";
    s.rate = 1.5;
    EXPECT_EQ(V::interpolatedRemaining(s, 1'000'000 + 2'000), 77) << "at 1.5x, 2 s are 3 s of the song";
    // The rate goes back to normal before the end of the song is tried: 179 + 3 would pass 180,
    // and the result stops at 0.
    s.rate = 1.0;
    s.position = 179;
    EXPECT_EQ(V::interpolatedRemaining(s, 1'000'000 + 3'000), 0) << "never negative";
    s.state = QStringLiteral("paused");
    EXPECT_FALSE(V::interpolatedRemaining(s, 1'000'000));
    s.state = QStringLiteral("playing");
    s.duration = 0;
    EXPECT_FALSE(V::interpolatedRemaining(s, 1'000'000));

    EXPECT_EQ(V::contentPadding(PlayerLayout::compact), (V::ContentPadding{11, 12, 10}));
    EXPECT_EQ(V::contentPadding(PlayerLayout::popover), (V::ContentPadding{14, 8, 8}));
    EXPECT_EQ(V::contentPadding(PlayerLayout::artwork), (V::ContentPadding{0, 0, 0}));
}

TEST(PlayerViewPolicy, APositionTickShowsWhenTheSongsWholeSecondMoves)
{
    // A tick is taken when the whole second changes or the end is newly reached: 199.25 to 199.5
    // stays within second 199 but arrives at the length. Clamping at 0 matters because -0.3 would
    // otherwise round down to -1 and make 0.2 look like a move. Going between a finite and a
    // non-finite position counts as a move, while infinity to infinity does not.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double shown, ticked, duration;
        bool takes;
    } cases[] = {
        {10.0, 10.25, 200, false},
        {10.75, 10.999, 200, false},
        {10.75, 11.0, 200, true},
        {10.75, 12.5, 200, true},     // a gap of more than a second
        {-0.3, 0.2, 200, false},      // before the start reads as 0
        {-0.3, 1.0, 200, true},
        {199.25, 199.5, 199.5, true}, // the tick that reaches the end
        {199.5, 199.5, 199.5, false},
        {30.25, 30.5, 0, false},      // no length: whole seconds alone
        {30.75, 31.0, 0, true},
        {nan, 3.0, 200, true},
        {3.0, inf, 200, true},
        {inf, inf, 200, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::takesPositionTick(c.shown, c.ticked, c.duration), c.takes)
            << c.shown << " -> " << c.ticked << " of " << c.duration;
    }
}

} // namespace
