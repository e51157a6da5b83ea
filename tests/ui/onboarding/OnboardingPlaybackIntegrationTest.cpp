/*
 * Runs OnboardingPlayback against a real coordinator, store and audio player, with fakes for
 * Subsonic and the login item. SetUp scans a folder holding one generated song and leaves Subsonic
 * selected; the test then asks for local files and watches both the player and the card's track.
 * Two kinds of time meet here: the song runs in real time, while the follower and the coordinator
 * are given a ManualClock, so each wait has to keep advancing that clock.
 */
#include "ui/onboarding/OnboardingPlayback.h"

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/LocalFilesDriver.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"

#include <QSignalSpy>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The follower over the real coordinator and a real local file playing
// through the real player: play(on:) reaches the store, the card's track
// follows it, and the song's position moving on publishes nothing.
class OnboardingPlaybackRealPlayer : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        const QString music = path(QStringLiteral("Music"));
        // The title expected later is this file's name without its extension.
        writeWav(music + QStringLiteral("/01 first light.wav"), 12);
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        defaults = std::make_unique<UserDefaults>(path(QStringLiteral("defaults.ini")));
        LocalFilesStore::Dependencies deps;
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        ASSERT_TRUE(store->chooseFolder(music));
        // Starting on another source makes the later play on local files a real switch.
        settings->setPlaybackSource(PlaybackSource::subsonic);

        std::vector<std::unique_ptr<SourceDriver>> drivers;
        drivers.push_back(std::make_unique<SubsonicDriver>(subsonic));
        // The driver is built on the store's player, so the store has to outlive the service that
        // owns the drivers.
        drivers.push_back(std::make_unique<LocalFilesDriver>(store->player()));
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = path(QStringLiteral("support")),
            .scrobbleSessions = nullptr,
            .systemNowPlaying = nullptr,
            .imageLoader = {},
            .log = [](const QString&, const QString&) {},
        });
        // Scanning happens in the background, so every poll moves the clock and lets that work
        // finish; SetUp goes on only once the single song is listed.
        ASSERT_TRUE(waitUntil([&] {
            clock.advance(100ms);
            store->waitForBackgroundWork();
            return !store->isScanning() && store->tracks().size() == 1;
        }));
        playback = std::make_unique<OnboardingPlayback>(OnboardingPlayback::Services{
            .settings = *settings,
            .defaults = *defaults,
            .clock = clock,
            .nowPlaying = service.get(),
            .loadImage = {},
            .refreshMusicAutomation = {},
            .log = {},
        });
    }

    void TearDown() override
    {
        // Users go before what they use: the follower is built on the service, the service's
        // driver on the store's player, and the store on the settings.
        playback.reset();
        service.reset();
        store.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }

    // Our rules' time moves with the real song.
    bool runUntil(const std::function<bool()>& condition, int timeoutMs = 8000)
    {
        return waitUntil(
            [&] {
                // Each poll moves the rules 20 ms on; without this the follower's waits would
                // never run out.
                clock.advance(20ms);
                return condition();
            },
            timeoutMs);
    }

    ManualClock clock;
    FakeLoginItem loginItem;
    FakeInAppPlayback subsonic;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<NowPlayingService> service;
    std::unique_ptr<OnboardingPlayback> playback;
};

TEST_F(OnboardingPlaybackRealPlayer, PlayOnLocalFilesStartsTheSongAndTheCardFollowsIt)
{
    // A queue that waits, paused, as one left from an earlier session would.
    store->player().playQueue(store->tracks(), 0, std::nullopt);
    // The player has to be seen playing before the pause counts; otherwise the next wait could
    // pass on a song that had not started yet.
    ASSERT_TRUE(runUntil([&] { return store->player().isPlaying(); })) << "the real player never started";
    store->player().pause();
    ASSERT_TRUE(runUntil([&] { return !store->player().isPlaying(); }));

    playback->cardAppeared();
    QSignalSpy changes(playback.get(), &OnboardingPlayback::trackChanged);
    playback->play(PlaybackSource::localFiles);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    ASSERT_TRUE(runUntil([&] {
        const auto t = playback->track(PlaybackSource::localFiles);
        return t && t->isPlaying;
    })) << "the card never saw the song play";
    EXPECT_EQ(playback->track()->title, QStringLiteral("01 first light"));
    EXPECT_TRUE(store->player().isPlaying());

    // Two seconds of a playing song: the coordinator ticks, the card is quiet.
    const auto settled = changes.count();
    QSignalSpy ticks(service.get(), &NowPlayingService::positionChanged);
    const double from = store->player().snapshotPlayerState().position;
    ASSERT_TRUE(runUntil([&] { return store->player().snapshotPlayerState().position > from + 2.0; }));
    // Ticks must have arrived, or the unchanged count below would prove nothing about the card
    // staying quiet.
    EXPECT_GE(ticks.count(), 4);
    EXPECT_EQ(changes.count(), settled);
}

} // namespace
} // namespace larkspin::test
