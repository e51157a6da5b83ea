#pragma once

#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/LocalFilesDriver.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/support/FakeDistributedNotificationCenter.h"
#include "tests/support/FakeMusicApp.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/support/youtube/FakeYouTubeBridge.h"
#include "sources/youtube/YouTubeController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace larkspin::test {

using namespace std::chrono_literals;

// A clock over a ManualClock that counts the timers that fire: every wake-up
// of the coordinator's loops, hops and publishes goes through one.
class CountingClock final : public Clock {
public:
    explicit CountingClock(ManualClock& inner) : inner_(inner) {}
    TimePoint now() const override { return inner_.now(); }
    TimerHandle after(Duration d, std::function<void()> fn) override
    {
        return inner_.after(d, [this, fn = std::move(fn)] {
            ++fired;
            fn();
        });
    }
    int fired = 0;

private:
    ManualClock& inner_;
};

// A coordinator over fakes of its three sources, the play log and the system
// now-playing information, with settings in a temporary folder, time on a
// ManualClock and every published state and log line recorded.
class CoordinatorFixture : public ::testing::Test {
protected:
    struct Line {
        QString message;
        QString category;
    };

    QTemporaryDir dir;
    ManualClock manual;
    CountingClock clock{manual};
    ManualClock settingsClock;
    FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings;
    FakeInAppPlayback subsonic;
    FakeInAppPlayback localFiles;
    // The player the local-files driver drives, when a test sets it before
    // start(); the fake above otherwise.
    InAppPlayback* localFilesPlayer = nullptr;
    FakeSpotifyAppControl spotify;
    // The Spotify controller the coordinator drives; the fake above when null.
    SpotifyAppControl* spotifyApp = nullptr;
    FakeSpotifyFlagStore flags;
    FakeScrobbleSessions sessions;
    // A test that drives a real play log sets it before start().
    ScrobbleSessions* playLog = &sessions;
    FakeSystemNowPlaying systemInfo;
    FakePowerStatus power;
    // The browser the YouTube routing picks, and every address opened.
    YouTubeBrowser youtubeBrowser = YouTubeBrowser::safari;
    std::vector<std::pair<QString, YouTubeBrowser>> opened;
    AppNotifications notifications;
    // The browser bridge with one scripted YouTube tab, and the controller
    // over it; until youtubeBridgeStarted the driver finds no controller.
    FakeYouTubeBridge youtubeTab{clock};
    YouTubeController youtubeController{youtubeTab};
    bool youtubeBridgeStarted = true;
    // Set before start(): whether the YouTube driver is told Safari is on
    // this system.
    bool youtubeSafariOnSystem = true;
    // The system's remote command for Safari: whether the adapter is there,
    // whether a send reaches a matching entry (and then plays or pauses the
    // tab), and every command sent.
    bool remoteAvailable = false;
    bool remoteDelivers = false;
    std::vector<MediaRemoteFallback::Command> remoteSent;
    // What the system says of Chromium, every background start, and how
    // often the native-messaging host was installed.
    YouTubeBrowserLaunch::ChromeFacts chromeFacts{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"),
                                                  true, true};
    std::vector<std::pair<QString, QString>> backgroundStarts;
    int chromeHostRegistrations = 0;
    // Set before start(): the driver works its Chromium facts out itself
    // from these system answers, and counts the questions.
    bool chromeFactsFromSystem = false;
    YouTubeBrowserLaunch::SystemBrowsers systemBrowsers{{QStringLiteral("org.chromium.Chromium")},
                                                        QStringLiteral("org.chromium.Chromium")};
    int systemBrowserQuestions = 0;
    // The Music app the hand-off to YouTube reads (set before start()):
    // whether there is one, its answer, and every pause it was asked for.
    bool musicAppPresent = false;
    std::optional<MusicNowPlaying> musicApp;
    int musicAppPauses = 0;
    // How long the hand-off's read of the Music app takes.
    Clock::Duration musicAppDelay{0};
    // The Music app the Music driver drives, the consent to control it (the
    // stand-in's answer unless a test sets another), its broadcasts, and the
    // in-app player (none unless a test sets one before start()).
    FakeMusicApp music;
    FakeMusicPermissions musicPermissions;
    FakeDistributedNotificationCenter musicBroadcasts;
    InAppMusicEngine* musicEngine = nullptr;
    // Where the Music driver looks for a cover (set before start()); empty:
    // every source is skipped.
    MusicArtworkChain::Sources musicArtwork;
    MusicReconciler::LibraryArtwork musicLibraryArtwork;
    // The artwork service as the YouTube driver asks it; empty: no catalogue.
    decltype(YouTubeCatalogueArtwork::Hooks::cachedArtwork) cachedArtwork;
    decltype(YouTubeCatalogueArtwork::Hooks::resolveArtwork) resolveArtwork;
    std::unique_ptr<NowPlayingService> service;
    // The drivers the coordinator owns, for the calls only they answer.
    SpotifyDriver* spotifyDriver = nullptr;
    YouTubeDriver* youtubeDriver = nullptr;
    MusicDriver* musicDriver = nullptr;
    // Every driver, in the order the coordinator got them.
    std::vector<SourceDriver*> allDrivers;
    std::vector<PlayerState> published;
    std::vector<Line> lines;

