/*
 * Gives tests a first-run card they can drive without a window. SetUp builds the model, hot-key
 * manager, now-playing service and playback follower. makeFlow then puts a card on top of them,
 * whose host callbacks write into plain members such as picks and finished. A test acts on the
 * card or a fake, moves the shared test clock, and reads the result from the card or those
 * members. Nothing happens by itself with time: a delay passes only through advance.
 */
#pragma once

#include "core/AppNotifications.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/AccessibilityAnnouncer.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "tests/shortcuts/UsLayout.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPlayback.h"

#include <QCoreApplication>

namespace larkspin::test {

using namespace std::chrono_literals;

// Keeps each announcement in order instead of speaking it, so a test can compare the whole list or
// just the last entry.
class RecordingAnnouncer final : public AccessibilityAnnouncer {
public:
    bool running = true;
    QStringList said;
    bool isScreenReaderRunning() const override { return running; }
    void announce(const QString& text) override { said << text; }
};

// A first-run card over the real setup model, hot-key manager and playback
// follower, fakes for the Spotify app, the bridge and the Music app, and a
// coordinator without sources whose display state the tests publish.
class OnboardingFlowFixture : public SetupFixture {
protected:
    // The order matters: the follower takes a pointer to the service, and flowServices later
    // dereferences the model, hot keys and playback, so they must exist before makeFlow.
    void SetUp() override
    {
        SetupFixture::SetUp();
        makeModel();
        hotKeys = std::make_unique<GlobalHotKeyManager>(registrar, [](const QString&) {}, usLayout);
        // The handler does nothing because tests report a key press by emitting hotKeyPressed on
        // notifications themselves.
        hotKeys->registerHandler([](HotKeyAction) {});
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = {},
            .supportDir = dir.filePath(QStringLiteral("support")),
            .scrobbleSessions = nullptr,
            .systemNowPlaying = nullptr,
            .imageLoader = {},
            .log = [](const QString&, const QString&) {},
        });
        playback = std::make_unique<OnboardingPlayback>(OnboardingPlayback::Services{
            .settings = *settings,
            .defaults = *defaults,
            .clock = clock,
            .nowPlaying = service.get(),
            .loadImage = {},
            .refreshMusicAutomation = {},
            .log = {},
        });
        // Both callbacks look at the fixture when called, so a test can flip playerShowing while
        // the card is open.
        playback->playerShowing = [this] { return playerShowing; };
        playback->bringCard = [this] { ++cardsBrought; };
    }

    // Taken down from the top: the card uses the follower, and the follower holds a raw pointer to
    // the service.
    void TearDown() override
    {
        flow.reset();
        playback.reset();
        service.reset();
    }

    // The card's services over this fixture's objects.
    OnboardingFlow::Services flowServices()
    {
        return OnboardingFlow::Services{
            .settings = *settings,
            .model = *model,
            .hotKeys = *hotKeys,
            .playback = *playback,
            .spotifyApp = spotify,
            .notifications = notifications,
            .defaults = *defaults,
            .clock = clock,
            .announcer = &announcer,
            .haptics = nullptr,
            .openAddress = [this](const QUrl& url) { openedAddresses << url.toString(); },
            .safari = safariOnSystem ? SafariRoads{[this] { ++safariSettingsOpened; },
                                                   [this](const QUrl& url) { openedInSafari << url.toString(); }}
                                     : SafariRoads{},
            .pictureShowsNotch = pictureShowsNotch,
            .youtubeHome = QStringLiteral("https://www.youtube.com/"),
            .spotifyDownload = QStringLiteral("https://www.spotify.com/download/linux/"),
            .log = [this](const QString& m, const QString& c) { logLines << c + QStringLiteral(": ") + m; },
        };
    }

    // The reference is good until the next makeFlow or flow.reset(). The new card is built before
    // the assignment destroys the old one, so a test that needs the old one gone first resets flow
    // itself.
    OnboardingFlow& makeFlow(PlaybackSource starting = PlaybackSource::youtube)
    {
        OnboardingFlow::Host host;
        host.picks = [this] { return picks; };
        host.setPicks = [this](QList<PlaybackSource> next) { picks = std::move(next); };
        host.startingSource = starting;
        host.onFinish = [this](OnboardingReadyAction a) { finished << a; };
        flow = std::make_unique<OnboardingFlow>(flowServices(), std::move(host));
        return *flow;
    }

    // Alternates the event loop with a zero step of the clock, three rounds, so that work which
    // one side queues for the other also gets its turn. The test time does not move.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(0ms);
        }
    }

    void advance(Clock::Duration d)
    {
        clock.advance(d);
        settle();
    }

    // Emits the service's own signal, since without drivers no source would report a song.
    void publish(const QString& title, const QString& state)
    {
        PlayerState s;
        s.track = title;
        s.artist = QStringLiteral("Artist");
        s.state = state;
        emit service->displayStateChanged(s);
        settle();
    }

    void refreshModel()
    {
        model->refreshStatus();
        settle();
    }

    // The fallback text tells a missing entry from one stored as an empty string.
    QString resumeEntry() const
    {
        return defaults->stringValue(QString::fromLatin1(OnboardingPlayback::resumeKey), QStringLiteral("<none>"));
    }

    // Declared before the manager that uses it, so it is destroyed after it.
    FakeHotKeyRegistrar registrar;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    FakeSpotifyAppControl spotify;
    AppNotifications notifications;
    RecordingAnnouncer announcer;
    std::unique_ptr<NowPlayingService> service;
    std::unique_ptr<OnboardingPlayback> playback;
    std::unique_ptr<OnboardingFlow> flow;
    QList<PlaybackSource> picks;
    QList<OnboardingReadyAction> finished;
    bool playerShowing = true;
    int cardsBrought = 0;
    // Whether the card is handed Safari's roads; read when it is made.
    bool safariOnSystem = true;
    bool pictureShowsNotch = true;
    int safariSettingsOpened = 0;
    QStringList openedAddresses;
    QStringList openedInSafari;
};

} // namespace larkspin::test
