/*
 * Checks a pure comparison: two PanelInputs readings and the user's wish for a large cover go in,
 * and a Reaction saying what the panel should do comes out. Small helpers build the common
 * expected reactions, and tables of cases edit a shared starting reading into a before and an
 * after. Since the policy sees only the two readings, every case is stated as a difference between
 * them.
 */
#include "ui/panel/PlayerViewReactionPolicy.h"

#include <gtest/gtest.h>

#include <functional>

using namespace larkspin;
using PlayerViewReactionPolicy::Reaction;

namespace {

const QString kCover = QStringLiteral("https://example.com/cover.jpg");
const QString kOtherCover = QStringLiteral("https://example.com/other.jpg");
// YouTube's own thumbnails never grow.
const QString kThumbnail = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");

// The compact player on a song with a cover that can grow.
PanelInputs playerReading()
{
    // The starting point for both readings. A case whose edits do nothing to a field leaves it at
    // these values, so "none" as the after edit means compact, playing and showing kCover.
    PanelInputs in;
    in.selectedSource = PlaybackSource::localFiles;
    in.layout = PlayerLayout::compact;
    in.mode = PanelState::Mode::player;
    in.display.state = QStringLiteral("playing");
    in.display.artURL = kCover;
    return in;
}

// The cover's size changes at once, in contrast to newCover(), where a change of size waits for
// the next turn.
Reaction artExpanded(bool value)
{
    Reaction r;
    r.artExpanded = value;
    return r;
}

// A changed cover offers the expand hint in every case here. An empty nextTurnArtExpanded leaves
// the size alone, while true or false sets it on the next turn; growing also asks for one layout
// revision, shrinking for none.
Reaction newCover(std::optional<bool> nextTurnArtExpanded = std::nullopt, int revisions = 0)
{
    Reaction r;
    r.offerExpandHint = true;
    r.nextTurnArtExpanded = nextTurnArtExpanded;
    r.nextTurnLayoutRevisions = revisions;
    return r;
}

Reaction endsLoading()
{
    Reaction r;
    r.nextTurnEndLocalLoading = true;
    return r;
}

TEST(PlayerViewReactionPolicy, ReactsToWhatChangedBetweenTwoReadings)
{
    using Edit = std::function<void(PanelInputs&)>;
    const Edit none = [](PanelInputs&) {};
    const auto layout = [](PlayerLayout l) { return [l](PanelInputs& in) { in.layout = l; }; };
    const auto expanded = [](PanelInputs& in) { in.isArtExpanded = true; };
    const auto libraryPage = [](PanelInputs& in) { in.mode = PanelState::Mode::playlist; };
    const auto cover = [](const QString& url) { return [url](PanelInputs& in) { in.display.artURL = url; }; };
    const auto state = [](const char* s) { return [s](PanelInputs& in) { in.display.state = QLatin1String(s); }; };
    const auto source = [](PlaybackSource s) { return [s](PanelInputs& in) { in.selectedSource = s; }; };
    // Applies a and then b to the same reading, so that one case can change two things together.
    const auto both = [](Edit a, Edit b) {
        return [a, b](PanelInputs& in) {
            a(in);
            b(in);
        };
    };

    Reaction clearsDrag;
    clearsDrag.clearSeekDrag = true;
    // The library page stays open because the new source is playing a list, but the layout has to
    // be measured again.
    Reaction refits;
    refits.nextTurnLayoutRevisions = 1;
    Reaction backToPlayer;
    backToPlayer.nextTurnShowPlayer = true;
    Reaction closesPane;
    closesPane.closeSearchPane = true;
    // Here the before reading has the artwork layout and the other cover, and the after reading is
    // compact with kCover. The layout change already enlarges the cover at once, so the new cover
    // adds its hint but no growth on the next turn.
    Reaction growsWithTheCover = artExpanded(true);
    growsWithTheCover.offerExpandHint = true;

    const struct Case {
        const char* name;
        Edit shared; // in both readings
        Edit before;
        Edit after;
        // What the user asked for, passed apart from isArtExpanded, which is what the panel shows
        // now. The two can differ: a cover may be large without the wish, and then a thumbnail
        // shrinks it.
        bool wantsArtExpanded;
        Reaction expected;
    } cases[] = {
        {"nothing changed", expanded, none, none, true, {}},

        {"the artwork layout always collapses the cover", expanded, none, layout(PlayerLayout::artwork), true,
         artExpanded(false)},
        {"compact again restores the wish", none, layout(PlayerLayout::artwork), none, true, artExpanded(true)},
        {"compact again without the wish", none, layout(PlayerLayout::artwork), none, false, artExpanded(false)},
        {"compact again with a cover that cannot grow", cover(kThumbnail), layout(PlayerLayout::artwork), none, true,
         artExpanded(false)},
        {"the popover has no larger cover", none, layout(PlayerLayout::artwork), layout(PlayerLayout::popover), true,
         artExpanded(false)},
        {"a layout change on the library page leaves the cover", libraryPage, layout(PlayerLayout::artwork), none,
         true, {}},

        {"a new cover grows on the next turn when wanted", none, cover(kOtherCover), none, true, newCover(true, 1)},
        {"a new cover without the wish", none, cover(kOtherCover), none, false, newCover()},
        {"a new cover already large", expanded, cover(kOtherCover), none, true, newCover()},
        {"a thumbnail shrinks a cover the user did not enlarge", expanded, none, cover(kThumbnail), false,
         newCover(false)},
        {"a thumbnail keeps a cover the user enlarged", expanded, none, cover(kThumbnail), true, newCover()},
        {"a new cover on the library page", libraryPage, cover(kOtherCover), none, true, newCover()},
        {"the layout's restore counts before the new cover's", none,
         both(layout(PlayerLayout::artwork), cover(kOtherCover)), none, true, growsWithTheCover},

        {"playing ends the loading", none, state("loading"), none, false, endsLoading()},
        {"paused ends the loading", none, none, state("paused"), false, endsLoading()},
        {"stopped does not", none, none, state("stopped"), false, {}},
        {"the cover collapsing ends the loading", none, expanded, none, false, endsLoading()},
        {"the cover growing does not", none, none, expanded, false, {}},

        {"source change on the library page to one playing a list",
         both(libraryPage, [](PanelInputs& in) { in.activePlaylistId = QStringLiteral("list"); }),
         source(PlaybackSource::localFiles), source(PlaybackSource::subsonic), false, refits},
        {"source change on the library page to one without a list", libraryPage,
         source(PlaybackSource::localFiles), source(PlaybackSource::subsonic), false, backToPlayer},
        {"Spotify's lists never open in the panel",
         both(libraryPage, [](PanelInputs& in) { in.activePlaylistId = QStringLiteral("list"); }), none,
         source(PlaybackSource::spotify), false, backToPlayer},
        {"source change on the player page", none, none, source(PlaybackSource::subsonic), false, {}},

        {"quick search switched off closes the open pane",
         [](PanelInputs& in) { in.searchPaneOpen = true; }, [](PanelInputs& in) { in.quickSearchEnabled = true; },
         none, false, closesPane},
        {"quick search switched off with no pane", none, [](PanelInputs& in) { in.quickSearchEnabled = true; },
         none, false, {}},
    };
    for (const Case& c : cases) {
        // The shared edit goes in before the copy, so it reaches both readings and is no change in
        // itself. For "compact again restores the wish", before becomes the artwork layout, after
        // stays compact, and the policy sees a move from artwork to compact.
        PanelInputs before = playerReading();
        c.shared(before);
        PanelInputs after = before;
        c.before(before);
        c.after(after);
        // Compares the whole Reaction, so a reaction the case does not name fails it too.
        EXPECT_EQ(PlayerViewReactionPolicy::react(before, after, c.wantsArtExpanded), c.expected) << c.name;
    }
}

TEST(PlayerViewReactionPolicy, AnAdCutsTheSeekDragShortOnlyWhileYouTubeIsChosen)
{
    // What counts is the ad starting: false to true clears the drag, while an ad that goes on or
    // ends does not. In the last case the ad starts on YouTube while another source is chosen, so
    // the drag goes on.
    const struct {
        PlaybackSource source;
        bool adBefore;
        bool adAfter;
        bool clears;
    } cases[] = {
        {PlaybackSource::youtube, false, true, true},
        {PlaybackSource::youtube, true, true, false},
        {PlaybackSource::youtube, true, false, false},
        {PlaybackSource::subsonic, false, true, false},
    };
    for (const auto& c : cases) {
        PanelInputs before = playerReading();
        before.selectedSource = c.source;
        before.sources[PlaybackSource::youtube].adPlaying = c.adBefore;
        // Copied after the source and the earlier ad flag are set, so the ad flag is the one thing
        // that can differ between the readings.
        PanelInputs after = before;
        after.sources[PlaybackSource::youtube].adPlaying = c.adAfter;
        // Looks at clearSeekDrag alone; the table above covers the other reactions.
        EXPECT_EQ(PlayerViewReactionPolicy::react(before, after, false).clearSeekDrag, c.clears)
            << toString(c.source).toStdString() << c.adBefore << c.adAfter;
    }
}

} // namespace
