/*
 * Tests the controller's own rules over one fake backend per source: which speeds are allowed,
 * when a pinned speed is sent again, which refresh may publish, and how a desktop app's mute
 * survives a restart. A test usually sets stored defaults and fake values, calls make() as a
 * launch would, drives the controller through refresh, setRate or an ingested tab state, and then
 * compares the published values with what the fakes recorded. Defaults that a launch reads must be
 * written before make(). The defaults outlive a second make(), which is how later launches are
 * simulated, while the fakes are new each time.
 */
#include "nowplaying/extras/PlaybackExtrasController.h"

#include "core/UserDefaults.h"
#include "nowplaying/extras/PlaybackExtrasPolicy.h"
#include "tests/nowplaying/FakeExtrasBackend.h"
#include "tests/support/ManualClockFixture.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::FakeExtrasBackend;
using Reading = PlaybackExtrasBackend::MuteReading;
using Keys = PlaybackExtrasController::Keys;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The level is 0.8 and the mute and policy fields keep their defaults, so a test sets those
// itself.
YouTubeTabState tabState(std::optional<QString> videoID, bool ad = false, double rate = 1.0)
{
    YouTubeTabState state;
    state.videoID = std::move(videoID);
    state.isAdPlaying = ad;
    state.playbackRate = rate;
    state.volume = 0.8;
    return state;
}

class PlaybackExtrasControllerTest : public test::ManualClockTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.ini")));
    }

    // The controller as a launch makes it, over one fake per source.
    void make()
    {
        PlaybackExtrasController::Backends backends;
        // The fake is owned by the fixture and the controller receives a plain pointer. That
        // pointer stays valid when the vector grows, because only the owning pointers move.
        auto add = [&](PlaybackSource source, Reading reading) {
            FakeExtrasBackend* raw = owned.emplace_back(std::make_unique<FakeExtrasBackend>(clock, reading)).get();
            backends.emplace(source, raw);
            return raw;
        };
        // The reading says how a mute is recognised: reported sources have a mute flag of their
        // own, while for the two desktop apps a silent level counts as muted.
        youtube = add(PlaybackSource::youtube, Reading::reported);
        music = add(PlaybackSource::music, Reading::bySilence);
        subsonic = add(PlaybackSource::subsonic, Reading::reported);
        spotify = add(PlaybackSource::spotify, Reading::bySilence);
        localFiles = add(PlaybackSource::localFiles, Reading::reported);
        // Has to run between creating the fakes and creating the controller, because a launch may
        // start reading the desktop apps at once.
        prepare();
        // On a second call the new controller is built before the old one is destroyed. The old
        // one's fakes are still held, so its pointers stay good until then.
        extras = std::make_unique<PlaybackExtrasController>(*defaults, std::move(backends));
    }

    // For fakes that answer without a lag. Tests that set a lag keep the task and advance the
    // clock themselves.
    void refresh(PlaybackSource source) { QCoro::waitFor(extras->refresh(source)); }

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    // Runs on the fakes before the controller is made (a launch's world).
    std::function<void()> prepare = [] {};
    // Every fake made; they outlive the controllers over them.
    std::vector<std::unique_ptr<FakeExtrasBackend>> owned;
    FakeExtrasBackend* youtube = nullptr;
    FakeExtrasBackend* music = nullptr;
    FakeExtrasBackend* subsonic = nullptr;
    FakeExtrasBackend* spotify = nullptr;
    FakeExtrasBackend* localFiles = nullptr;
    // Declared after the fakes, so it is destroyed first.
    std::unique_ptr<PlaybackExtrasController> extras;
};

