/*
 * Keeps the published mute, speed and volume in step with the current source, and passes the
 * user's requests to that source's backend. refresh() is the main read path: it makes the source
 * current, publishes mute and speed, then volume, and sends a differing pinned speed last. Track
 * changes and YouTube states come in by their own entry points but end in the same setters, which
 * signal only when a value changes. Work that goes on after a wait first checks that the
 * controller still lives, and refresh() also that no newer refresh has begun.
 */
#include "nowplaying/extras/PlaybackExtrasController.h"

#include "sources/profile/SourceProfile.h"
#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "nowplaying/extras/PlaybackExtrasPolicy.h"

#include <cmath>
#include <limits>

namespace larkspin {

namespace Policy = PlaybackExtrasPolicy;

const QString PlaybackExtrasController::Keys::pinPlaybackRate = QStringLiteral("larkspin_pin_playback_rate");
const QString PlaybackExtrasController::Keys::pinnedPlaybackRate = QStringLiteral("larkspin_pinned_playback_rate");

// The source's text is part of the stored key: if toString() changed, what earlier runs saved
// would no longer be found.
QString PlaybackExtrasController::Keys::mutedByUs(PlaybackSource source)
{
    return QStringLiteral("larkspin_muted_by_app_") + toString(source);
}

QString PlaybackExtrasController::Keys::lastAudibleVolume(PlaybackSource source)
{
    return QStringLiteral("larkspin_last_audible_volume_") + toString(source);
}

PlaybackExtrasController::PlaybackExtrasController(UserDefaults& defaults, Backends backends, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , backends_(std::move(backends))
{
    pinPlaybackRate_ = defaults_.boolValue(Keys::pinPlaybackRate, false);
    if (pinPlaybackRate_) {
        // A stored 1.1 is not among the selectable speeds, so the launch keeps the initial 1.0; a
        // stored 1.5 is taken over.
        if (const std::optional<double> rate = Policy::launchRate(storedPinnedRate())) {
            playbackRate_ = *rate;
        }
    }
    // Comes last because the task reads defaults_ and backends_.
    restore_.replace([this](std::stop_token) { return restoreOrphanedMutes(); });
}

PlaybackExtrasController::~PlaybackExtrasController()
{
    lifetime_.request_stop();
}

PlaybackExtrasBackend* PlaybackExtrasController::backendFor(PlaybackSource source) const
{
    const auto found = backends_.find(source);
    return found == backends_.end() ? nullptr : found->second;
}

void PlaybackExtrasController::setPinPlaybackRate(bool pin)
{
    if (pin == pinPlaybackRate_) {
        return;
    }
    pinPlaybackRate_ = pin;
    defaults_.setBool(Keys::pinPlaybackRate, pin);
    if (pin) {
        // Pins the speed now on show. Unpinning leaves the stored number in place, but it is read
        // only while the pin is on.
        defaults_.setDouble(Keys::pinnedPlaybackRate, playbackRate_);
    }
    emit pinPlaybackRateChanged();
}

void PlaybackExtrasController::setMuted(bool muted)
{
    if (muted != isMuted_) {
        isMuted_ = muted;
        emit isMutedChanged();
    }
}

void PlaybackExtrasController::setRateValue(double rate)
{
    // An exact comparison, unlike Policy::sameRate(): a speed that moved by 0.0005 is still
    // published.
    if (rate != playbackRate_) {
        playbackRate_ = rate;
        emit playbackRateChanged();
    }
}

void PlaybackExtrasController::setVolumeValue(double level)
{
    if (level != volume_) {
        volume_ = level;
        emit volumeChanged();
    }
}

double PlaybackExtrasController::storedPinnedRate() const
{
    // A value of the wrong kind reads as NaN, which the rate rule makes normal speed.
    return Policy::usableRate(
        defaults_.doubleValue(Keys::pinnedPlaybackRate, std::numeric_limits<double>::quiet_NaN()));
}

QCoro::Task<> PlaybackExtrasController::refresh(PlaybackSource source)
{
    // The token shares ownership of the stop state, so it can be asked even after the controller
    // is gone. superseded() tests it first for that reason, before it touches refreshGeneration_.
    const std::stop_token alive = lifetime_.get_token();
    currentSource_ = source;
    hasObservedSource_ = true;
    // If refresh 4 is waiting when refresh 5 starts, the older one finds 4 != 5 when it resumes
    // and returns without writing.
    const quint64 generation = ++refreshGeneration_;
    const auto superseded = [&] { return alive.stop_requested() || generation != refreshGeneration_; };

    PlaybackExtrasBackend* backend = backendFor(source);
    if (!backend || backend->muteReading() == PlaybackExtrasBackend::MuteReading::reported) {
        setMuted(backend && backend->isMutedNow());
        setRateValue(Policy::usableRate(backend ? backend->reportedRate().value_or(1.0) : 1.0));
    } else {
        // Set before the wait, so that the previous source's speed is not on show while this one's
        // volume is read.
        setRateValue(Policy::kNormalRate);
        const bool muted = co_await reconcileVolumeMute(source);
        if (superseded()) {
            co_return;
        }
        setMuted(muted);
    }
    if (!backend) {
        co_return;
    }

    const std::optional<double> level = co_await backend->fetchVolume();
    if (superseded()) {
        co_return;
    }
    if (level) {
        // With no usable level the last published volume stays.
        if (const std::optional<double> usable = Policy::usableLevel(*level)) {
            setVolumeValue(*usable);
        }
    }

    if (!pinPlaybackRate_ || !profileOf(source).speedControl) {
        co_return;
    }
    const double pinned = storedPinnedRate();
    // A source already at the pinned speed gets no command: 1.4995 against 1.5 is within the
    // tolerance, 1.0 is not.
    if (Policy::sameRate(pinned, playbackRate_)) {
        co_return;
    }
    if (backend->refusesSpeedNow()) {
        // ingestYouTubeState() settles this debt at the first state without an advert.
        speedOwedAfterAd_ = true;
        co_return;
    }
    setRateValue(pinned);
    backend->applyRate(pinned);
}

void PlaybackExtrasController::requestRefresh(PlaybackSource source)
{
    viewRefresh_.replace([this, source](std::stop_token) { return refresh(source); });
}

void PlaybackExtrasController::setRate(double rate, PlaybackSource source)
{
    if (!profileOf(source).speedControl) {
        return;
    }
    PlaybackExtrasBackend* backend = backendFor(source);
    // Returns before anything is written, so a refused speed changes neither the published nor the
    // pinned one.
    if (backend && backend->refusesSpeedNow()) {
        return;
    }
    const double usable = Policy::usableRate(rate);
    setRateValue(usable);
    // While the pin is on, a new choice becomes the pinned speed, stored after the rate rule: a
    // request for 5.0 is kept and sent as 4.0.
    if (pinPlaybackRate_) {
        defaults_.setDouble(Keys::pinnedPlaybackRate, usable);
    }
    if (backend) {
        backend->applyRate(usable);
    }
}

QCoro::Task<> PlaybackExtrasController::setVolume(double level, PlaybackSource source)
{
    // Checked before the clamp, which is not made for NaN; an infinite level is dropped too, not
    // turned into full volume.
    if (!std::isfinite(level)) {
        co_return;
    }
    if (PlaybackExtrasBackend* backend = backendFor(source)) {
        co_await backend->setVolume(std::clamp(level, 0.0, 1.0));
    }
}

void PlaybackExtrasController::slideVolume(double level, PlaybackSource source)
{
    const std::optional<double> usable = Policy::usableLevel(level);
    if (!usable) {
        return;
    }
    // Published here because setVolume() only sends; the slider need not wait for the source.
    setVolumeValue(*usable);
    slide_.replace([this, level = *usable, source](std::stop_token) { return setVolume(level, source); });
}

std::optional<double> PlaybackExtrasController::slideStartLevel(PlaybackSource source, bool youtubeHasTab) const
{
    PlaybackExtrasBackend* backend = backendFor(source);
    return backend ? backend->slideStartLevel(youtubeHasTab, volume_) : std::optional<double>(volume_);
}

void PlaybackExtrasController::handleTrackChange(PlaybackSource source)
{
    if (!profileOf(source).speedControl) {
        return;
    }
    // Sent even if playbackRate_ already holds this value: the setter then only skips its signal,
    // while the backend still gets the command for the new track.
    const double rate = pinPlaybackRate_ ? playbackRate_ : Policy::kNormalRate;
    setRateValue(rate);
    if (PlaybackExtrasBackend* backend = backendFor(source)) {
        backend->applyRate(rate);
    }
}

void PlaybackExtrasController::handleLocalTrackChange()
{
    // Only an in-application player reports here: while another source is
    // current its speed is not the one on show.
    const SourceProfile& profile = profileOf(currentSource_);
    if (!profile.speedControl || !profile.playsInApp) {
        return;
    }
    handleTrackChange(currentSource_);
}

void PlaybackExtrasController::ingestYouTubeState(const YouTubeTabState& state)
{
    const QString newID = state.videoID.value_or(QString());
    const std::optional<QString> previousID = lastYouTubeVideoID_;
    // Advert states and empty IDs leave the last ID alone, so video A, an advert and A again is no
    // change. It is recorded before the source check, so videos seen while another source is
    // current count as known.
    if (!state.isAdPlaying && !newID.isEmpty()) {
        lastYouTubeVideoID_ = newID;
    }
    // The tab's mute and speed are the extras' only while the tab's source plays.
    if (!hasObservedSource_ || !profileOf(currentSource_).playsInBrowserTab) {
        return;
    }
    setMuted(state.muted);
    setRateValue(Policy::usableRate(state.playbackRate));

    // The first video seen is not a change.
    const bool changed = !state.isAdPlaying && !newID.isEmpty() && previousID && newID != *previousID;
    const bool owedBefore = speedOwedAfterAd_;
    // During an advert a debt arises if the pin is on, and an older one is carried along. The
    // first state without an advert clears the flag; owedBefore still remembers it for the
    // branches below.
    speedOwedAfterAd_ = state.isAdPlaying && (pinPlaybackRate_ || owedBefore);
    if (state.isAdPlaying) {
        return;
    }
    // On a later turn: the tab may answer the speed with a state of its own.
    if (owedBefore) {
        // A debt goes before a track change, and one command covers both, since either way the
        // pinned or the normal speed is sent.
        onNextTurn(this, [this] { applySpeedAfterAd(); });
    } else if (changed) {
        onNextTurn(this, [this] { handleTrackChange(PlaybackSource::youtube); });
    }
}

void PlaybackExtrasController::applySpeedAfterAd()
{
    // Asked again because the current source may have changed since this call was queued.
    if (!profileOf(currentSource_).playsInBrowserTab) {
        return;
    }
    // The pin may have been switched off during the advert; the debt is then paid with normal
    // speed.
    const double rate = pinPlaybackRate_ ? storedPinnedRate() : Policy::kNormalRate;
    setRateValue(rate);
    if (PlaybackExtrasBackend* backend = backendFor(PlaybackSource::youtube)) {
        backend->applyRate(rate);
    }
}

// Derives the mute of a source that has none to report from its volume. A read of 0.4 is stored as
// the last audible level, clears the mute mark and gives false; a read of 0.0 gives true and
// writes nothing, so the level to return to survives. No answer counts as not muted and also
// writes nothing.
QCoro::Task<bool> PlaybackExtrasController::reconcileVolumeMute(PlaybackSource source)
{
    const std::stop_token alive = lifetime_.get_token();
    PlaybackExtrasBackend* backend = backendFor(source);
    const std::optional<double> fetched = backend ? co_await backend->fetchVolume() : std::nullopt;
    const std::optional<double> read = fetched ? Policy::usableLevel(*fetched) : std::nullopt;
    if (alive.stop_requested() || !read) {
        co_return false;
    }
    if (Policy::isSilent(*read)) {
        co_return true;
    }
    defaults_.setDouble(Keys::lastAudibleVolume(source), *read);
    defaults_.setBool(Keys::mutedByUs(source), false);
    co_return false;
}

// Takes the sources one after another, waiting for each. With the mark set, a read of 0.0 and a
// stored 0.6, it sends 0.6 and clears the mark. If the source is already audible, only the mark is
// cleared and the level stays as it is.
QCoro::Task<> PlaybackExtrasController::restoreOrphanedMutes()
{
    const std::stop_token alive = lifetime_.get_token();
    for (const PlaybackSource source : allPlaybackSources()) {
        PlaybackExtrasBackend* backend = backendFor(source);
        // The mark is tested before the fetch, so a source without one is not asked for its
        // volume.
        if (!backend || backend->muteReading() != PlaybackExtrasBackend::MuteReading::bySilence
            || !defaults_.boolValue(Keys::mutedByUs(source), false)) {
            continue;
        }
        const std::optional<double> fetched = co_await backend->fetchVolume();
        if (alive.stop_requested()) {
            co_return;
        }
        const std::optional<double> read = fetched ? Policy::usableLevel(*fetched) : std::nullopt;
        if (!read) {
            continue; // not running, or no answer: a later launch tries again
        }
        const double lastAudible = defaults_.doubleValue(Keys::lastAudibleVolume(source), 0);
        // A missing level reads as 0 and fails the last test: no volume is sent, yet the mark is
        // still cleared below.
        if (Policy::isSilent(*read) && std::isfinite(lastAudible) && lastAudible > Policy::kMutedLevel) {
            co_await backend->setVolume(std::min(lastAudible, 1.0));
            if (alive.stop_requested()) {
                co_return;
            }
        }
        // Cleared only after the volume command has been awaited, so a run that ends during that
        // wait leaves the mark for the next launch.
        defaults_.setBool(Keys::mutedByUs(source), false);
    }
}

} // namespace larkspin
