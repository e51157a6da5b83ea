/*
 * Plays generated WAV files through a real local files store and measures whether the rate set on
 * the extras controller reaches the engine and the audible pace. The store's track-change callback
 * feeds the controller, and the controller reaches the engine through a lookup that asks for the
 * current store on each call. Both objects are rebuilt for each pinned setting, so the order in
 * which they are made and destroyed matters.
 */
#include "nowplaying/extras/PlaybackExtrasController.h"

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "nowplaying/extras/EnginePlaybackExtras.h"
#include "playback/LocalPlaybackEngine.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace larkspin::test;

// The local files' store on the real GStreamer player, joined to the
// playback extras as the application joins them.
class PlaybackExtrasPlayerIntegration : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        music = path(QStringLiteral("Music"));
        QDir().mkpath(music);
        // Six seconds leave room for a measurement: at rate 2.0, the 0.8 s window uses up about
        // 1.6 s of song, so the track does not end by itself halfway through.
        writeWav(music + QStringLiteral("/01 a.wav"), 6.0);
        writeWav(music + QStringLiteral("/02 b.wav"), 6.0);
        defaults = std::make_unique<UserDefaults>(path(QStringLiteral("defaults.ini")));
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
    }
    void TearDown() override
    {
        // The store goes first because its track-change callback calls into the extras; the
        // settings follow because the store was built on a reference to them.
        store.reset();
        extras.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }

    void make(bool pinned)
    {
        // The pin is written before the controller is constructed, so the new controller finds it
        // in the defaults from the start.
        defaults->setBool(PlaybackExtrasController::Keys::pinPlaybackRate, pinned);
        extras = std::make_unique<PlaybackExtrasController>(
            *defaults, PlaybackExtrasController::Backends{{PlaybackSource::localFiles, &localEngine}});
        LocalFilesStore::Dependencies deps;
        // The callback looks up the extras member when it fires, not a saved pointer, so it
        // reaches whichever controller the fixture holds at that moment.
        deps.localTrackChanged = [this] { extras->handleLocalTrackChange(); };
        deps.log = [](const QString&, const QString&) {};
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        ASSERT_TRUE(store->chooseFolder(music));
        ASSERT_TRUE(scanEndsWith(*store, 2));
        QCoro::waitFor(extras->refresh(PlaybackSource::localFiles));
    }

    double position() { return store->player().snapshotPlayerState().position; }

    // How fast the song's position moves against the wall clock, over about
    // 0.8 s of playback.
    double measuredSpeed()
    {
        if (!waitUntil([&] { return position() > 0.1; })) {
            return 0;
        }
        const double from = position();
        QElapsedTimer wall;
        wall.start();
        waitUntil([&] { return wall.elapsed() >= 800; });
        const double to = position();
        // Song seconds per wall second: a move from 0.2 to 1.8 over 800 ms gives 1.6 / 0.8 = 2.0.
        // The elapsed time is read again here because the wait can overrun 800 ms.
        return (to - from) / (double(wall.elapsed()) / 1000.0);
    }

    ManualClock clock;
    NoLoginItem loginItem;
    QString music;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsStore> settings;
    // The engine is looked up on each call, since the store does not exist yet when this member is
    // built and is replaced by every make(). Without a store the answer is null.
    EnginePlaybackExtras localEngine{
        [this]() -> LocalPlaybackEngine* { return store ? &store->player().playbackEngine() : nullptr; }};
    std::unique_ptr<PlaybackExtrasController> extras;
    std::unique_ptr<LocalFilesStore> store;
};

TEST_F(PlaybackExtrasPlayerIntegration, TheChosenSpeedPlaysAndAPinnedOneOutlivesTheTrack)
{
    for (const bool pinned : {true, false}) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        make(pinned);
        store->player().playQueue(store->tracks(), 0, std::nullopt);
        extras->setRate(2.0, PlaybackSource::localFiles);
        EXPECT_EQ(store->player().playbackEngine().engineRate(), 2.0);
        EXPECT_GT(measuredSpeed(), 1.5);

        store->player().next();
        ASSERT_TRUE(waitUntil([&] { return store->player().snapshotPlayerState().track == QStringLiteral("02 b"); }));
        // A pinned rate carries over to the second track, while an unpinned one falls back to 1.0.
        // The engine and the controller must agree on it.
        const double expected = pinned ? 2.0 : 1.0;
        EXPECT_EQ(store->player().playbackEngine().engineRate(), expected);
        EXPECT_EQ(extras->playbackRate(), expected);
        const double speed = measuredSpeed();
        if (pinned) {
            EXPECT_GT(speed, 1.5);
        } else {
            // The bounds 1.5 and 1.3 sit between the two possible rates, 2.0 and 1.0, so timing
            // jitter does not blur them.
            EXPECT_LT(speed, 1.3);
        }
        store->player().pause();
    }
}

} // namespace
} // namespace larkspin
