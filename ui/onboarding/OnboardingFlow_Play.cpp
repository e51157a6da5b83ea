/*
 * Derives what the play page shows and carries out its main button. Facts from the setup model,
 * the Spotify app, the attempt and the playing song are gathered afresh on each read and handed to
 * the policy functions, so nothing derived is stored here. The chosen capsule then comes back to
 * be performed. Change handlers let the attempt and the steppers react first and emit changed
 * afterwards, so that the QML rereads settled values.
 */
#include "ui/onboarding/OnboardingFlow.h"

#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/setup/SetupModel.h"

#include <QVariantMap>

namespace larkspin {

using namespace OnboardingPlayPolicy;

// ---- What the play page derives ----

bool OnboardingFlow::showsBrowserChoice() const
{
    return OnboardingPlayPolicy::showsBrowserChoice(firstPick(), services_.model.youtubeChromeOffer(),
                                                    services_.safari.onSystem());
}

YouTubeFacts OnboardingFlow::youtubeFacts() const
{
    const auto& state = services_.model.youtubeOnboardingState();
    // A playing song counts for YouTube only when the first pick plays in the browser; otherwise a
    // song from an app source would complete the YouTube steps.
    return {services_.model.isAppInstalled(), state.extensionEnabled, state.youtubeConnected,
            OnboardingPlayPolicy::playsInBrowser(firstPick()) && livePlaying()};
}

std::optional<AppSourcePage> OnboardingFlow::appSourcePage() const
{
    const auto pick = firstPick();
    // Stays empty without a pick, or for a source other than Music and Spotify; playCapsule() then
    // falls back to Continue for an app source.
    std::optional<AppSourcePage> page;
    if (pick == PlaybackSource::music) {
        page = musicPage(attempt_->musicConsent(), attempt_->attempt(), livePlaying());
    } else if (pick == PlaybackSource::spotify) {
        page = spotifyPage({!spotifyMissing(), services_.spotifyApp.isRunning(), attempt_->spotifyConsent(),
                            attempt_->attempt(), livePlaying(), services_.spotifyApp.asksBeforeControl()});
    }
    // Applied last so that it covers both sources: no button may lead to a settings pane that
    // can't be opened.
    if (page && !services_.model.canOpenSystemSettings()) {
        return withoutSettingsPanes(*page);
    }
    return page;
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
    // No page and a page without a status both read as empty text.
    return page ? page->status.value_or(QString()) : QString();
}

bool OnboardingFlow::statusIsWarning() const
{
    const auto page = appSourcePage();
    return page && page->statusIsWarning;
}

QVariantList OnboardingFlow::playSteps() const
{
    return OnboardingYouTubeSteps::rowList(YouTubeStepsPolicy::playSteps(youtubeFacts()).rows);
}

// ---- Actions ----

void OnboardingFlow::openAddress(const QString& address)
{
    // A relative address can be valid yet have no scheme, so the scheme is checked separately. The
    // handler is optional too; in each case nothing is opened.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !services_.openAddress) {
        return;
    }
    services_.openAddress(url);
}

void OnboardingFlow::perform(Capsule capsule)
{
    switch (capsule) {
    case Capsule::moveAndReopen:
        // The application always counts as installed here; nothing moves it.
        rememberWhereSetupIs();
        return;
    case Capsule::openSafariSettings: steps_->openSafariExtensions(); return;
    case Capsule::openYouTube:
        // The playback selection follows this button only during first-run setup. Once setup is
        // complete, it is left as it is.
        if (!services_.settings.setupCompleted()) {
            services_.playback.select(PlaybackSource::youtube);
        }
        steps_->openYouTubeInSafari();
        return;
    case Capsule::allowAndPlay: attempt_->allowAndPlayMusic(); return;
    case Capsule::openSpotifyAndPlay: attempt_->openSpotifyAndPlay(); return;
    case Capsule::getSpotify: openAddress(services_.spotifyDownload); return;
    case Capsule::openAutomationSettings: services_.model.openAutomationPermissions(); return;
    case Capsule::next: goTo(OnboardingFlowPolicy::goForward(page_), true); return;
    }
}

void OnboardingFlow::useChromeInstead()
{
    // QML can call this at any time, so the offer is checked again before the browser choice is
    // changed.
    if (!offersUseChromeInstead()) {
        return;
    }
    services_.model.chooseYouTubeBrowser(QStringLiteral("chrome"));
}

// ---- Change handlers ----

void OnboardingFlow::onModelChanged()
{
    // Off screen, a granted permission must not start a song, so the attempt and the steppers hear
    // nothing.
    if (!onScreen_) {
        emit changed();
        return;
    }
    // The attempt goes first: it may begin playing on a fresh permission, and the final signal
    // should show that result.
    attempt_->modelChanged();
    steps_->follow(page_ == Page::play);
    emit changed();
}

void OnboardingFlow::onSpotifyChanged()
{
    attempt_->spotifyChanged(onScreen_ && !livePlaying());
    emit changed();
}

void OnboardingFlow::onTrackChanged()
{
    const bool playing = livePlaying();
    // Only the change from silent to playing announces the page and raises the card; later track
    // changes during playback do not.
    if (onScreen_ && playing != lastLivePlaying_ && playing && page_ == Page::play) {
        announcePage();
        log(QStringLiteral("setup: a song started; the card comes forward"));
        if (services_.playback.bringCard) {
            services_.playback.bringCard();
        }
    }
    // Recorded even off screen or on another page, so a song that began there isn't taken for a
    // new start later.
    lastLivePlaying_ = playing;
    // A track coming from Spotify is itself evidence of consent, so the consent is compared again
    // here. This call also emits changed.
    onSpotifyChanged();
}

} // namespace larkspin
