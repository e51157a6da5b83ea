#pragma once

// The coordinator with its YouTube driver over the real bridge, a real
// headless Chromium and its tab (the Chromium road's stand-in page) and the
// real native-messaging host between them. Shared by the integration test
// and the toggle benchmark.

#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/SystemClock.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/chromium/ChromiumRoad.h"

#include <QTemporaryDir>

#include <memory>

namespace larkspin::test {

class YouTubeChromiumWorld {
public:
    // The video the stand-in page shows first.
    static constexpr char kFirstVideo[] = "abcdefghijk";

    YouTubeChromiumWorld() = default;
    // A tab of the test's own (the road's options name its script).
    explicit YouTubeChromiumWorld(ChromiumRoad::Options options)
        : road(std::move(options))
    {
    }

    enum class Outcome { ready, skipped, failed };
    struct Started {
        Outcome outcome;
        QString why;
    };

    // Installs the road, starts the bridge, the coordinator and Chromium, and
    // waits until the tab's first report is on the display; with
    // `waitForTab` false only until the extension has connected.
    Started start(bool waitForTab = true)
    {
        if (const QString reason = ChromiumRoad::unavailableReason(); !reason.isEmpty()) {
            return {Outcome::skipped, reason};
        }
        if (const QString failed = road.install(); !failed.isEmpty()) {
            return {Outcome::failed, failed};
        }
        bridge = road.makeBridge(clock, hub);
        if (!bridge->isListening()) {
            return {Outcome::failed, QStringLiteral("the bridge does not listen")};
        }
        link = YouTubeBridgeLink::over(*bridge);
        controller = std::make_unique<YouTubeController>(*link);
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        settings->setPlaybackSource(PlaybackSource::youtube);
        settings->setYoutubeBrowserPreference(YouTubeBrowserPreference::chrome);
        YouTubeDriver::Hooks hooks;
        hooks.controller = [this] { return controller.get(); };
        hooks.browsers.currentBrowser = [] { return YouTubeBrowser::chrome; };
        hooks.remoteCommand.remoteCommandAvailable = [] { return false; };
        hooks.browsers.chromeFacts = [] {
            return YouTubeBrowserLaunch::ChromeFacts{QStringLiteral("org.chromium.Chromium"),
                                                     QStringLiteral("Chromium"), true, true};
        };
        auto youtube = std::make_unique<YouTubeDriver>(*settings, std::move(hooks));
        driver = youtube.get();
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        drivers.push_back(std::move(youtube));
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = dir.filePath(QStringLiteral("support")),
            .log = [this](const QString& message, const QString& category) {
                if (category == QLatin1String("youtube")) {
                    lines << message;
                }
            },
        });
        if (const QString failed = road.launch(); !failed.isEmpty()) {
            return {Outcome::skipped, failed};
        }
        if (const QString failed = road.waitUntilUp(
                QStringLiteral("connection from its extension"),
                [&] { return bridge->hasChromeConnection() && (!waitForTab || bridge->lastState().has_value()); });
            !failed.isEmpty()) {
            return {road.isRunning() ? Outcome::failed : Outcome::skipped, failed};
        }
        if (!waitForTab) {
            return {Outcome::ready, {}};
        }
        if (!waitUntil([&] { return shows(QLatin1String(kFirstVideo), QStringLiteral("paused")); }, 10000)) {
            return {Outcome::failed, QStringLiteral("the tab's first report did not reach the display: ") + describe()};
        }
        return {Outcome::ready, {}};
    }

    ~YouTubeChromiumWorld()
    {
        service.reset();
        road.stop();
    }

    // The display shows `video` in `state`, confirmed: nothing pending and
    // no command running.
    bool shows(const QString& video, const QString& state) const
    {
        const PlayerState& shown = service->displayState();
        return shown.url.contains(video) && shown.state == state && !shown.pending && !driver->isCommandInFlight();
    }

    // What is shown, and the driver's log lines so far.
    QString describe() const
    {
        const PlayerState& shown = service->displayState();
        return shown.url + QLatin1Char(' ') + shown.state + (shown.pending ? QStringLiteral(" pending") : QString())
            + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }

    ChromiumRoad road;
    SystemClock clock;
    AppNotifications hub;
    QTemporaryDir dir;
    FakeLoginItem loginItem;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    std::unique_ptr<YouTubeBridgeLink> link;
    std::unique_ptr<YouTubeController> controller;
    std::unique_ptr<SettingsStore> settings;
    YouTubeDriver* driver = nullptr;
    std::unique_ptr<NowPlayingService> service;
    QStringList lines;
};

} // namespace larkspin::test