TEST_F(PlaybackExtrasControllerTest, EverySpeedPassesTheOneRateRule)
{
    make();
    refresh(PlaybackSource::subsonic);
    struct Case {
        double requested;
        double expected;
    };
    // Zero, negative and non-finite speeds mean normal speed; other values are clamped to 0.25 to
    // 4.0, so 6 becomes 4.0 and 0.1 becomes 0.25.
    const Case cases[] = {
        {1.5, 1.5}, {0, 1.0}, {-2, 1.0}, {kNaN, 1.0}, {kInfinity, 1.0}, {6, 4.0}, {0.1, 0.25}, {0.25, 0.25},
    };
    for (const Case& c : cases) {
        extras->setRate(c.requested, PlaybackSource::subsonic);
        // The published speed and the one sent must agree, or the display would differ from what
        // plays.
        EXPECT_EQ(extras->playbackRate(), c.expected) << c.requested;
        ASSERT_FALSE(subsonic->ratesSent.empty());
        EXPECT_EQ(subsonic->ratesSent.back(), c.expected) << c.requested;
    }
}

TEST_F(PlaybackExtrasControllerTest, SpeedRequestsForTheMusicAppAndSpotifyChangeNothing)
{
    make();
    refresh(PlaybackSource::localFiles);
    // Leaves a speed other than 1.0 published, so that a wrongly accepted request or a reset would
    // both show in the loop.
    extras->setRate(1.25, PlaybackSource::localFiles);
    for (const PlaybackSource source : {PlaybackSource::music, PlaybackSource::spotify}) {
        extras->setRate(2.0, source);
        EXPECT_EQ(extras->playbackRate(), 1.25) << toString(source).toStdString();
    }
    EXPECT_TRUE(music->ratesSent.empty());
    EXPECT_TRUE(spotify->ratesSent.empty());
    EXPECT_EQ(localFiles->ratesSent, std::vector<double>{1.25});
}

TEST_F(PlaybackExtrasControllerTest, AnAdvertRefusesTheSpeedAndTheFirstStateAfterItAppliesThePinnedOne)
{
    // Stored before make(), since the controller takes its pin settings from the defaults.
    defaults->setBool(Keys::pinPlaybackRate, true);
    defaults->setDouble(Keys::pinnedPlaybackRate, 1.5);
    prepare = [this] { youtube->adPlaying = true; };
    make();

    extras->setRate(2.0, PlaybackSource::youtube);
    EXPECT_TRUE(youtube->ratesSent.empty());
    // The tab's 1.0 differs from the pinned 1.5, so outside an advert a refresh would have a speed
    // to send.
    youtube->rate = 1.0;
    refresh(PlaybackSource::youtube);
    EXPECT_TRUE(youtube->ratesSent.empty()) << "nothing is sent while the advert plays";
    EXPECT_EQ(extras->playbackRate(), 1.0);

    extras->ingestYouTubeState(tabState(QStringLiteral("adbreak0001"), true));
    advance(Clock::Duration(0));
    EXPECT_TRUE(youtube->ratesSent.empty());

    youtube->adPlaying = false;
    extras->ingestYouTubeState(tabState(QStringLiteral("song0000001")));
    advance(Clock::Duration(0));
    // Exactly one send, of the pinned 1.5: the 2.0 refused during the advert was not queued.
    EXPECT_EQ(youtube->ratesSent, std::vector<double>{1.5});
    EXPECT_EQ(extras->playbackRate(), 1.5);
}

