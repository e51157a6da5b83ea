/*
 * Checks the rules that turn the panel's inputs into its transport controls: which buttons show,
 * work or are dimmed, what play/pause sends and draws, and where a drag on the seek bar leads.
 * There is no view or player; the tests fill a PanelInputs by hand or pass plain values. Questions
 * about the buttons take two steps: transportState sums up the inputs, then shuffleOn,
 * transportDisabled or transportDimmed reads that state. A state is a result of its inputs, so it
 * is computed again after a change.
 */
#include "ui/panel/TransportPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace T = larkspin::TransportPolicy;

namespace {

// NaN makes every ordered comparison false, so a test such as duration <= 0 does not catch it.
// That is why it has cases of its own beside zero and negative lengths.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shuffle needs the setting, a playlist in play, and YouTube or Music as the source. Repeat shows
// under the same conditions, and also whenever a repeat mode is on: YouTube with the setting off
// and Spotify both keep the button then, so a running repeat never loses its control.
TEST(TransportPolicy, WhichControlsExistAndWork)
{
    const struct {
        PlaybackSource source;
        bool setting;
        // The selected source's store plays one of its playlists.
        bool playlist;
        RepeatModeState repeat;
        bool shuffle;
        bool repeatShown;
    } cases[] = {
        {PlaybackSource::youtube, true, true, RepeatModeState::off, true, true},
        {PlaybackSource::youtube, false, true, RepeatModeState::off, false, false},
        {PlaybackSource::youtube, false, true, RepeatModeState::all, false, true},
        {PlaybackSource::youtube, true, false, RepeatModeState::off, false, false},
        {PlaybackSource::music, true, true, RepeatModeState::off, true, true},
        {PlaybackSource::music, true, false, RepeatModeState::off, false, false},
        {PlaybackSource::spotify, true, true, RepeatModeState::off, false, false},
        {PlaybackSource::spotify, true, true, RepeatModeState::one, false, true},
        // The in-app players' playlists have no shuffle of their own here.
        {PlaybackSource::localFiles, true, true, RepeatModeState::off, false, false},
        {PlaybackSource::subsonic, true, true, RepeatModeState::off, false, false},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        in.selectedSource = c.source;
        in.showShuffleRepeatControls = c.setting;
        if (c.playlist) {
            // Left unset otherwise, which is how the inputs say that no playlist plays.
            in.activePlaylistId = QStringLiteral("p");
        }
        in.repeatMode = c.repeat;
        const auto state = T::transportState(in);
        EXPECT_EQ(state.showShuffle, c.shuffle) << toString(c.source).toStdString();
        EXPECT_EQ(state.showRepeat, c.repeatShown) << toString(c.source).toStdString();
    }

    // The shuffle glyph follows the store that owns the playlist in play,
    // and only while it plays one.
    PanelInputs music;
    music.selectedSource = PlaybackSource::music;
    music.activePlaylistId = QStringLiteral("m");
    EXPECT_FALSE(T::shuffleOn(music, T::transportState(music)));
    music.shuffleEnabled = true;
    EXPECT_TRUE(T::shuffleOn(music, T::transportState(music)));
    // shuffleEnabled is still true here, so the flag alone must not light the glyph once the
    // playlist is gone.
    music.activePlaylistId.reset();
    EXPECT_FALSE(T::shuffleOn(music, T::transportState(music)));

    PanelInputs spotify;
    // The selected and the coordinator source are set together, so the flag below belongs to the
    // source in charge by either measure.
    spotify.selectedSource = spotify.coordinatorSource = PlaybackSource::spotify;
    spotify.sources[PlaybackSource::spotify].transportUnavailable = true;
    EXPECT_TRUE(T::transportDisabled(T::transportState(spotify)));
    EXPECT_TRUE(T::transportDimmed(T::transportState(spotify)));

    PanelInputs loading;
    loading.selectedSource = loading.coordinatorSource = PlaybackSource::youtube;
    // A track change blocks the buttons without dimming them, unlike the unavailable transport
    // above, which does both.
    loading.sources[PlaybackSource::youtube].trackChangeLoading = true;
    EXPECT_TRUE(T::transportDisabled(T::transportState(loading)));
    EXPECT_FALSE(T::transportDimmed(T::transportState(loading)));
}

TEST(TransportPolicy, PlayPauseCommandAndGlyph)
{
    EXPECT_EQ(T::playPauseAction(QStringLiteral("playing")), PlayerAction::toggle);
    // The match is exact and case-sensitive: "Playing" and an empty state resume, just as "paused"
    // does.
    for (const char* state : {"paused", "idle", "stopped", "", "Playing"}) {
        EXPECT_EQ(T::playPauseAction(QString::fromLatin1(state)), PlayerAction::resume) << state;
    }

    PanelInputs in;
    in.selectedSource = in.coordinatorSource = PlaybackSource::youtube;
    // The display and the settled state disagree on purpose. With no track change the display's
    // "paused" wins and gives the play glyph; during one, the settled "playing" gives the pause
    // glyph.
    in.display.state = QStringLiteral("paused");
    EXPECT_EQ(T::playIcon(in, QStringLiteral("playing")), QStringLiteral("play.fill"));
    in.sources[PlaybackSource::youtube].trackChangeLoading = true;
    EXPECT_EQ(T::playIcon(in, QStringLiteral("playing")), QStringLiteral("pause.fill"))
        << "the last settled state holds during a track change";

    EXPECT_EQ(T::repeatControlOpacity(RepeatModeState::off), 0.58);
    EXPECT_EQ(T::repeatControlOpacity(RepeatModeState::one), 0.96);
    EXPECT_EQ(T::repeatSymbol(RepeatModeState::one), QStringLiteral("repeat.1"));
    EXPECT_EQ(T::repeatSymbol(RepeatModeState::all), QStringLiteral("repeat"));
    EXPECT_EQ(T::repeatAccessibilityValue(RepeatModeState::all), QStringLiteral("All"));
}

TEST(TransportPolicy, SeekBarProgressAndInteraction)
{
    const struct {
        double position;
        double duration;
        // A drag replaces the position: at 30 of 120 the bar shows 0.25, but 0.9 while dragged
        // there. Both ways are held to 0 to 1, so 200 of 120 gives 1.0.
        std::optional<double> drag;
        double progress;
    } cases[] = {
        {30, 120, std::nullopt, 0.25},
        {200, 120, std::nullopt, 1.0},
        {-5, 120, std::nullopt, 0.0},
        {30, 0, std::nullopt, 0.0},
        {30, -1, std::nullopt, 0.0},
        {30, kNaN, std::nullopt, 0.0},
        {kNaN, 120, std::nullopt, 0.0},
        {30, 120, 0.9, 0.9},
        {30, 120, 1.4, 1.0},
        {30, 120, -0.2, 0.0},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        in.display.position = c.position;
        in.display.duration = c.duration;
        EXPECT_DOUBLE_EQ(T::seekbarProgress(in, c.drag), c.progress) << c.position << "/" << c.duration;
    }

    PanelInputs in;
    in.selectedSource = PlaybackSource::youtube;
    // The limit itself is excluded: 0.25 is too short, and 0.26 below is enough.
    for (double duration : {0.25, 0.0, kNaN, -3.0}) {
        in.display.duration = duration;
        EXPECT_FALSE(T::isSeekbarInteractive(in)) << duration;
    }
    in.display.duration = 0.26;
    EXPECT_TRUE(T::isSeekbarInteractive(in));
    in.sources[PlaybackSource::youtube].adPlaying = true;
    EXPECT_TRUE(T::isSeekbarBlockedByYouTubeAd(in));
    EXPECT_FALSE(T::isSeekbarInteractive(in));
    // The YouTube ad flag stays set here. It blocks the bar only while YouTube is the selected
    // source.
    in.selectedSource = PlaybackSource::music;
    EXPECT_FALSE(T::isSeekbarBlockedByYouTubeAd(in));
    EXPECT_TRUE(T::isSeekbarInteractive(in));
}

// The second argument tells whether the drag has ended. Until then only the held progress is set;
// at the end it is cleared, and the seek time and the lyrics time take its place, 0.5 of 200
// giving 100.
TEST(TransportPolicy, ScrubOutcomes)
{
    using O = T::ScrubOutcome;
    EXPECT_EQ(T::scrub(0.4, false, 200), (O{0.4, std::nullopt, std::nullopt}));
    EXPECT_EQ(T::scrub(1.7, false, 200), (O{1.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(T::scrub(0.5, true, 200), (O{std::nullopt, 100.0, 100.0}));
    // Progress is limited to 0 to 1 before it is multiplied, so -1 seeks to 0 and 9 to the full
    // 200.
    EXPECT_EQ(T::scrub(-1, true, 200), (O{std::nullopt, 0.0, 0.0}));
    EXPECT_EQ(T::scrub(9, true, 200), (O{std::nullopt, 200.0, 200.0}));
    // No length: nothing to seek, but the lyrics still hear time 0.
    EXPECT_EQ(T::scrub(0.5, true, 0), (O{std::nullopt, std::nullopt, 0.0}));
    EXPECT_EQ(T::scrub(0.5, true, -10), (O{std::nullopt, std::nullopt, 0.0}));
    // A NaN progress with a good length still seeks, to 0. A NaN length below counts as no length
    // and seeks nowhere.
    EXPECT_EQ(T::scrub(kNaN, true, 200), (O{std::nullopt, 0.0, 0.0}));
    EXPECT_EQ(T::scrub(0.5, true, kNaN), (O{std::nullopt, std::nullopt, 0.0}));
}

TEST(TransportPolicy, PlaylistContext)
{
    PanelInputs in;
    in.activePlaylistId = QStringLiteral("p");
    // Spotify has no such context even with a playlist id set. Local files do have one, though the
    // first test gives them no shuffle, so the two rules cannot stand in for each other.
    for (PlaybackSource s : allPlaybackSources()) {
        in.selectedSource = s;
        EXPECT_EQ(T::hasPlaylistTransportContext(in), s != PlaybackSource::spotify) << toString(s).toStdString();
    }
    in.activePlaylistId.reset();
    in.selectedSource = PlaybackSource::localFiles;
    EXPECT_FALSE(T::hasPlaylistTransportContext(in));
}

} // namespace