    QString supportDir() const { return dir.filePath(QStringLiteral("support")); }
    QString supportFile(const QString& name) const { return QDir(supportDir()).filePath(name); }

    void makeSettings(PlaybackSource source)
    {
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), settingsClock,
                                                   loginItem);
        settings->setPlaybackSource(source);
        QCoreApplication::processEvents();
    }

    // Creates the coordinator and lets its start-up run: the state-file load,
    // the first poll and the first deliveries of the subscriptions.
    void start(PlaybackSource source)
    {
        if (!settings) {
            makeSettings(source);
        }
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        YouTubeDriver::Hooks youtubeHooks;
        youtubeHooks.powerStatus = &power;
        youtubeHooks.safariOnSystem = youtubeSafariOnSystem;
        youtubeHooks.browsers.currentBrowser = [this] { return youtubeBrowser; };
        youtubeHooks.browsers.openInBrowser = [this](const QString& url, YouTubeBrowser browser) {
            opened.emplace_back(url, browser);
        };
        youtubeHooks.controller = [this]() -> YouTubeController* {
            return youtubeBridgeStarted ? &youtubeController : nullptr;
        };
        youtubeHooks.remoteCommand.remoteCommandAvailable = [this] { return remoteAvailable; };
        if (chromeFactsFromSystem) {
            youtubeHooks.browsers.systemBrowsers = [this] {
                ++systemBrowserQuestions;
                return systemBrowsers;
            };
        } else {
            youtubeHooks.browsers.chromeFacts = [this] { return chromeFacts; };
        }
        youtubeHooks.notifications = &notifications;
        if (musicAppPresent) {
            youtubeHooks.music.musicNowPlaying = [this](double) -> QCoro::Task<std::optional<MusicNowPlaying>> {
                if (musicAppDelay > Clock::Duration(0)) {
                    co_await manual.sleep(musicAppDelay);
                }
                // A copy: co_return of a member would move it away.
                const std::optional<MusicNowPlaying> answer = musicApp;
                co_return answer;
            };
            youtubeHooks.music.pauseMusicIfPlaying = [this]() -> QCoro::Task<void> {
                ++musicAppPauses;
                co_return;
            };
        }
        youtubeHooks.artwork.cachedArtwork = cachedArtwork;
        youtubeHooks.artwork.resolveArtwork = resolveArtwork;
        youtubeHooks.browsers.launchInBackground = [this](const QString& bundleID, const QString& url) {
            backgroundStarts.emplace_back(bundleID, url);
        };
        youtubeHooks.browsers.registerChromeHost = [this] { ++chromeHostRegistrations; };
        youtubeHooks.remoteCommand.sendRemoteCommand = [this](MediaRemoteFallback::Command command,
                                                              std::optional<QString>, double) -> QCoro::Task<bool> {
            remoteSent.push_back(command);
            if (remoteDelivers) {
                youtubeTab.actOnPage(command == MediaRemoteFallback::Command::play ? YouTubeBridgeCommandName::play
                                                                                   : YouTubeBridgeCommandName::pause);
            }
            co_return remoteDelivers;
        };
        auto youtube = std::make_unique<YouTubeDriver>(*settings, std::move(youtubeHooks));
        youtubeDriver = youtube.get();
        drivers.push_back(std::move(youtube));
        auto music = std::make_unique<MusicDriver>(MusicDriver::Collaborators{
            .app = this->music,
            .permissions = musicPermissions,
            .notifications = musicBroadcasts,
            .engine = musicEngine,
            .libraryArtwork = musicLibraryArtwork,
            .cachedArtwork = {},
            .artwork = musicArtwork,
        });
        musicDriver = music.get();
        drivers.push_back(std::move(music));
        auto spotifyOne = std::make_unique<SpotifyDriver>(spotifyApp ? *spotifyApp : spotify, *settings, flags);
        spotifyDriver = spotifyOne.get();
        drivers.push_back(std::move(spotifyOne));
        drivers.push_back(std::make_unique<SubsonicDriver>(subsonic));
        drivers.push_back(std::make_unique<LocalFilesDriver>(localFilesPlayer ? *localFilesPlayer : localFiles));
        allDrivers.clear();
        for (const std::unique_ptr<SourceDriver>& driver : drivers) {
            allDrivers.push_back(driver.get());
        }
        NowPlayingService::Collaborators c{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = supportDir(),
            .scrobbleSessions = playLog,
            .systemNowPlaying = &systemInfo,
            .imageLoader = {},
            .log = [this](const QString& message, const QString& category) { lines.push_back({message, category}); },
        };
        service = std::make_unique<NowPlayingService>(std::move(c));
        QObject::connect(service.get(), &NowPlayingService::displayStateChanged,
                         [this](const PlayerState& state) { published.push_back(state); });
        settle();
        service->waitForStateFiles();
        settle();
    }

    // The driver of a source; the coordinator has one for each.
    SourceDriver& driverOf(PlaybackSource source) const
    {
        for (SourceDriver* driver : allDrivers) {
            if (driver->source() == source) {
                return *driver;
            }
        }
        ADD_FAILURE() << "no driver for " << toString(source).toStdString();
        return *allDrivers.front();
    }

    // Runs the event loop and every timer already due.
    void settle()
    {
        // The consent is asked off the main thread: its answers land first.
        if (musicDriver) {
            musicDriver->waitForConsentWork(consentWaitBound);
        }
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            manual.advance(0ms);
        }
    }
    // Long enough for a check that is not held to answer on loaded cores; a
    // test that holds the check sets none.
    std::chrono::milliseconds consentWaitBound{2000};

    void advance(Clock::Duration d)
    {
        manual.advance(d);
        settle();
    }

    void switchTo(PlaybackSource source)
    {
        settings->setPlaybackSource(source);
        settle();
    }

    // Local files selected, showing `state` once its publish has landed.
    void showLocalFiles(const PlayerState& state)
    {
        localFiles.snapshot = state;
        if (!service) {
            start(PlaybackSource::localFiles);
        } else {
            pushLocalFiles();
        }
        advance(80ms);
    }

    void pushLocalFiles(const QString& reason = {})
    {
        localFiles.push(reason);
        settle();
    }

    void pushSubsonic(const QString& reason = {})
    {
        subsonic.push(reason);
        settle();
    }

    bool logged(const QString& message, const QString& category) const
    {
        for (const Line& line : lines) {
            if (line.message == message && line.category == category) {
                return true;
            }
        }
        return false;
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(supportDir());
        QFile file(supportFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static PlayerState track(const QString& title, const QString& state, double position = 0, double duration = 0)
    {
        PlayerState s;
        s.track = title;
        s.artist = QStringLiteral("Artist");
        s.state = state;
        s.position = position;
        s.duration = duration;
        s.url = QStringLiteral("file:///music/") + title;
        return s;
    }

    void TearDown() override
    {
        service.reset();
        settings.reset();
    }
};

} // namespace larkspin::test