TEST_F(PlaybackExtrasControllerTest, TheFirstVideoIsNoChangeAndTheNextStartsAtNormalSpeedUnlessPinned)
{
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        // Both keys are written in each pass because the defaults are shared between the passes.
        defaults->setBool(Keys::pinPlaybackRate, pinned);
        defaults->setDouble(Keys::pinnedPlaybackRate, 1.5);
        make();
        // Already equal to the pinned speed, so the refresh has nothing to correct in either pass.
        youtube->rate = 1.5;
        refresh(PlaybackSource::youtube);
        EXPECT_TRUE(youtube->ratesSent.empty());

        // The first video seen has no predecessor, so it does not count as a change and the 1.5
        // stands even when not pinned.
        extras->ingestYouTubeState(tabState(QStringLiteral("first000001"), false, 1.5));
        advance(Clock::Duration(0));
        EXPECT_TRUE(youtube->ratesSent.empty());
        EXPECT_EQ(extras->playbackRate(), 1.5);

        // An advert between the songs names no song; after it a pinned
        // speed is sent again, as the advert may have reset the page's.
        extras->ingestYouTubeState(tabState(QStringLiteral("advert00001"), true, 1.0));
        extras->ingestYouTubeState(tabState(QStringLiteral("first000001"), false, 1.5));
        advance(Clock::Duration(0));
        // Unpinned, the return to the same song sends nothing: the advert's identifier was not
        // taken for a new video.
        EXPECT_EQ(youtube->ratesSent, pinned ? std::vector<double>{1.5} : std::vector<double>{});
        // Cleared so that the next check sees just the sends caused by the second song.
        youtube->ratesSent.clear();

        extras->ingestYouTubeState(tabState(QStringLiteral("second00002"), false, 1.5));
        advance(Clock::Duration(0));
        const double expected = pinned ? 1.5 : 1.0;
        EXPECT_EQ(youtube->ratesSent, std::vector<double>{expected});
        EXPECT_EQ(extras->playbackRate(), expected);
    }
}

TEST_F(PlaybackExtrasControllerTest, TabStatesBeforeTheFirstRefreshOnlyRememberTheVideo)
{
    make();
    extras->ingestYouTubeState(tabState(QStringLiteral("first000001"), false, 2.0));
    // The tab says 2.0, but without a refresh YouTube is not yet the current source and its speed
    // is not published.
    EXPECT_EQ(extras->playbackRate(), 1.0);
    refresh(PlaybackSource::youtube);
    // The video seen before counts: this one is a change.
    extras->ingestYouTubeState(tabState(QStringLiteral("second00002"), false, 2.0));
    advance(Clock::Duration(0));
    EXPECT_EQ(youtube->ratesSent, std::vector<double>{1.0});
}

TEST_F(PlaybackExtrasControllerTest, ABrokenTabStateGivesUsableNumbers)
{
    make();
    refresh(PlaybackSource::youtube);
    // The video stays the same throughout, so the numbers come from cleaning the reported speed
    // and not from a track change.
    for (const double rate : {kNaN, -1.0, 0.0, 1e300, kInfinity}) {
        YouTubeTabState state = tabState(QStringLiteral("video000001"), false, rate);
        state.volume = rate;
        extras->ingestYouTubeState(state);
        const double shown = extras->playbackRate();
        EXPECT_TRUE(shown >= 0.25 && shown <= 4.0) << rate;
    }
    // Infinity came last and turns into 1.0; 1e300 is finite and is clamped to the range instead.
    EXPECT_EQ(extras->playbackRate(), 1.0);
}

TEST_F(PlaybackExtrasControllerTest, TheYouTubeSlideStartsFromWhatTheTabCanTell)
{
    namespace Policy = PlaybackExtrasPolicy;
    struct Case {
        const char* name;
        bool hasTab;
        bool muted;
        std::optional<QString> policy;
        double volume;
        std::optional<double> expected;
    };
    // Only the exact policy word makes a muted tab's level unknown; with another word the mute
    // reads as 0.0. Numbers outside the range are clamped, 7.0 to 1.0 and -3.0 to 0.0, but a value
    // that is not a number gives no level.
    const Case cases[] = {
        {"playing", true, false, std::nullopt, 0.6, 0.6},
        {"muted by the user", true, true, std::nullopt, 0.6, 0.0},
        {"muted by the autoplay policy", true, true, QStringLiteral("muted-by-policy"), 0.6, std::nullopt},
        {"another policy word", true, true, QStringLiteral("allowed"), 0.6, 0.0},
        {"no tab", false, false, std::nullopt, 0.6, std::nullopt},
        {"volume not a number", true, false, std::nullopt, kNaN, std::nullopt},
        {"volume above one", true, false, std::nullopt, 7.0, 1.0},
        {"volume below zero", true, false, std::nullopt, -3.0, 0.0},
    };
    for (const Case& c : cases) {
        YouTubeTabState state = tabState(QStringLiteral("video000001"));
        state.muted = c.muted;
        state.playbackPolicy = c.policy;
        state.volume = c.volume;
        EXPECT_EQ(Policy::tabLevel(state, c.hasTab), c.expected) << c.name;
    }
    // Without a state there is no level, even when a tab is said to exist.
    EXPECT_EQ(Policy::tabLevel(std::nullopt, true), std::nullopt);
}

