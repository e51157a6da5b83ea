#include "ui/onboarding/OnboardingFlow.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/setup/SetupModel.h"

#include <QPointer>
#include <QVariantMap>

namespace larkspin {

using namespace OnboardingPlayPolicy;

namespace {

QVariantList rowList(const QList<YouTubeStepsPolicy::Row>& rows)
{
    QVariantList out;
    for (const auto& r : rows) {
        QVariantList actions;
        for (const auto& [title, name] : r.actions) {
            actions.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("action"), name}});
        }
        out.append(QVariantMap{
            {QStringLiteral("number"), r.number},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("complete"), r.complete},
            {QStringLiteral("active"), r.active},
            {QStringLiteral("secondLine"), r.secondLine},
            {QStringLiteral("secondLineIsDone"), r.secondLineIsDone},
            {QStringLiteral("actions"), actions},
            {QStringLiteral("accessibilityValue"), r.accessibilityValue},
        });
    }
    return out;
}

} // namespace

// ---- What the play page derives ----

bool OnboardingFlow::showsBrowserChoice() const
{
    return OnboardingPlayPolicy::showsBrowserChoice(firstPick(), services_.model.youtubeChromeOffer(),
                                                    services_.safari.onSystem());
}

YouTubeFacts OnboardingFlow::youtubeFacts() const
{
    const auto& state = services_.model.youtubeOnboardingState();
    return {services_.model.isAppInstalled(), state.extensionEnabled, state.youtubeConnected,
            firstPick() == PlaybackSource::youtube && livePlaying()};
}

Consent OnboardingFlow::musicConsent() const
{
    return OnboardingPlayPolicy::musicConsent(services_.model.musicAutomationGranted(),
                                              services_.model.lastAutomationStatus());
}

Consent OnboardingFlow::spotifyConsent() const
{
    SpotifyConsentInputs in;
    in.automationDenied = services_.spotifyApp.automationDenied();
    in.probeRequested = spotifyProbeRequested_;
    in.lastReadFailed = services_.spotifyApp.lastReadFailed();
    in.running = services_.spotifyApp.isRunning();
    if (const auto& track = services_.playback.track()) {
        in.trackSource = track->source;
    }
    return OnboardingPlayPolicy::spotifyConsent(in);
}

std::optional<AppSourcePage> OnboardingFlow::appSourcePage() const
{
    const auto pick = firstPick();
    if (pick == PlaybackSource::music) {
        return musicPage(musicConsent(), attempt_, livePlaying());
    }
    if (pick == PlaybackSource::spotify) {
        return spotifyPage({!spotifyMissing(), services_.spotifyApp.isRunning(), spotifyConsent(), attempt_,
                            livePlaying(), services_.spotifyApp.asksBeforeControl()});
    }
    return std::nullopt;
}

OnboardingPlayPolicy::Capsule OnboardingFlow::capsule() const
{
    return playCapsule(firstPick(), showsBrowserChoice(), youtubeFacts(), appSourcePage());
}

QString OnboardingFlow::playControls() const
{
    switch (OnboardingPlayPolicy::playControls(firstPick(), showsBrowserChoice())) {
    case PlayControls::browserChoice: return QStringLiteral("browserChoice");
    case PlayControls::safariChecklist: return QStringLiteral("safariChecklist");
    case PlayControls::statusLabel: return QStringLiteral("statusLabel");
    case PlayControls::nothing: break;
    }
    return QStringLiteral("nothing");
}

QString OnboardingFlow::statusText() const
{
    const auto page = appSourcePage();
    return page ? page->status.value_or(QString()) : QString();
}

bool OnboardingFlow::statusIsWarning() const
{
    const auto page = appSourcePage();
    return page && page->statusIsWarning;
}

QVariantList OnboardingFlow::playSteps() const
{
    return rowList(YouTubeStepsPolicy::playSteps(youtubeFacts()).rows);
}

QString OnboardingFlow::browser() const
{
    const bool chrome = services_.settings.youtubeBrowserPreference() != YouTubeBrowserPreference::safari &&
                        services_.model.chromiumInstalled();
    return chrome ? QStringLiteral("chrome") : QStringLiteral("safari");
}

QString OnboardingFlow::chromeBrowserName() const
{
    return YouTubeBrowserPolicy::displayName(services_.model.snapshot().useChromeTarget);
}

