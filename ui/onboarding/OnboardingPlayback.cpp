/*
 * Follows the now-playing display state while the card is on screen and runs the timed play
 * presses. cardAppeared connects to the service, and each state then goes through apply, which
 * updates the track, notes whether a pressed song has started and loads artwork when its key
 * changes. play records the source it pressed for before its coroutine runs, and the coroutine
 * uses the start note and the track to decide on the second press. cardDisappeared cancels the
 * presses and empties what was shown.
 */
#include "ui/onboarding/OnboardingPlayback.h"

#include "core/PlayerAction.h"
#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "settings/SettingsStore.h"

namespace larkspin {

OnboardingPlayback::OnboardingPlayback(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

OnboardingPlayback::~OnboardingPlayback()
{
    // The coroutine uses this object's members, so it must not outlive the object.
    playTask_.cancel();
}

void OnboardingPlayback::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("setup"));
    }
}

void OnboardingPlayback::cardAppeared()
{
    // A second connection would run apply twice for each change.
    if (subscription_ || !services_.nowPlaying) {
        return;
    }
    NowPlayingService* nowPlaying = services_.nowPlaying;
    subscription_ = connect(nowPlaying, &NowPlayingService::displayStateChanged, this, &OnboardingPlayback::apply);
    // The current state arrives first, on a later turn.
    onNextTurn(this, [this] {
        // The card may have gone before this turn came; without the check a track would appear
        // after clear.
        if (subscription_ && services_.nowPlaying) {
            apply(services_.nowPlaying->displayState());
        }
    });
}

void OnboardingPlayback::cardDisappeared()
{
    if (!subscription_) {
        return;
    }
    disconnect(subscription_);
    subscription_ = {};
    playTask_.cancel();
    pressedSource_.reset();
    clear();
}

std::optional<OnboardingPlayback::Track> OnboardingPlayback::track(std::optional<PlaybackSource> on) const
{
    if (!on || !track_ || track_->source != *on) {
        return std::nullopt;
    }
    return track_;
}

void OnboardingPlayback::clear()
{
    // Outdates a load still on its way, and the emptied key lets the same cover load again next
    // time.
    ++artworkGeneration_;
    artworkKey_.clear();
    setArtwork(std::nullopt);
    if (track_) {
        track_.reset();
        emit trackChanged();
    }
}

void OnboardingPlayback::setArtwork(std::optional<QImage> image)
{
    if (!artwork_ && !image) {
        return;
    }
    artwork_ = std::move(image);
    ++artworkRevision_;
    emit artworkChanged();
}

void OnboardingPlayback::apply(const PlayerState& state)
{
    const QString title = state.track.trimmed();
    if (title.isEmpty() || state == PlayerState::placeholder()) {
        clear();
        return;
    }
    // The label is the source selected now, which track(on) later compares with.
    const PlaybackSource source = services_.settings.playbackSource();
    Track next{title, state.artist.trimmed(), state.state.toLower() == QStringLiteral("playing"), source};
    if (!track_ || *track_ != next) {
        track_ = next;
        emit trackChanged();
    }
    // Remembered rather than read later: a song that starts at 1 s and is paused at 2 s must not
    // be resumed by the second press at 2.7 s.
    if (next.isPlaying && pressedSource_ == source) {
        startedSincePress_ = true;
    }
    const QString key = state.artPath + QLatin1Char('|') + state.artURL;
    if (key == artworkKey_) {
        return;
    }
    // Noted before the load, so further states with this cover start no second one, even if the
    // load fails.
    artworkKey_ = key;
    const quint64 generation = ++artworkGeneration_;
    if ((state.artPath.isEmpty() && state.artURL.isEmpty()) || !services_.loadImage) {
        setArtwork(std::nullopt);
        return;
    }
    // The previous picture stays on show until this one arrives.
    services_.loadImage(state.artPath, state.artURL,
                        [self = QPointer(this), generation](std::optional<QImage> image) {
                            // If song A loads as generation 4 and song B as 5, A's late picture is
                            // dropped here.
                            if (!self || self->artworkGeneration_ != generation) {
                                return;
                            }
                            if (image && image->isNull()) {
                                image.reset();
                            }
                            self->setArtwork(std::move(image));
                        });
}

void OnboardingPlayback::select(PlaybackSource source)
{
    if (services_.settings.playbackSource() == source) {
        return;
    }
    log(QStringLiteral("setup: the player moves to %1 for a labelled play").arg(toString(source)));
    services_.settings.setPlaybackSource(source);
}

void OnboardingPlayback::play(PlaybackSource source)
{
    select(source);
    pressedSource_ = source;
    startedSincePress_ = false;
    playTask_.replace([this, source](std::stop_token stop) { return runPlaySequence(source, stop); });
}

QCoro::Task<> OnboardingPlayback::runPlaySequence(PlaybackSource source, std::stop_token stop)
{
    if (source == PlaybackSource::music && services_.nowPlaying && services_.refreshMusicAutomation) {
        services_.refreshMusicAutomation();
    }
    Clock& clock = services_.clock;
    if (!co_await clock.sleep(firstPressDelay, stop) || stop.stop_requested()) {
        co_return;
    }
    // The selected source may have changed during the wait, and the press would then go to the
    // wrong player.
    if (services_.settings.playbackSource() != source) {
        co_return;
    }
    log(QStringLiteral("setup: play pressed for %1").arg(toString(source)));
    if (services_.nowPlaying) {
        services_.nowPlaying->send(PlayerAction::resume);
    }
    if (!co_await clock.sleep(secondPressDelay, stop) || stop.stop_requested()) {
        co_return;
    }
    if (services_.settings.playbackSource() != source) {
        co_return;
    }
    // Covers a song that was playing before the press, when no new state came to set
    // startedSincePress_.
    if (track_ && track_->source == source && track_->isPlaying) {
        co_return;
    }
    if (!startedSincePress_ && services_.nowPlaying) {
        services_.nowPlaying->send(PlayerAction::resume);
    }
}

void OnboardingPlayback::setResumeSource(const std::optional<QString>& raw)
{
    const QString key = QString::fromLatin1(resumeKey);
    if (raw) {
        services_.defaults.setString(key, *raw);
    } else if (services_.defaults.contains(key)) {
        services_.defaults.remove(key);
    }
}

} // namespace larkspin