TEST_F(PlaybackExtrasControllerTest, AVolumeTheSourceCannotTellLeavesThePublishedOne)
{
    make();
    subsonic->level = 0.4;
    refresh(PlaybackSource::subsonic);
    EXPECT_EQ(extras->volume(), 0.4);
    // The mute is known while the level is not, so the refresh must publish the one and leave the
    // other at 0.4.
    youtube->muted = true;
    youtube->level = std::nullopt; // a tab the autoplay policy muted
    refresh(PlaybackSource::youtube);
    EXPECT_TRUE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.4);
    // Every other source slides from the published volume.
    EXPECT_EQ(extras->slideStartLevel(PlaybackSource::spotify, false), 0.4);
}

TEST_F(PlaybackExtrasControllerTest, OnlyTheLaterOfTwoRefreshesWrites)
{
    make();
    // Silence would be published as a mute if this late answer were written, so the unmuted result
    // below proves it was dropped.
    spotify->level = 0.0; // muted
    spotify->lag = Clock::Duration(500);
    music->level = 0.3;
    music->lag = Clock::Duration(100);
    subsonic->level = 0.9;
    subsonic->muted = true;
    localFiles->level = 0.7;

    // Switched twice while the first source still answers.
    auto first = extras->refresh(PlaybackSource::spotify);
    auto second = extras->refresh(PlaybackSource::music);
    // Covers both lags: Music answers at 100 and the superseded Spotify at 500, so the stale
    // answer comes last and still must not win.
    advance(Clock::Duration(1000));
    ASSERT_TRUE(first.isReady() && second.isReady());
    EXPECT_FALSE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.3);

    // A slow source superseded by a quick one.
    spotify->lag = Clock::Duration(500);
    auto slow = extras->refresh(PlaybackSource::spotify);
    // Subsonic has no lag, so here too the older request finishes after the newer one.
    auto quick = extras->refresh(PlaybackSource::subsonic);
    advance(Clock::Duration(1000));
    ASSERT_TRUE(slow.isReady() && quick.isReady());
    EXPECT_TRUE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.9);
    EXPECT_EQ(extras->currentSource(), PlaybackSource::subsonic);
}

TEST_F(PlaybackExtrasControllerTest, ASupersededRefreshDoesNotSendThePinnedSpeed)
{
    defaults->setBool(Keys::pinPlaybackRate, true);
    defaults->setDouble(Keys::pinnedPlaybackRate, 1.5);
    make();
    // Differs from the pinned 1.5, so a refresh that was not superseded would send a correction.
    // Without that difference the empty list below would prove nothing.
    subsonic->rate = 1.0;
    subsonic->lag = Clock::Duration(300);
    auto first = extras->refresh(PlaybackSource::subsonic);
    auto second = extras->refresh(PlaybackSource::music);
    advance(Clock::Duration(1000));
    EXPECT_TRUE(subsonic->ratesSent.empty());
    // The stored 1.5 is in force at launch; the 1.0 shows that the Music refresh was the one that
    // wrote.
    EXPECT_EQ(extras->playbackRate(), 1.0);
}

