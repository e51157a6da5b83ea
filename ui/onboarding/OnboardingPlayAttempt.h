#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/async/Clock.h"
#include "ui/onboarding/OnboardingPlayPolicy.h"

#include <QList>

#include <functional>
#include <list>
#include <optional>

namespace larkspin {

class OnboardingPlayback;
class SetupModel;
class SpotifyAppControl;

// The play page's attempt to play a song in an app source: the Music app's
// permission asked and answered, Spotify opened and probed until its
// consent is known, and the window in which a started song still counts as
// pending. The first-run card composes one. Main thread.
class OnboardingPlayAttempt final : public QObject {
    Q_OBJECT

public:
    using Attempt = OnboardingPlayPolicy::Attempt;
    using Consent = OnboardingPlayPolicy::Consent;

    static constexpr Clock::Duration window{5000};

    struct Services {
        SetupModel& model;
        SpotifyAppControl& spotifyApp;
        OnboardingPlayback& playback;
        Clock& clock;
        // The card's first pick while it shows the play page, else nothing.
        std::function<std::optional<PlaybackSource>()> playPagePick;
    };

    explicit OnboardingPlayAttempt(Services services, QObject* parent = nullptr);
    ~OnboardingPlayAttempt() override;

    Attempt attempt() const { return attempt_; }
    bool spotifyProbeRequested() const { return spotifyProbeRequested_; }
    Consent musicConsent() const;
    Consent spotifyConsent() const;

    void allowAndPlayMusic();
    void openSpotifyAndPlay();
    // The picks changed: whatever was tried is forgotten.
    void reset();
    // The card came on screen: the answers start from what is there now.
    void cardAppeared();
    void cardDisappeared();
    // The setup model changed while the card is on screen: a permission
    // granted after asking for it plays.
    void modelChanged();
    // Spotify's state changed; `mayPlay` when the card is on screen with
    // nothing playing yet, so a consent just given plays again.
    void spotifyChanged(bool mayPlay);

signals:
    void changed();

private:
    void begin(PlaybackSource source);
    void probeSpotify(QList<Clock::Duration> delays);

    Services services_;
    Attempt attempt_ = Attempt::none;
    Clock::TimerHandle timer_;
    bool awaitingMusicConsent_ = false;
    bool spotifyProbeRequested_ = false;
    // The Spotify probes started by presses; each dies with the card.
    std::list<Clock::TimerHandle> probes_;
    // The change handlers compare against what they saw last.
    bool lastMusicGranted_ = false;
    Consent lastSpotifyConsent_ = Consent::notAsked;
};

} // namespace larkspin
