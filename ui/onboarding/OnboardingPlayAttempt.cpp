/*
 * Runs one try at playing from Music or Spotify. A press either starts playback at once or waits
 * for a permission, and the change handlers resume it when the answer turns to allowed. They react
 * to transitions, so the last seen answers must be refreshed when the card appears and after a
 * reset. Spotify's answer is found by repeated delayed reads, which feed the same consent
 * calculation.
 */
#include "ui/onboarding/OnboardingPlayAttempt.h"

#include "sources/spotify/SpotifyAppControl.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/setup/SetupModel.h"

#include <QPointer>

namespace larkspin {

OnboardingPlayAttempt::OnboardingPlayAttempt(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

OnboardingPlayAttempt::~OnboardingPlayAttempt() = default;

OnboardingPlayAttempt::Consent OnboardingPlayAttempt::musicConsent() const
{
    return OnboardingPlayPolicy::musicConsent(services_.model.musicAutomationGranted(),
                                              services_.model.lastAutomationStatus());
}

OnboardingPlayAttempt::Consent OnboardingPlayAttempt::spotifyConsent() const
{
    OnboardingPlayPolicy::SpotifyConsentInputs in;
    in.automationDenied = services_.spotifyApp.automationDenied();
    in.probeRequested = spotifyProbeRequested_;
    in.lastReadFailed = services_.spotifyApp.lastReadFailed();
    in.running = services_.spotifyApp.isRunning();
    // A track from Spotify proves access even when no probe has been requested.
    if (const auto& track = services_.playback.track()) {
        in.trackSource = track->source;
    }
    return OnboardingPlayPolicy::spotifyConsent(in);
}

void OnboardingPlayAttempt::begin(PlaybackSource source)
{
    // Pending is set and signalled before play(), so whatever playback triggers already sees the
    // attempt under way. When `window` runs out the attempt settles, whether or not a song
    // started.
    attempt_ = Attempt::pending;
    timer_ = services_.clock.after(window, [this] {
        attempt_ = Attempt::settled;
        emit changed();
    });
    emit changed();
    services_.playback.play(source);
}

void OnboardingPlayAttempt::reset()
{
    timer_.cancel();
    attempt_ = Attempt::none;
    awaitingMusicConsent_ = false;
    spotifyProbeRequested_ = false;
    // Must follow the clearing of the probe flag, which the consent depends on. Otherwise an
    // answer gained by the old probe would remain as the baseline and hide the next change to
    // allowed.
    lastSpotifyConsent_ = spotifyConsent();
}

void OnboardingPlayAttempt::cardAppeared()
{
    // Permissions that existed before the card appeared become the baseline and don't count as
    // newly given.
    lastMusicGranted_ = services_.model.musicAutomationGranted();
    lastSpotifyConsent_ = spotifyConsent();
}

void OnboardingPlayAttempt::cardDisappeared()
{
    timer_.cancel();
}

void OnboardingPlayAttempt::allowAndPlayMusic()
{
    if (services_.model.musicAutomationGranted()) {
        begin(PlaybackSource::music);
        return;
    }
    // Raised before the prompt is requested, so that an immediate answer through modelChanged()
    // finds it. That handler then starts the song.
    awaitingMusicConsent_ = true;
    services_.model.requestAutomationPermissionPrompt();
}

void OnboardingPlayAttempt::openSpotifyAndPlay()
{
    spotifyProbeRequested_ = true;
    // Read before begin(), since playing may launch Spotify and the delays depend on how things
    // stood at the press.
    const bool running = services_.spotifyApp.isRunning();
    begin(PlaybackSource::spotify);
    using D = Clock::Duration;
    // A closed Spotify gets time to start: reads come no earlier than 2500, 5500, 9500 and 14500
    // after the press. A running one is read at once, then again 2000 after the first answer.
    probeSpotify(running ? QList<D>{D{0}, D{2000}} : QList<D>{D{2500}, D{3000}, D{4000}, D{5000}});
}

// One probe: sleeps its first delay, then reads Spotify while the play page
// shows Spotify and the consent is still unknown, sleeping the next delay
// between reads. Its timer dies with the card, and the read's answer finds
// the card through a guarded pointer, so a closed card is never touched.
void OnboardingPlayAttempt::probeSpotify(QList<Clock::Duration> delays)
{
    // Each read adds a handle, so finished ones are dropped here to keep the list from growing.
    probes_.remove_if([](const Clock::TimerHandle& h) { return !h.isActive(); });
    if (delays.isEmpty()) {
        return;
    }
    const Clock::Duration wait = delays.takeFirst();
    probes_.push_back(services_.clock.after(wait, [this, delays] {
        // Leaving the play page or changing the pick ends the chain, because no further delay is
        // scheduled.
        if (services_.playPagePick() != PlaybackSource::spotify) {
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

void OnboardingPlayAttempt::modelChanged()
{
    const bool granted = services_.model.musicAutomationGranted();
    // Needs a fresh grant, an earlier request from this card and Music still picked; a permission
    // given for other reasons starts nothing.
    if (granted && !lastMusicGranted_ && awaitingMusicConsent_ && services_.playPagePick() == PlaybackSource::music) {
        awaitingMusicConsent_ = false;
        begin(PlaybackSource::music);
    }
    lastMusicGranted_ = granted;
}

void OnboardingPlayAttempt::spotifyChanged(bool mayPlay)
{
    const Consent consent = spotifyConsent();
    // Requiring an attempt keeps the card from playing uninvited when Spotify turns out to be
    // allowed before a press.
    if (mayPlay && consent == Consent::allowed && lastSpotifyConsent_ != Consent::allowed &&
        services_.playPagePick() == PlaybackSource::spotify && attempt_ != Attempt::none) {
        begin(PlaybackSource::spotify);
    }
    // Updated even when playing isn't permitted, so a consent seen meanwhile doesn't start a song
    // later.
    lastSpotifyConsent_ = consent;
}

} // namespace larkspin
