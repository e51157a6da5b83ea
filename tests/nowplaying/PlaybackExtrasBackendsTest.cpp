/*
 * Runs the extras controller over real backends rather than fakes, to check what reaches the
 * YouTube bridge, an in-app engine or a desktop app. A test changes the far end (a published page
 * state, an engine pointer), refreshes the source, and compares the controller's published mute,
 * volume and speed; requests then travel the other way and are read back from the bridge's sent
 * commands or the engine's fields. The backends look up their engine or app through callables, so
 * a test can make one appear or vanish while the controller lives.
 */
#include "nowplaying/extras/PlaybackExtrasController.h"

#include "core/UserDefaults.h"
#include "nowplaying/extras/DesktopAppExtras.h"
#include "nowplaying/extras/EnginePlaybackExtras.h"
#include "nowplaying/extras/YouTubeTabExtras.h"
#include "platform/standin/StandinMusicAppVolume.h"
#include "playback/LocalPlaybackEngine.h"
#include "sources/youtube/YouTubeController.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/youtube/FakeYouTubeBridge.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::FakeYouTubeBridge;

// An in-app player's speed and volume, as the stores' queue player keeps them.
class RecordingEngine final : public LocalPlaybackEngine {
public:
    bool engineIsMuted() const override { return muted; }
    double engineRate() const override { return rate; }
    void setEngineRate(double value) override { rate = value; }
    double engineVolume() const override { return level; }
    void setEngineVolume(double value) override { level = value; }

    bool muted = false;
    double rate = 1.0;
    double level = 1.0;
};

// The controller over the backends the application makes: the YouTube tab
// behind a scripted bridge, one engine per in-app source, the Music app's
// stand-in and no Spotify app.
class PlaybackExtrasBackendsTest : public test::ManualClockTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.ini")));
        // The controller gets plain pointers to fixture members, which therefore have to stay
        // alive as long as it does.
        extras = std::make_unique<PlaybackExtrasController>(
            *defaults, PlaybackExtrasController::Backends{{PlaybackSource::youtube, &youtube},
                                                          {PlaybackSource::music, &musicApp},
                                                          {PlaybackSource::spotify, &spotifyApp},
                                                          {PlaybackSource::subsonic, &subsonicEngine},
                                                          {PlaybackSource::localFiles, &localEngine}});
        // Following needs the finished controller, so it comes after construction. The tests below
        // publish pages on the bridge and expect the controller to react.
        youtube.follow(*extras);
    }

    // The level is fixed at 0.5 and unmuted, so a test that needs a mute or a policy edits the
    // returned state before publishing it.
    YouTubeTabState page(bool ad, double rate)
    {
        YouTubeTabState state;
        state.videoID = QStringLiteral("aaaaaaaaaaa");
        state.isAdPlaying = ad;
        state.playbackRate = rate;
        state.volume = 0.5;
        state.muted = false;
        return state;
    }

    // Keeps the sending order and skips other commands, so volume commands sent in between do not
    // disturb a comparison of speeds.
    std::vector<double> ratesOnTheWire() const
    {
        std::vector<double> rates;
        for (const auto& sent : bridge.sent()) {
            if (sent.name == YouTubeBridgeCommandName::setPlaybackRate && sent.params && sent.params->rate) {
                rates.push_back(*sent.params->rate);
            }
        }
        return rates;
    }

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    FakeYouTubeBridge bridge{clock};
    YouTubeController controller{bridge};
    StandinMusicAppVolume music;
    YouTubeTabExtras youtube{[this] { return &controller; }};
    MusicAppExtras musicApp{music};
    SpotifyAppExtras spotifyApp{[] { return nullptr; }};
    // The Subsonic store's player, once the test makes it.
    LocalPlaybackEngine* subsonicPlayer = nullptr;
    // Reads the pointer anew at each call, which lets a test attach and detach the engine after
    // the controller exists.
    EnginePlaybackExtras subsonicEngine{[this] { return subsonicPlayer; }};
    EnginePlaybackExtras localEngine{[] { return nullptr; }};
    // Declared last, so it is destroyed before the backends it points to.
    std::unique_ptr<PlaybackExtrasController> extras;
};

TEST_F(PlaybackExtrasBackendsTest, TheTabTakesItsSpeedAndVolumeOverTheBridgeExceptDuringAnAdvert)
{
    bridge.publish(page(false, 1.0));
    QCoro::waitFor(extras->refresh(PlaybackSource::youtube));
    EXPECT_EQ(extras->volume(), 0.5);

    extras->setRate(1.25, PlaybackSource::youtube);
    QCoro::waitFor(extras->setVolume(0.3, PlaybackSource::youtube));
    EXPECT_EQ(ratesOnTheWire(), std::vector<double>{1.25});
    ASSERT_FALSE(bridge.sent().empty());
    EXPECT_EQ(bridge.sent().back().name, YouTubeBridgeCommandName::setVolume);
    EXPECT_EQ(bridge.sent().back().params->volume, 0.3);

    // With pinning on, the advert owes the speed and its end pays it.
    extras->setPinPlaybackRate(true);
    bridge.publish(page(true, 1.0));
    // The advert refuses this 2.0 outright: it is neither sent now nor remembered as the pinned
    // speed, which stays at the 1.25 in force when pinning was switched on.
    extras->setRate(2.0, PlaybackSource::youtube);
    QCoro::waitFor(extras->refresh(PlaybackSource::youtube));
    EXPECT_EQ(ratesOnTheWire(), std::vector<double>{1.25});
    bridge.publish(page(false, 1.0));
    // Moves no time; it lets the work that the new page state set off run before the check.
    advance(Clock::Duration(0));
    // The first 1.25 is the request made before the advert, the second the pinned speed sent again
    // once the advert ended. A 2.0 here would mean the refused request had been kept.
    EXPECT_EQ(ratesOnTheWire(), (std::vector<double>{1.25, 1.25}));
    EXPECT_EQ(extras->playbackRate(), 1.25);
}