YouTubeStepsPolicy::ChromeStepper OnboardingFlow::chrome() const
{
    // The extension's store page is not offered on this desktop's stand-in
    // of the store; the stepper then shows no "Get it" button.
    return YouTubeStepsPolicy::chromeStepper(chromeBrowserName(), services_.model.chromeExtensionSeen(),
                                             services_.model.chromeTabConnected(),
                                             QString::fromUtf8(YouTubeStepsPolicy::addExtensionDetail), false);
}

QVariantList OnboardingFlow::chromeRows() const
{
    return rowList(chrome().rows);
}

YouTubeStepsPolicy::SafariStepper OnboardingFlow::safari() const
{
    const QString chromium = services_.model.chromiumInstalled() ? chromeBrowserName() : QString();
    return YouTubeStepsPolicy::safariStepper(services_.model.youtubeOnboardingState(), services_.safari.onSystem(),
                                             chromium);
}

QString OnboardingFlow::safariHeader() const
{
    return safari().header;
}

bool OnboardingFlow::safariAllDone() const
{
    return safari().allDone;
}

QVariantList OnboardingFlow::safariRows() const
{
    return rowList(safari().rows);
}

QVariantList OnboardingFlow::safariConnectorsLit() const
{
    QVariantList out;
    for (bool lit : safari().connectorsLit) {
        out.append(lit);
    }
    return out;
}

bool OnboardingFlow::guideShown() const
{
    return safari().guideShown;
}

bool OnboardingFlow::safariYouTubeConnected() const
{
    return services_.model.youtubeOnboardingState().youtubeConnected;
}

// ---- Actions ----

void OnboardingFlow::openAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !services_.openAddress) {
        return;
    }
    services_.openAddress(url);
}

void OnboardingFlow::openYouTubeInSafari()
{
    const QUrl url(services_.youtubeHome, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && services_.safari.openPage) {
        services_.safari.openPage(url);
    }
}

void OnboardingFlow::openSafariExtensions()
{
    if (services_.safari.openExtensions) {
        services_.safari.openExtensions();
    }
}

void OnboardingFlow::perform(Capsule capsule)
{
    switch (capsule) {
    case Capsule::moveAndReopen:
        // The application always counts as installed here; nothing moves it.
        rememberWhereSetupIs();
        return;
    case Capsule::openSafariSettings: openSafariExtensions(); return;
    case Capsule::openYouTube:
        if (!services_.settings.setupCompleted()) {
            services_.playback.select(PlaybackSource::youtube);
        }
        openYouTubeInSafari();
        return;
    case Capsule::allowAndPlay: allowAndPlayMusic(); return;
    case Capsule::openSpotifyAndPlay: openSpotifyAndPlay(); return;
    case Capsule::getSpotify: openAddress(services_.spotifyDownload); return;
    case Capsule::openAutomationSettings: services_.model.openAutomationPermissions(); return;
    case Capsule::next: goTo(OnboardingFlowPolicy::goForward(page_), true); return;
    }
}

void OnboardingFlow::beginAttempt()
{
    attempt_ = Attempt::pending;
    attemptTimer_ = services_.clock.after(attemptWindow, [this] {
        attempt_ = Attempt::settled;
        emit changed();
    });
    emit changed();
}

void OnboardingFlow::resetAttempt()
{
    attemptTimer_.cancel();
    attempt_ = Attempt::none;
    awaitingMusicConsent_ = false;
    spotifyProbeRequested_ = false;
}

void OnboardingFlow::allowAndPlayMusic()
{
    if (services_.model.musicAutomationGranted()) {
        beginAttempt();
        services_.playback.play(PlaybackSource::music);
        return;
    }
    awaitingMusicConsent_ = true;
    services_.model.requestAutomationPermissionPrompt();
}

void OnboardingFlow::openSpotifyAndPlay()
{
    spotifyProbeRequested_ = true;
    const bool running = services_.spotifyApp.isRunning();
    beginAttempt();
    services_.playback.play(PlaybackSource::spotify);
    using D = Clock::Duration;
    probeSpotify(running ? QList<D>{D{0}, D{2000}} : QList<D>{D{2500}, D{3000}, D{4000}, D{5000}});
}