TEST_F(PlaybackExtrasControllerTest, ADesktopAppsMuteIsSilenceAndItsAudibleVolumeIsKept)
{
    make();
    // Set after make(), so it is the refresh, not the launch's restore, that has to clear it.
    defaults->setBool(Keys::mutedByUs(PlaybackSource::music), true);

    music->level = 0.45;
    refresh(PlaybackSource::music);
    EXPECT_FALSE(extras->isMuted());
    EXPECT_EQ(extras->volume(), 0.45);
    EXPECT_EQ(defaults->doubleValue(Keys::lastAudibleVolume(PlaybackSource::music)), 0.45);
    // The fallback is true, so this passes only if false is really stored.
    EXPECT_FALSE(defaults->boolValue(Keys::mutedByUs(PlaybackSource::music), true));

    // Not quite zero, yet it counts as silence, and it must not replace the 0.45 kept as the last
    // audible volume.
    music->level = 0.0005;
    refresh(PlaybackSource::music);
    EXPECT_TRUE(extras->isMuted());
    EXPECT_EQ(defaults->doubleValue(Keys::lastAudibleVolume(PlaybackSource::music)), 0.45);

    // The app quit: no answer, so not muted and the volume stays.
    music->level = std::nullopt;
    refresh(PlaybackSource::music);
    EXPECT_FALSE(extras->isMuted());
    // The last answered level stays published, though the mute derived from it is gone.
    EXPECT_EQ(extras->volume(), 0.0005);
}

TEST_F(PlaybackExtrasControllerTest, ALaunchRestoresAMuteAnEarlierRunLeftBehind)
{
    struct Case {
        const char* name;
        std::optional<double> appLevel; // none: the app does not run
        double lastAudible;
        std::vector<double> expectedSent;
        bool flagAfter;
    };
    // The kept volume is sent only to an app that runs and is silent. An audible app clears the
    // flag without a send, as does a missing kept volume, since 0.0 would restore nothing. When
    // the app does not run the flag stays, so a later launch can still restore it.
    const Case cases[] = {
        {"running silent", 0.0, 0.6, {0.6}, false},
        {"not running", std::nullopt, 0.6, {}, true},
        {"running audible", 0.3, 0.6, {}, false},
        {"no audible volume kept", 0.0, 0.0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PlaybackSource source : {PlaybackSource::music, PlaybackSource::spotify}) {
            defaults->setBool(Keys::mutedByUs(source), true);
            defaults->setDouble(Keys::lastAudibleVolume(source), c.lastAudible);
        }
        // Captures the current case by reference, so make() has to run within the same pass of the
        // loop.
        prepare = [&] {
            music->level = c.appLevel;
            music->lag = Clock::Duration(200);
            spotify->level = c.appLevel;
        };
        make();
        // Longer than the Music app's lag of 200, so its delayed answer and the restore that
        // follows are finished before the checks.
        advance(Clock::Duration(300));
        EXPECT_EQ(music->levelsSent, c.expectedSent);
        EXPECT_EQ(spotify->levelsSent, c.expectedSent);
        for (const PlaybackSource source : {PlaybackSource::music, PlaybackSource::spotify}) {
            EXPECT_EQ(defaults->boolValue(Keys::mutedByUs(source), false), c.flagAfter);
        }
        // The restore concerns only the two desktop apps; a launch must not read the other
        // sources.
        EXPECT_EQ(youtube->reads + subsonic->reads + localFiles->reads, 0);
    }
}