TEST_F(PlaybackExtrasBackendsTest, AVolumeSlideOnYouTubeStartsFromTheTabsLevel)
{
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::youtube, true), std::nullopt) << "no tab state yet";
    YouTubeTabState state = page(false, 1.0);
    bridge.publish(state);
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::youtube, true), 0.5);
    // With the same page state, the second argument alone decides whether there is a level to
    // start from.
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::youtube, false), std::nullopt);
    state.muted = true;
    bridge.publish(state);
    // An ordinary mute starts the slide at silence, although the page still reports 0.5.
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::youtube, true), 0.0);
    // Still muted, but now by the autoplay policy: the start level becomes unknown rather than 0.
    state.playbackPolicy = QStringLiteral("muted-by-policy");
    bridge.publish(state);
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::youtube, true), std::nullopt);

    // A refresh keeps the volume it cannot read, and the slide publishes its own.
    extras->slideVolume(0.7, PlaybackSource::youtube);
    QCoro::waitFor(extras->refresh(PlaybackSource::youtube));
    EXPECT_TRUE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.7);
    // Another source starts from the published volume, here the 0.7 left by the YouTube slide, and
    // does not depend on the second argument being true.
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::music, false), 0.7);
    ASSERT_FALSE(bridge.sent().empty());
    EXPECT_EQ(bridge.sent().back().name, YouTubeBridgeCommandName::setVolume);
}

TEST_F(PlaybackExtrasBackendsTest, AnEngineJoinsWhenItsStoreIsMadeAndIsForgottenWhenTheStoreGoes)
{
    QCoro::waitFor(extras->refresh(PlaybackSource::subsonic));
    extras->setRate(1.5, PlaybackSource::subsonic); // no store yet: nowhere to go
    // The speed is published even though no engine could take it.
    EXPECT_EQ(extras->playbackRate(), 1.5);

    RecordingEngine engine;
    engine.muted = true;
    engine.level = 0.35;
    engine.rate = 0.75;
    // Points at a local of this test, so it has to be cleared before the engine goes out of scope.
    subsonicPlayer = &engine;
    QCoro::waitFor(extras->refresh(PlaybackSource::subsonic));
    EXPECT_TRUE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.35);
    EXPECT_EQ(extras->playbackRate(), 0.75);

    extras->setRate(1.25, PlaybackSource::subsonic);
    QCoro::waitFor(extras->setVolume(0.8, PlaybackSource::subsonic));
    EXPECT_EQ(engine.rate, 1.25);
    EXPECT_EQ(engine.level, 0.8);
    // The other in-app source has its own engine.
    extras->setRate(2.0, PlaybackSource::localFiles);
    // The local files backend has no engine here, so its 2.0 must end there and not spill into the
    // Subsonic one.
    EXPECT_EQ(engine.rate, 1.25);

    subsonicPlayer = nullptr;
    QCoro::waitFor(extras->refresh(PlaybackSource::subsonic));
    // Nothing of the lost engine may linger: mute and speed fall back to their defaults, and the
    // 2.0 below no longer reaches the object, which keeps its 1.25.
    EXPECT_FALSE(extras->isMuted());
    EXPECT_EQ(extras->playbackRate(), 1.0);
    extras->setRate(2.0, PlaybackSource::subsonic);
    EXPECT_EQ(engine.rate, 1.25);
}

TEST_F(PlaybackExtrasBackendsTest, DesktopAppsThatDoNotAnswerLeaveTheVolumeAndReadUnmuted)
{
    QCoro::waitFor(extras->refresh(PlaybackSource::subsonic));
    for (const PlaybackSource source : {PlaybackSource::music, PlaybackSource::spotify}) {
        QCoro::waitFor(extras->refresh(source));
        EXPECT_FALSE(extras->isMuted());
        // In the second pass this also shows that the 0.2 sent to the Music app in the first did
        // not remain as the published volume.
        EXPECT_EQ(extras->volume(), 1.0);
        EXPECT_EQ(extras->playbackRate(), 1.0);
        QCoro::waitFor(extras->setVolume(0.2, source));
    }
    // A volume sent to an app that does not answer must not be stored as one that was audible, or
    // a later restore could use it.
    EXPECT_FALSE(defaults->contains(PlaybackExtrasController::Keys::lastAudibleVolume(PlaybackSource::music)));
}

} // namespace
} // namespace larkspin