// One probe: sleeps its first delay, then reads Spotify while the play page
// shows Spotify and the consent is still unknown, sleeping the next delay
// between reads. Its timer dies with the card, and the read's answer finds
// the card through a guarded pointer, so a closed card is never touched.
void OnboardingFlow::probeSpotify(QList<Clock::Duration> delays)
{
    probes_.remove_if([](const Clock::TimerHandle& h) { return !h.isActive(); });
    if (delays.isEmpty()) {
        return;
    }
    const Clock::Duration wait = delays.takeFirst();
    probes_.push_back(services_.clock.after(wait, [this, delays] {
        if (page_ != Page::play || firstPick() != PlaybackSource::spotify) {
            return;
        }
        services_.spotifyApp.refresh([self = QPointer(this), delays] {
            if (!self || self->spotifyConsent() != Consent::notAsked || delays.isEmpty()) {
                return;
            }
            self->probeSpotify(delays);
        });
    }));
}

void OnboardingFlow::useChromeInstead()
{
    if (!offersUseChromeInstead()) {
        return;
    }
    services_.model.chooseYouTubeBrowser(QStringLiteral("chrome"));
}

void OnboardingFlow::chooseBrowser(const QString& browser)
{
    services_.model.chooseYouTubeBrowser(browser);
}

void OnboardingFlow::stepAction(const QString& action)
{
    if (action == QLatin1String("openYouTube")) {
        if (browser() == QLatin1String("chrome") && showsBrowserChoice()) {
            services_.model.openYouTubeInChrome();
        } else {
            openYouTubeInSafari();
        }
    } else if (action == QLatin1String("recheck")) {
        recheck_.replace([this](std::stop_token stop) { return services_.model.recheckYouTubeSetup(stop); });
    } else if (action == QLatin1String("openSafariExtensions")) {
        openSafariExtensions();
    } else if (action == QLatin1String("revealLarkspin") || action == QLatin1String("openApplications")) {
        services_.model.revealLarkspinInFinder();
    }
}

// ---- Change handlers ----

void OnboardingFlow::onModelChanged()
{
    if (!onScreen_) {
        emit changed();
        return;
    }
    const bool granted = services_.model.musicAutomationGranted();
    if (granted && !lastMusicGranted_ && awaitingMusicConsent_ && page_ == Page::play &&
        firstPick() == PlaybackSource::music) {
        awaitingMusicConsent_ = false;
        beginAttempt();
        services_.playback.play(PlaybackSource::music);
    }
    lastMusicGranted_ = granted;

    // The Chromium stepper: announcements on transitions only, and the
    // recheck offer keyed on its current step.
    const bool shown = page_ == Page::play && showsBrowserChoice() && browser() == QLatin1String("chrome");
    const auto now = chrome();
    const bool seen = services_.model.chromeExtensionSeen() || services_.model.chromeTabConnected();
    if (shown && lastChromeShown_) {
        YouTubeStepsPolicy::ChromeStepper before;
        before.currentStep = lastChromeStep_;
        for (const QString& text : YouTubeStepsPolicy::chromeAnnouncements(before, now, lastChromeSeen_, seen)) {
            announce(text);
        }
    }
    if (shown && (!lastChromeShown_ || now.currentStep != lastChromeStep_)) {
        restartRecheckOffer();
    } else if (!shown) {
        recheckTimer_.cancel();
        recheckOffered_ = false;
    }
    lastChromeShown_ = shown;
    lastChromeStep_ = now.currentStep;
    lastChromeSeen_ = seen;
    emit changed();
}

void OnboardingFlow::restartRecheckOffer()
{
    recheckOffered_ = false;
    recheckTimer_.cancel();
    if (services_.model.chromeTabConnected()) {
        return;
    }
    recheckTimer_ = services_.clock.after(recheckOfferDelay, [this] {
        recheckOffered_ = true;
        emit changed();
    });
}

void OnboardingFlow::onSpotifyChanged()
{
    const Consent consent = spotifyConsent();
    if (onScreen_ && consent == Consent::allowed && lastSpotifyConsent_ != Consent::allowed && page_ == Page::play &&
        firstPick() == PlaybackSource::spotify && attempt_ != Attempt::none && !livePlaying()) {
        beginAttempt();
        services_.playback.play(PlaybackSource::spotify);
    }
    lastSpotifyConsent_ = consent;
    emit changed();
}

void OnboardingFlow::onTrackChanged()
{
    const bool playing = livePlaying();
    if (onScreen_ && playing != lastLivePlaying_ && playing && page_ == Page::play) {
        announcePage();
        log(QStringLiteral("setup: a song started; the card comes forward"));
        if (services_.playback.bringCard) {
            services_.playback.bringCard();
        }
    }
    lastLivePlaying_ = playing;
    onSpotifyChanged();
}

} // namespace larkspin
