#include "core/AppNotifications.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/UserDefaults.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/nowplaying/YouTubeChromiumWorld.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/ui/setup/SetupFakes.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/onboarding/OnboardingYouTubeSteps.h"
#include "ui/setup/BridgeSetupFacts.h"
#include "ui/setup/SetupModel.h"

#include <QSettings>

namespace larkspin::test {
namespace {

// The stand-in page without its reports on connecting and on a query: the
// extension is seen before any tab is, as when the user has added it but not
// opened YouTube, where no page answers the bridge's questions either. (A
// query answered before the card first looked, as the coordinator's first
// poll is on a loaded machine, showed the tab before the extension's step.)
// The tab reports once it is sent a command.
ChromiumRoad::Options silentUntilAskedRoad()
{
    QByteArray script = ChromiumRoad::standInScript(YouTubeBridgeConstants::token());
    for (const QByteArray& report : {QByteArray("report(\"connected\");"), QByteArray("report(\"query\");")}) {
        Q_ASSERT(script.contains(report));
        script.replace(report, "");
    }
    return {.backgroundScript = script};
}

// A first run that picks YouTube and Chrome, over the real bridge, Debian's
// Chromium with the test extension, the real native-messaging host and the
// real coordinator: the stepper follows the extension, then the tab.
TEST(OnboardingChromiumRoad, TheStepperFollowsTheExtensionThenThePlayingTab)
{
    YouTubeChromiumWorld world(silentUntilAskedRoad());
    const auto started = world.start(/*waitForTab=*/false);
    if (started.outcome == YouTubeChromiumWorld::Outcome::skipped) {
        GTEST_SKIP() << started.why.toStdString();
    }
    ASSERT_EQ(started.outcome, YouTubeChromiumWorld::Outcome::ready) << started.why.toStdString();

    QSettings bridgeDefaults(world.dir.filePath(QStringLiteral("bridge.ini")), QSettings::IniFormat);
    BridgeSetupFacts facts(world.bridge.get(), bridgeDefaults, world.clock);
    FakeMusicPermissions music;
    FakeOpener opener;
    FakeRevealer revealer;
    SetupModel model(SetupModel::Services{*world.settings, world.clock, facts, music, opener, revealer,
                                          [] { return true; }, QStringLiteral("/usr/bin/larkspin"), [] {}, [] {},
                                          [](const QString&) {}, [](const QString&, const QString&) {}});
    // As the settings window does while it shows.
    model.startAutoRefresh();
    UserDefaults defaults(world.dir.filePath(QStringLiteral("defaults.ini")));
    FakeHotKeyRegistrar registrar;
    GlobalHotKeyManager hotKeys(registrar, [](const QString&) {});
    hotKeys.registerHandler([](HotKeyAction) {});
    OnboardingPlayback playback(OnboardingPlayback::Services{
        .settings = *world.settings,
        .defaults = defaults,
        .clock = world.clock,
        .nowPlaying = world.service.get(),
        .loadImage = {},
        .refreshMusicAutomation = {},
        .log = {},
    });
    FakeSpotifyAppControl spotify;
    AppNotifications notifications;
    QList<PlaybackSource> picks;
    OnboardingFlow::Host host;
    host.picks = [&] { return picks; };
    host.setPicks = [&](QList<PlaybackSource> next) { picks = std::move(next); };
    host.startingSource = PlaybackSource::youtube;
    host.onFinish = [](OnboardingReadyAction) {};
    OnboardingFlow card(OnboardingFlow::Services{
                            .settings = *world.settings,
                            .model = model,
                            .hotKeys = hotKeys,
                            .playback = playback,
                            .spotifyApp = spotify,
                            .notifications = notifications,
                            .defaults = defaults,
                            .clock = world.clock,
                            .announcer = nullptr,
                            .haptics = nullptr,
                            .openAddress = [](const QUrl&) {},
                            // As on this desktop: no Safari.
                            .safari = {},
                            .youtubeHome = QStringLiteral("https://www.youtube.com/"),
                            .spotifyDownload = QStringLiteral("https://www.spotify.com/download/linux/"),
                            .log = [](const QString&, const QString&) {},
                        },
                        std::move(host));

    card.appeared();
    card.pickSource(QStringLiteral("youtube"));
    card.primary();
    ASSERT_EQ(card.pageName(), QStringLiteral("play"));
    card.youtubeSteps()->chooseBrowser(QStringLiteral("chrome"));
    ASSERT_EQ(card.youtubeSteps()->browser(), QStringLiteral("chrome"));

    // Every header the stepper shows, in order: on a loaded machine the page
    // may report its tab soon after the extension connects, and a poll of the
    // header alone could miss the step between.
    QStringList headers;
    const auto noteHeader = [&] {
        const QString header = card.youtubeSteps()->chromeHeader();
        if (headers.isEmpty() || headers.last() != header)
            headers << header;
    };
    QObject::connect(card.youtubeSteps(), &OnboardingYouTubeSteps::changed, noteHeader);
    noteHeader();
    ASSERT_TRUE(waitUntil([&] { return headers.contains(QStringLiteral("1 of 2 done")); }, 15000))
        << "the stepper never saw the extension: " << headers.join(QStringLiteral(" → ")).toStdString();

    // The user presses play in the YouTube tab: the page reports a playing video.
    world.controller->send(YouTubeCommand::of(YouTubeCommand::Kind::play));
    ASSERT_TRUE(waitUntil([&] { return card.youtubeSteps()->chromeReady() && card.title() == QStringLiteral("That’s it"); }, 15000))
        << card.youtubeSteps()->chromeHeader().toStdString() << " / " << card.title().toStdString() << '\n'
        << world.describe().toStdString();
    EXPECT_EQ(card.youtubeSteps()->chromeHeader(), QStringLiteral("YouTube is ready"));
    // The extension's step came first, and the card was not ready before it.
    const qsizetype extensionSeen = headers.indexOf(QStringLiteral("1 of 2 done"));
    const qsizetype ready = headers.indexOf(QStringLiteral("YouTube is ready"));
    EXPECT_TRUE(extensionSeen >= 0 && ready > extensionSeen) << headers.join(QStringLiteral(" → ")).toStdString();
    card.disappeared();
}

} // namespace
} // namespace larkspin::test
