/*
 * Checks that a desktop's requests for shuffle, loop and volume reach a playback source only when
 * they would change something the source has. A fake desktop records the published modes and emits
 * requests, while FakeSource answers the getters from plain fields and records the setter calls.
 * Those setters leave the fields alone, so a test edits a field itself and calls refresh() to have
 * the new value published. The mapping between repeat modes and loops is tested apart, without
 * either fake.
 */
#include "nowplaying/SystemNowPlayingModes.h"

#include "nowplaying/SystemNowPlayingModesPolicy.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"

#include <gtest/gtest.h>

#include <vector>

namespace larkspin::test {
namespace {

using Loop = SystemNowPlaying::Loop;

TEST(SystemNowPlayingModesPolicy, RepeatModesAndLoopsMatchBothWays)
{
    const struct {
        RepeatModeState mode;
        Loop loop;
    } cases[] = {
        {RepeatModeState::off, Loop::none},
        {RepeatModeState::one, Loop::track},
        {RepeatModeState::all, Loop::playlist},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemNowPlayingModesPolicy::loopOf(c.mode), c.loop) << toString(c.mode).toStdString();
        EXPECT_EQ(SystemNowPlayingModesPolicy::repeatModeOf(c.loop), c.mode) << toString(c.mode).toStdString();
    }
}

// A source's modes as the seams answer them, and what reached it.
struct FakeSource {
    // An empty optional means that the source does not have this mode.
    std::optional<bool> shuffle;
    std::optional<RepeatModeState> repeat;
    std::optional<double> volume;
    std::vector<bool> shuffleSets;
    std::vector<RepeatModeState> repeatSets;
    std::vector<double> volumeSets;

    // The lambdas capture this, so the source must stay in place and outlive whatever uses the
    // seams; the tests declare it before the modes object, which is therefore destroyed first.
    SystemNowPlayingModes::Seams seams()
    {
        return {
            .shuffle = [this] { return shuffle; },
            .setShuffle = [this](bool on) { shuffleSets.push_back(on); },
            .repeatMode = [this] { return repeat; },
            .setRepeatMode = [this](RepeatModeState m) { repeatSets.push_back(m); },
            .volume = [this] { return volume; },
            .setVolume = [this](double v) { volumeSets.push_back(v); },
        };
    }
};

TEST(SystemNowPlayingModes, PublishesWhatTheSourceHasAndPassesOnlyRealChanges)
{
    FakeSystemNowPlaying desktop;
    FakeSource source{.shuffle = false, .repeat = RepeatModeState::off, .volume = 0.7};
    SystemNowPlayingModes modes(desktop, source.seams());
    ASSERT_FALSE(desktop.modes.empty());
    EXPECT_EQ(desktop.modes.back(), (SystemNowPlaying::Modes{.shuffle = false, .loop = Loop::none, .volume = 0.7}));

    emit desktop.shuffleRequested(true);
    // Shuffle still reads false because the recorded request did not change the field, so this
    // request equals the current value and is dropped.
    emit desktop.shuffleRequested(false); // already off
    emit desktop.loopRequested(Loop::track);
    emit desktop.loopRequested(Loop::none); // already off
    emit desktop.volumeRequested(0.25);
    EXPECT_EQ(source.shuffleSets, std::vector<bool>{true});
    EXPECT_EQ(source.repeatSets, std::vector<RepeatModeState>{RepeatModeState::one});
    EXPECT_EQ(source.volumeSets, std::vector<double>{0.25});

    source.shuffle = true;
    source.repeat = RepeatModeState::all;
    modes.refresh();
    // Volume is still 0.7 although 0.25 was requested: only the field counts, and the setter never
    // wrote to it.
    EXPECT_EQ(desktop.modes.back(), (SystemNowPlaying::Modes{.shuffle = true, .loop = Loop::playlist, .volume = 0.7}));
}

TEST(SystemNowPlayingModes, ASourceWithoutAModeGetsNoRequestForIt)
{
    FakeSystemNowPlaying desktop;
    FakeSource source; // no playlist in play, no repeat of its own, no volume
    SystemNowPlayingModes modes(desktop, source.seams());
    EXPECT_EQ(desktop.modes.back(), SystemNowPlaying::Modes{});

    emit desktop.shuffleRequested(true);
    emit desktop.loopRequested(Loop::playlist);
    emit desktop.volumeRequested(0.5);
    EXPECT_TRUE(source.shuffleSets.empty());
    EXPECT_TRUE(source.repeatSets.empty());
    EXPECT_TRUE(source.volumeSets.empty());
}

} // namespace
} // namespace larkspin::test
