/*
 * Keeps the published lyrics state in step with the followed song while at least one consumer is
 * registered. update() picks the song and either applies a cached answer or starts a debounced
 * fetch; both routes end in publish(), which signals only real changes. Beside this,
 * refreshAvailability() probes whether a track has lyrics, with or without consumers, and shares
 * the result cache with the fetches. Each new fetch or cached answer raises generation_, and a
 * coroutine checks after its waits that it is still wanted before it touches the engine.
 */
#include "lyrics/LyricsEngine.h"

#include "logging/LogService.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "lyrics/LyricsProviding.h"
#include "core/Normalizer.h"
#include "lyrics/LyricsProviderError.h"

#include <QPointer>

namespace larkspin {

using namespace std::chrono_literals;

namespace {

const QString kCategory = QStringLiteral("lyrics");

void log(const QString& message) { LogService::shared().log(message, kCategory); }

// Song keys are logged hashed: a key of the third form is built from the
// title and artist.
QString hashedKey(const QString& songKey) { return Normalizer::stableHash(songKey); }

// Accepts three ASCII dots or the single ellipsis character. The match is exact, so a longer title
// containing the word is an ordinary song; callers trim first.
bool isPlaceholderTitle(const QString& trimmed)
{
    return trimmed == QLatin1String("Loading...") || trimmed == QStringLiteral("Loading\u2026");
}

std::optional<QString> songKeyOf(const std::optional<LyricsTrackContext>& context)
{
    return context ? std::optional(context->songKey()) : std::nullopt;
}

// Two absent contexts count as the same song, while one absent and one present do not.
bool sameSong(const std::optional<LyricsTrackContext>& a, const std::optional<LyricsTrackContext>& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    return a->songKey() == b->songKey();
}

// "LyricsProviderError" for our own failures, like the type name the log
// lines carry; the code itself for anything else.
QString errorTypeName(const Error& error)
{
    return LyricsProviderError::fromError(error) ? QStringLiteral("LyricsProviderError") : error.code;
}

} // namespace

LyricsEngine::LyricsEngine(LyricsProviding& provider, Clock& clock, QObject* parent)
    : QObject(parent), provider_(provider), clock_(clock), fetchTask_(std::make_unique<TaskSlot>()),
      syncTicker_(std::make_unique<TaskSlot>()), availabilityTask_(std::make_unique<TaskSlot>())
{
    loadOffsets();
}

LyricsEngine::~LyricsEngine() = default;

// Fingerprint of the fields that identify a search. It can change while the song key stays the
// same, for instance when the album arrives late, and that is what makes a new search or a new
// probe worthwhile. A missing artist and an empty one give the same text.
QString LyricsEngine::searchMetadataSignature(const LyricsTrackContext& context)
{
    const auto cleaned = [](const QString& s) { return LyricsTrackContext::cleaned(s); };
    QString signature = cleaned(context.title) + QLatin1Char('|') + cleaned(context.artist.value_or(QString()))
                        + QLatin1Char('|') + cleaned(context.rawTitle) + QLatin1Char('|')
                        + LyricsTrackContext::roundedSecondsText(context.duration);
    const QString album = cleaned(context.album.value_or(QString()));
    if (!album.isEmpty()) {
        signature += QStringLiteral("|album:") + album;
    }
    return signature;
}

double LyricsEngine::nowSeconds() const { return double(clock_.nowMs()) / 1000.0; }

bool LyricsEngine::followsSong(const QString& songKey) const
{
    return currentContext_ && currentContext_->songKey() == songKey;
}

// Every state passes through here, so the session offset is stamped in one place and callers need
// not fill it in. sessionOffset_ must therefore be set before publishing. A state equal to the
// current one emits nothing.
void LyricsEngine::publish(LyricsState next)
{
    next.syncOffset = sessionOffset_;
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    emit stateChanged();
}

// Starts from a default state, so lines and provider of the song before do not linger under the
// new status.
void LyricsEngine::publishPlain(LyricsStatus status, std::optional<QString> songKey, std::optional<QString> error)
{
    LyricsState next;
    next.status = status;
    next.currentSongKey = std::move(songKey);
    next.errorMessage = std::move(error);
    publish(std::move(next));
}

void LyricsEngine::publishResult(const LyricsResult& result, const QString& songKey)
{
    LyricsState next;
    next.status = LyricsStatus::success;
    next.currentSongKey = songKey;
    // Without a non-empty Latin version the original lines are shown, even when English letters
    // are preferred.
    const bool latin = prefersEnglishLetters_ && result.latinEntryLines && !result.latinEntryLines->isEmpty();
    next.lines = latin ? *result.latinEntryLines : result.lines;
    next.letters = latin ? LyricsLetters::latinEntry : LyricsLetters::original;
    next.provider = result.provider;
    next.isSynced = result.isSynced;
    publish(std::move(next));
}

// These flags live apart from state_: a finished fetch and the availability probe set them, while
// publishing a state leaves them alone. Each signal fires only when its own flag changes.
void LyricsEngine::setFlags(bool hasLyrics, bool hasSynced)
{
    if (currentTrackHasLyrics_ != hasLyrics) {
        currentTrackHasLyrics_ = hasLyrics;
        emit currentTrackHasLyricsChanged();
    }
    if (currentTrackHasSyncedLyrics_ != hasSynced) {
        currentTrackHasSyncedLyrics_ = hasSynced;
        emit currentTrackHasSyncedLyricsChanged();
    }
}

// Starts the playback clock over for a song: a NaN, infinite or negative position counts as 0, and
// a held backward sample is dropped because it belonged to the old clock. The playing flag is
// carried over.
void LyricsEngine::clockReset(double position, bool isAdPlaying, std::optional<QString> songKey)
{
    clockSongKey_ = std::move(songKey);
    currentTime_ = (std::isnan(position) || position < 0 || std::isinf(position)) ? 0 : position;
    positionSampleAt_ = nowSeconds();
    pendingBackwardSample_.reset();
    setSyncFlags(isPlayingForSync_, isAdPlaying);
}

void LyricsEngine::setSyncFlags(bool playing, bool adPlaying)
{
    if (playing == isPlayingForSync_ && adPlaying == isAdPlaying_) {
        return;
    }
    isPlayingForSync_ = playing;
    isAdPlaying_ = adPlaying;
    emit syncFlagsChanged();
}

void LyricsEngine::setPrefersEnglishLetters(bool value)
{
    if (prefersEnglishLetters_ == value) {
        return;
    }
    prefersEnglishLetters_ = value;
    emit prefersEnglishLettersChanged();
    // The cached result holds both versions of the lines, so switching letters needs no new
    // request. With nothing cached, the preference takes effect when the next result is published.
    if (!consumers_.isEmpty() && currentContext_) {
        const auto it = resultCache_.constFind(currentContext_->songKey());
        if (it != resultCache_.constEnd()) {
            applyCachedResult(*it, *currentContext_);
        }
    }
}

// A further consumer for the song already followed leaves clock and state untouched. The first
// consumer, or one that brings another song, resets the clock and goes through update().
void LyricsEngine::addConsumer(LyricsConsumer consumer, const std::optional<LyricsTrackContext>& context,
                               double currentTime, bool isAdPlaying)
{
    const bool hadConsumers = !consumers_.isEmpty();
    const bool isNew = !consumers_.contains(consumer);
    // Inserted before update() is called, which does nothing while the set is empty.
    consumers_.insert(consumer);
    if (hadConsumers && sameSong(context, currentContext_)) {
        if (isNew) {
            startSyncTicker();
        }
        return;
    }
    // The clock comes first: update() may apply a cached result at once, and that picks the active
    // line from currentTime_.
    clockReset(currentTime, isAdPlaying, songKeyOf(context));
    update(context);
    startSyncTicker();
}

void LyricsEngine::removeConsumer(LyricsConsumer consumer)
{
    if (!consumers_.remove(consumer)) {
        return;
    }
    if (!consumers_.isEmpty()) {
        startSyncTicker();
    } else {
        deactivate();
    }
}

// Runs when the last consumer leaves. The result cache is kept, so a returning consumer can be
// served without a request, and a running availability probe goes on.
void LyricsEngine::deactivate()
{
    setSyncFlags(false, isAdPlaying_);
    // Raising the generation as well as cancelling means that a fetch which still completes cannot
    // publish over the idle state.
    ++generation_;
    fetchTask_->cancel();
    syncTicker_->cancel();
    currentContext_.reset();
    pendingBackwardSample_.reset();
    clockSongKey_.reset();
    publishPlain(LyricsStatus::idle, std::nullopt);
}

// Chooses between four cases: no usable title, a placeholder title, new metadata for the followed
// song, and a different song. It can be called repeatedly with the same context, since an
// unchanged signature ends it early.
void LyricsEngine::update(const std::optional<LyricsTrackContext>& context)
{
    if (consumers_.isEmpty()) {
        return;
    }
    if (!context || context->title.trimmed().isEmpty()) {
        clearForMissingTrack();
        return;
    }
    const QString key = context->songKey();
    // A placeholder title is never searched for. Cached lyrics are shown if there are any; a
    // cached not-found answer is passed over and the state stays at loading until real metadata
    // comes.
    if (isPlaceholderTitle(context->title.trimmed())) {
        if (followsSong(key)) {
            return;
        }
        currentContext_ = context;
        sessionOffset_ = songOffsets_.value(key, 0);
        const auto it = resultCache_.constFind(key);
        if (it != resultCache_.constEnd() && it->has_value()) {
            applyCachedResult(*it, *context);
            return;
        }
        ++generation_;
        fetchTask_->cancel();
        publishPlain(LyricsStatus::loading, key);
        return;
    }
    if (followsSong(key)) {
        // The old signature has to be taken before currentContext_ is overwritten, or the
        // comparison below would always find them equal.
        const QString oldSignature = searchMetadataSignature(*currentContext_);
        currentContext_ = context;
        if (oldSignature == searchMetadataSignature(*context)) {
            return;
        }
        // Better metadata restarts the search only while nothing has been found. Lyrics already on
        // show are not replaced, and after an error only the context is renewed.
        if (state_.status == LyricsStatus::loading || state_.status == LyricsStatus::notFound) {
            startFetch(*context, 350ms);
        }
        return;
    }
    currentContext_ = context;
    // Set before either branch below, since both publish and the offset is stamped there.
    sessionOffset_ = songOffsets_.value(key, 0);
    switch (usableCachedResult(*context)) {
    case CacheLookup::nothing:
        startFetch(*context, 250ms);
        break;
    case CacheLookup::result:
    case CacheLookup::notFound:
        applyCachedResult(resultCache_.value(key), *context);
        break;
    }
}

// Feeds one playback sample through in a fixed order: clock, song, playing flag, position. Does
// nothing without consumers.
void LyricsEngine::followPlayback(const std::optional<LyricsTrackContext>& context, bool isPlaying, double position,
                                  bool isAdPlaying)
{
    if (consumers_.isEmpty()) {
        return;
    }
    // A position of another song than the clock's starts the clock over,
    // even when that song is already followed: a clock left on the previous
    // song would take the new song's first positions for a jump back and
    // hold them.
    const std::optional<QString> key = songKeyOf(context);
    if (!sameSong(context, currentContext_) || key != clockSongKey_) {
        clockReset(position, isAdPlaying, key);
    }
    update(context);
    setPlaying(isPlaying);
    updatePlaybackTime(position, isAdPlaying, false);
}

// The consumers stay registered. Dropping the context makes the next update() treat whatever song
// it gets as new, and the state carries no song key.
void LyricsEngine::clearForMissingTrack()
{
    ++generation_;
    fetchTask_->cancel();
    currentContext_.reset();
    publishPlain(LyricsStatus::notFound, std::nullopt);
}

// Shows loading before the next song is known. As the context is dropped, even the same song
// coming back is looked up again, from the cache if it is there.
void LyricsEngine::prepareForTrackChange()
{
    if (consumers_.isEmpty()) {
        return;
    }
    ++generation_;
    fetchTask_->cancel();
    currentContext_.reset();
    pendingBackwardSample_.reset();
    publishPlain(LyricsStatus::loading, std::nullopt);
}

// Goes to the provider at once, with no debounce and without consulting the cache.
void LyricsEngine::retry()
{
    if (consumers_.isEmpty() || !currentContext_) {
        return;
    }
    startFetch(*currentContext_, 0ms);
}

void LyricsEngine::startFetch(const LyricsTrackContext& context, std::chrono::milliseconds debounce)
{
    const qint64 generation = ++generation_;
    fetchTask_->cancel();
    publishPlain(LyricsStatus::loading, context.songKey());
    // runFetch takes its arguments by value, so the coroutine keeps its own copies after the
    // caller's context is gone.
    fetchTask_->replace([&](std::stop_token token) { return runFetch(context, debounce, generation, token); });
}

// Waits out the debounce, asks the provider and publishes the answer. An answer without lyrics is
// cached as not found; a failure is not cached, so the song is asked for again next time.
QCoro::Task<> LyricsEngine::runFetch(LyricsTrackContext context, std::chrono::milliseconds debounce,
                                     qint64 generation, std::stop_token token)
{
    // Becomes null if the engine is destroyed during a wait. It has to be tested before any member
    // is read.
    QPointer<LyricsEngine> self(this);
    const QString key = context.songKey();
    if (debounce > 0ms) {
        co_await clock_.sleep(debounce, token);
    }
    // The key alone would not do: going from song A to B and back to A may raise the generation
    // from 5 to 7, and the first fetch for A must still be dropped although its key matches again.
    const auto stillWanted = [&] {
        return self && !token.stop_requested() && !consumers_.isEmpty() && generation_ == generation
               && followsSong(key);
    };
    // Songs skipped within the debounce end here, before any request is sent.
    if (!stillWanted()) {
        co_return;
    }
    const LyricsFetchResult answer = co_await provider_.fetchLyrics(context, token);
    if (!self) {
        co_return;
    }
    if (!answer) {
        // A cancelled fetch stays silent, because the methods that cancel it publish the next
        // state themselves.
        if (LyricsCancellation::isCancellation(answer.error()) || token.stop_requested()) {
            co_return;
        }
        if (!consumers_.isEmpty() && generation_ == generation && followsSong(key)) {
            publishPlain(LyricsStatus::error, key, kFailureMessage);
            log(QStringLiteral("lyrics request failed song=%1 error=%2")
                    .arg(hashedKey(key), errorTypeName(answer.error())));
        }
        co_return;
    }
    if (!stillWanted()) {
        co_return;
    }
    const QString signature = searchMetadataSignature(context);
    if (const auto& result = *answer) {
        cacheResult(result, key, signature);
        setFlags(true, result->isSynced);
        publishResult(*result, key);
        applyActiveLine(currentTime_, true);
        startSyncTicker();
        logFetched(*result, key);
    } else {
        cacheResult(std::nullopt, key, signature);
        setFlags(false, false);
        publishPlain(LyricsStatus::notFound, key);
        logFetched(std::nullopt, key);
    }
}

// Line count and letters are read from state_, so the answer has to be published before this is
// called.
void LyricsEngine::logFetched(const std::optional<LyricsResult>& answer, const QString& key) const
{
    if (!answer) {
        log(QStringLiteral("lyrics not-found song=%1").arg(hashedKey(key)));
        return;
    }
    log(QStringLiteral("lyrics loaded song=%1 lines=%2 provider=%3 synced=%4 letters=%5")
            .arg(hashedKey(key))
            .arg(state_.lines.size())
            .arg(toString(answer->provider), answer->isSynced ? QStringLiteral("true") : QStringLiteral("false"),
                 toString(state_.letters)));
}

// Stores an answer and trims the cache, oldest key first. Storing a key again replaces its answer
// but keeps its place in the order. The map, the signatures and the order list have to hold the
// same keys.
void LyricsEngine::cacheResult(const std::optional<LyricsResult>& answer, const QString& key,
                               const QString& signature)
{
    if (!resultCache_.contains(key)) {
        resultCacheOrder_.append(key);
    }
    resultCache_.insert(key, answer);
    resultSignatures_.insert(key, signature);
    if (resultCache_.size() <= kCacheLimit) {
        return;
    }
    const std::optional<QString> currentKey = currentContext_ ? std::optional(currentContext_->songKey()) : std::nullopt;
    // The key just stored and the followed song are never evicted. With order A, B, C, one entry
    // too many, A followed and C just stored, A is stepped over and B goes. The index moves only
    // on a skip, since removal shifts the next key into place.
    for (qsizetype i = 0; i < resultCacheOrder_.size() && resultCache_.size() > kCacheLimit;) {
        const QString candidate = resultCacheOrder_[i];
        if (candidate == key || candidate == currentKey) {
            ++i;
            continue;
        }
        resultCacheOrder_.removeAt(i);
        resultCache_.remove(candidate);
        resultSignatures_.remove(candidate);
    }
}

// Found lyrics are usable whatever the metadata. A not-found answer holds only for the signature
// it was searched with; otherwise it is erased and reported as nothing, so that a new search
// starts.
LyricsEngine::CacheLookup LyricsEngine::usableCachedResult(const LyricsTrackContext& context)
{
    const QString key = context.songKey();
    const auto it = resultCache_.constFind(key);
    if (it == resultCache_.constEnd()) {
        return CacheLookup::nothing;
    }
    if (it->has_value()) {
        return CacheLookup::result;
    }
    if (resultSignatures_.value(key) == searchMetadataSignature(context)) {
        return CacheLookup::notFound;
    }
    resultCache_.remove(key);
    resultSignatures_.remove(key);
    resultCacheOrder_.removeAll(key);
    return CacheLookup::nothing;
}

// Overrides a fetch under way, which could otherwise publish its own answer later. The
// availability flags are not touched here.
void LyricsEngine::applyCachedResult(const std::optional<LyricsResult>& answer, const LyricsTrackContext& context)
{
    ++generation_;
    fetchTask_->cancel();
    if (answer) {
        publishResult(*answer, context.songKey());
        applyActiveLine(currentTime_, true);
        startSyncTicker();
    } else {
        publishPlain(LyricsStatus::notFound, context.songKey());
    }
}

// Tells a probe whether it is still the newest one; both parts must match, as the metadata can
// change under the same song key.
bool LyricsEngine::isLatestProbe(const QString& songKey, const QString& signature) const
{
    return availabilitySongKey_ == songKey && availabilitySignature_ == signature;
}

void LyricsEngine::refreshAvailability(const std::optional<LyricsTrackContext>& context)
{
    if (!context || context->title.trimmed().isEmpty() || isPlaceholderTitle(context->title.trimmed())) {
        availabilityTask_->cancel();
        availabilitySongKey_.reset();
        availabilitySignature_.reset();
        setFlags(false, false);
        return;
    }
    const QString key = context->songKey();
    const QString signature = searchMetadataSignature(*context);
    // Repeated calls for the same track and metadata end here, whether the probe is running or
    // done.
    if (isLatestProbe(key, signature)) {
        return;
    }
    // Recorded before the probe starts, because the probe compares itself with these two values
    // after each wait.
    availabilitySongKey_ = key;
    availabilitySignature_ = signature;
    switch (usableCachedResult(*context)) {
    case CacheLookup::result: {
        availabilityTask_->cancel();
        const auto& result = resultCache_.value(key);
        setFlags(true, result->isSynced);
        return;
    }
    case CacheLookup::notFound:
        availabilityTask_->cancel();
        setFlags(false, false);
        return;
    case CacheLookup::nothing:
        // The flags read false until the probe answers, so those of the previous track do not
        // carry over.
        setFlags(false, false);
        availabilityTask_->replace(
            [&](std::stop_token token) { return runProbe(*context, key, signature, token); });
        return;
    }
}

// Asks quietly in the background, at most three times. The waits add up to 500 + 1500 + 1500 =
// 3500 ms, not counting the provider's own time, and a track change during any of them ends the
// probe.
QCoro::Task<> LyricsEngine::runProbe(LyricsTrackContext context, QString songKey, QString signature,
                                     std::stop_token token)
{
    QPointer<LyricsEngine> self(this);
    const auto latest = [&] { return self && !token.stop_requested() && isLatestProbe(songKey, signature); };
    co_await clock_.sleep(500ms, token);
    if (!latest()) {
        co_return;
    }
    std::optional<LyricsResult> answer;
    for (int attempt = 1;; ++attempt) {
        const LyricsFetchResult fetched = co_await provider_.fetchLyrics(context, token);
        if (fetched) {
            answer = *fetched;
            break;
        }
        if (LyricsCancellation::isCancellation(fetched.error()) || !self || token.stop_requested()) {
            co_return;
        }
        // Only failures are retried; an answer that says there are no lyrics leaves the loop at
        // once.
        if (attempt < 3) {
            co_await clock_.sleep(1500ms, token);
            if (!latest()) {
                co_return;
            }
            continue;
        }
        if (!latest()) {
            co_return;
        }
        setFlags(false, false);
        const Error& error = fetched.error();
        const QString code = LyricsProviderError::fromError(error) ? error.code : error.code + QStringLiteral(": ") + error.message;
        log(QStringLiteral("lyrics availability probe failed (provider error: %1); not cached").arg(code));
        co_return;
    }
    if (!latest()) {
        co_return;
    }
    const auto cached = resultCache_.constFind(songKey);
    // A fetch for the views may have stored lyrics while the probe was waiting. An empty probe
    // answer must not overwrite them, so the flags follow the cached result instead.
    if (!answer && cached != resultCache_.constEnd() && cached->has_value()) {
        setFlags(true, (*cached)->isSynced);
        co_return;
    }
    cacheResult(answer, songKey, signature);
    setFlags(answer.has_value(), answer && answer->isSynced);
    // The answer reaches the views only if they follow this song with the same metadata and do not
    // show its lyrics yet.
    if (!consumers_.isEmpty() && followsSong(songKey) && searchMetadataSignature(*currentContext_) == signature
        && !(state_.status == LyricsStatus::success && state_.currentSongKey == songKey)) {
        // The probe's answer came before the views' own request: it is what
        // they show, so the log says so as it does for theirs.
        applyCachedResult(answer, *currentContext_);
        logFetched(answer, songKey);
    }
}

} // namespace larkspin
