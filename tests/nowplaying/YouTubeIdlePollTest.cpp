#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"
#include "tests/bridge/BridgeTestRelay.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FreePort.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// The manual clock, noting when each of its timers fires: every firing is a
// wake-up of the app's main thread.
class WakeNotingClock final : public Clock {
public:
    TimePoint now() const override { return manual.now(); }
    TimerHandle after(Duration d, std::function<void()> fn) override
    {
        return manual.after(d, [this, fn = std::move(fn)] {
            firings.push_back(manual.nowMs());
            fn();
        });
    }

    ManualClock manual;
    std::vector<qint64> firings;
};

// The app's YouTube road on this desktop with nothing at its other end: the
// real bridge with no Safari (the stand-in) and no extension connected, the
// coordinator with YouTube selected and its driver, nothing playing.
class IdleYouTube : public ::testing::Test {
protected:
    void SetUp() override
    {
        YouTubeSafariExtensionBridge::Settings bridgeSettings;
        bridgeSettings.port = test::freeLoopbackPort();
        bridgeSettings.log = [](const QString&) {};
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, bridgeSettings);
        bridge->setBrowserCallbacks([] { return YouTubeBrowser::chrome; },
                                    [] { return YouTubeBrowserPreference::automatic; });
        bridge->start();
        ASSERT_TRUE(bridge->isListening());
        link = YouTubeBridgeLink::over(*bridge);
        controller = std::make_unique<YouTubeController>(*link);
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        settings->setPlaybackSource(PlaybackSource::youtube);

        YouTubeDriver::Hooks hooks;
        hooks.controller = [this] { return controller.get(); };
        hooks.safariOnSystem = false;
        hooks.browsers.currentBrowser = [] { return YouTubeBrowser::chrome; };
        hooks.browsers.chromeFacts = [] {
            return YouTubeBrowserLaunch::ChromeFacts{QStringLiteral("org.chromium.Chromium"),
                                                     QStringLiteral("Chromium"), false, false};
        };
        hooks.remoteCommand.remoteCommandAvailable = [] { return false; };
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        drivers.push_back(std::make_unique<YouTubeDriver>(*settings, std::move(hooks)));
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = dir.filePath(QStringLiteral("support")),
            .log = [](const QString&, const QString&) {},
        });
    }

    void TearDown() override
    {
        service.reset();
        controller.reset();
        link.reset();
        bridge.reset();
    }

    WakeNotingClock clock;
    AppNotifications hub;
    QTemporaryDir dir;
    test::FakeLoginItem loginItem;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    std::unique_ptr<YouTubeBridgeLink> link;
    std::unique_ptr<YouTubeController> controller;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<NowPlayingService> service;
};

} // namespace

TEST_F(IdleYouTube, AMinuteWithNothingConnectedWakesOnlyForThePoll)
{
    const qint64 start = clock.nowMs();
    clock.manual.advance(10s); // set-up, the first polls and the settings' write
    ASSERT_FALSE(bridge->hasChromeConnection());
    clock.firings.clear();
    const qint64 from = clock.nowMs();
    clock.manual.advance(60s);

    // The poll asks again every 2.5 s, so that a tab opened later is found.
    // Nothing else: no readiness probe stepping in 50 ms, no wait for an
    // answer no relay can give, no upkeep pass or heartbeat with nothing to
    // look at, no publish of the display already shown.
    std::set<qint64> offBeat;
    for (const qint64 at : clock.firings) {
        if ((at - start) % 2500 != 0) {
            offBeat.insert(at - from);
        }
    }
    EXPECT_TRUE(offBeat.empty()) << "first off-beat wake " << (offBeat.empty() ? 0 : *offBeat.begin())
                                 << " ms into the minute";
    EXPECT_LE(clock.firings.size(), 60 / 2.5) << "one timer a poll";
    EXPECT_EQ(service->displayState().state.toStdString(), "idle");
}

TEST_F(IdleYouTube, AnExtensionThatConnectsAfterAnIdleMinuteIsWatchedAgainWhenItFallsSilent)
{
    clock.manual.advance(70s);
    test::Relay relay(bridge->listeningPort(), QStringLiteral("chrome"));
    ASSERT_TRUE(test::waitUntil([&] { return bridge->hasChromeConnection(); }));
    relay.report(test::tab(QStringLiteral("c1"), 1, true, clock.nowMs()));
    ASSERT_TRUE(test::waitUntil([&] {
        clock.manual.advance(10ms);
        return service->displayState().state == QLatin1String("playing");
    }));

    // The tab says nothing more: the heartbeat, at rest while nothing was
    // there, shows it paused after 12 s of silence and its next beat.
    for (int step = 0; step < 18 && service->displayState().state == QLatin1String("playing"); ++step) {
        clock.manual.advance(1s);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(service->displayState().state.toStdString(), "paused");
}