TEST_F(PlaybackExtrasControllerTest, AStoredPinnedSpeedStartsTheLaunchOnlyWhenTheButtonOffersIt)
{
    struct Case {
        const char* name;
        bool pinned;
        QVariant stored;
        double expected;
    };
    const Case cases[] = {
        {"1.5 pinned", true, 1.5, 1.5},
        {"1.1 is not offered", true, 1.1, 1.0},
        {"1.5 not pinned", false, 1.5, 1.0},
        {"a word", true, QStringLiteral("fast"), 1.0},
        {"nothing stored", true, QVariant(), 1.0},
    };
    for (const Case& c : cases) {
        defaults->setBool(Keys::pinPlaybackRate, c.pinned);
        // Stores each value under its own type, so the word is a real string. The key is removed
        // in the last case because the previous pass left its word in the shared defaults.
        if (c.stored.typeId() == QMetaType::Double) {
            defaults->setDouble(Keys::pinnedPlaybackRate, c.stored.toDouble());
        } else if (c.stored.isValid()) {
            defaults->setString(Keys::pinnedPlaybackRate, c.stored.toString());
        } else {
            defaults->remove(Keys::pinnedPlaybackRate);
        }
        make();
        // An unusable speed does not switch pinning itself off.
        EXPECT_EQ(extras->pinPlaybackRate(), c.pinned) << c.name;
        EXPECT_EQ(extras->playbackRate(), c.expected) << c.name;
    }
}

TEST_F(PlaybackExtrasControllerTest, AnOddStoredPinnedSpeedIsStillUsedClampedByARefresh)
{
    defaults->setBool(Keys::pinPlaybackRate, true);
    // Outside the allowed range: a refresh clamps it to 4.0 instead of ignoring it, and sends it
    // because the player reports 1.0.
    defaults->setDouble(Keys::pinnedPlaybackRate, 9.0);
    make();
    localFiles->rate = 1.0;
    refresh(PlaybackSource::localFiles);
    EXPECT_EQ(localFiles->ratesSent, std::vector<double>{4.0});
    EXPECT_EQ(extras->playbackRate(), 4.0);
}

TEST_F(PlaybackExtrasControllerTest, PinningKeepsTheChosenSpeedForLaterLaunches)
{
    make();
    refresh(PlaybackSource::subsonic);
    extras->setRate(1.25, PlaybackSource::subsonic);
    // Without pinning, a chosen speed is not stored.
    EXPECT_FALSE(defaults->contains(Keys::pinnedPlaybackRate));

    // Switching it on stores the speed already in force, 1.25, without waiting for the next
    // choice.
    extras->setPinPlaybackRate(true);
    EXPECT_TRUE(defaults->boolValue(Keys::pinPlaybackRate));
    EXPECT_EQ(defaults->doubleValue(Keys::pinnedPlaybackRate), 1.25);
    extras->setRate(2.0, PlaybackSource::subsonic);
    EXPECT_EQ(defaults->doubleValue(Keys::pinnedPlaybackRate), 2.0);

    // A second launch over the same defaults, with new fakes: the 2.0 can only come from storage.
    make();
    EXPECT_EQ(extras->playbackRate(), 2.0);
    extras->setPinPlaybackRate(false);
    // The fallback of true shows that the off state is written and not merely absent.
    EXPECT_FALSE(defaults->boolValue(Keys::pinPlaybackRate, true));
}

TEST_F(PlaybackExtrasControllerTest, AnInAppTrackChangeKeepsOrDropsTheSpeedOfTheCurrentSource)
{
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        defaults->setBool(Keys::pinPlaybackRate, pinned);
        make();
        refresh(PlaybackSource::localFiles);
        extras->setRate(1.5, PlaybackSource::localFiles);
        extras->handleLocalTrackChange();
        const double expected = pinned ? 1.5 : 1.0;
        // Looks at the last send, because the request above already sent 1.5 of its own.
        EXPECT_EQ(localFiles->ratesSent.back(), expected);
        EXPECT_EQ(extras->playbackRate(), expected);

        // Another source's speed is not the in-app player's to reset.
        youtube->rate = 1.25;
        refresh(PlaybackSource::youtube);
        extras->handleLocalTrackChange();
        EXPECT_EQ(extras->playbackRate(), pinned ? 1.5 : 1.25);
    }
}

} // namespace
} // namespace larkspin
