/*
 * Keeps an estimate of the playback position between reports and turns it into the active lyrics
 * line. A report goes through updatePlaybackTime, which takes it over or holds it back as a
 * doubtful jump backwards; the accepted sample is extrapolated while playback runs. A cancellable
 * ticker sleeps until the next line is due and moves the line forward, and it has to be restarted
 * after a change of playback, position or offset. Timing offsets are kept per song in QSettings.
 * The same sample also feeds the clock anchor and the wipe progress across the active line.
 */
#include "lyrics/LyricsEngine.h"

#include "core/async/NumberPolicy.h"

#include "logging/LogService.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "lyrics/LyricsProviding.h"
#include "lyrics/LyricsSync.h"

#include <QPointer>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

// Seconds by which a report may differ from the estimate before it counts as a jump; a difference
// of exactly 1.5 does not.
constexpr double kJumpThreshold = 1.5;
constexpr double kHeldLifetime = 3.0;
constexpr double kConsistency = 1.5;
// While playing, a held sample must advance by at least 0.5 s and at 0.6 of real time or faster.
// The two bounds meet at an age of about 0.83 s: below it the floor decides, above it the rate.
constexpr double kRequiredRate = 0.6;
constexpr double kRequiredFloor = 0.5;
constexpr double kPausedAgreement = 0.75;
constexpr double kOffsetLimit = 5.0;
constexpr double kPanelTick = 0.2;
constexpr double kShortestWait = 0.01;
constexpr double kLastLineSpan = 5.0;

void log(const QString& message) { LogService::shared().log(message, QStringLiteral("lyrics")); }

// NaN, infinite and negative positions become 0, so the comparisons that follow work on a finite
// number.
double sanePosition(double t) { return (std::isnan(t) || std::isinf(t) || t < 0) ? 0 : t; }

} // namespace

// Elapsed time is held at zero or more, so a clock that steps back cannot pull the estimate behind
// the sample.
double LyricsEngine::estimatedPosition(double now) const
{
    return currentTime_ + (isPlayingForSync_ ? std::max(0.0, now - positionSampleAt_) : 0.0);
}

void LyricsEngine::setPlaying(bool playing)
{
    if (playing == isPlayingForSync_) {
        return;
    }
    const double now = nowSeconds();
    // Bank the time played since the last sample before the flag flips: a sample of 30 s taken 2 s
    // ago becomes 32 on pausing. On resuming there is nothing to bank, and moving the sample time
    // alone keeps the pause from counting as playback.
    if (isPlayingForSync_) {
        currentTime_ += std::max(0.0, now - positionSampleAt_);
    }
    positionSampleAt_ = now;
    setSyncFlags(playing, isAdPlaying_);
    startSyncTicker();
}

// Forward jumps, small drifts and user seeks are taken at once. A jump back needs a later sample
// to bear it out, so one stale report cannot drag the lyrics back.
void LyricsEngine::updatePlaybackTime(double time, bool isAdPlaying, bool userSeek)
{
    const double now = nowSeconds();
    const double t = sanePosition(time);
    const double predicted = estimatedPosition(now);

    bool accept = false;
    bool jump = false;
    bool keepHeld = false;
    if ((isAdPlaying_ && (userSeek || !isAdPlaying)) || (!isAdPlaying_ && userSeek)) {
        accept = jump = true;
    } else {
        const double delta = t - predicted;
        if (delta > kJumpThreshold) {
            accept = jump = true;
        } else if (!(delta < -kJumpThreshold)) {
            // Example while playing: at an estimate of 100 a report of 40 is held. After 0.25 s,
            // 40.25 has advanced too little and the hold stays; after 0.5 s, 40.5 reaches the
            // floor and is accepted. A hold older than 3 s is no evidence and is replaced.
            accept = true;
        } else if (pendingBackwardSample_ && now - pendingBackwardSample_->at <= kHeldLifetime) {
            const HeldSample held = *pendingBackwardSample_;
            const double advance = t - held.time;
            if (isPlayingForSync_) {
                const double age = std::max(0.0, now - held.at);
                const bool consistent = std::abs(t - (held.time + age)) <= kConsistency;
                const double required = kRequiredRate * age;
                const auto rejected = [&] {
                    log(QStringLiteral("lyrics: backward candidate rejected (advanced %1s in %2s)")
                            .arg(advance, 0, 'f', 2)
                            .arg(age, 0, 'f', 2));
                };
                // Old enough to judge by rate. A source stuck at 40 fails here: after one second
                // it is still near the expected 41, but its advance of 0 is below the required
                // 0.6.
                if (required >= kRequiredFloor) {
                    if (consistent && advance >= required) {
                        accept = jump = true;
                    } else if (consistent) {
                        rejected();
                    }
                } else if (consistent) {
                    if (advance >= kRequiredFloor) {
                        accept = jump = true;
                    } else {
                        rejected();
                        // Too soon to tell, not a contradiction: the held
                        // sample stays the start of the evidence. Replacing it
                        // would measure every sample against the one a tick
                        // before, and at four samples a second a real jump
                        // back would never gather the advance it needs.
                        keepHeld = true;
                    }
                }
            } else if (std::abs(t - held.time) <= kPausedAgreement) {
                // A paused position should stand still, so a second report within 0.75 s of the
                // held one confirms the jump.
                accept = jump = true;
            }
        }
    }

    // A refused report leaves currentTime_ alone and the estimate runs on from the last accepted
    // sample; the ad flag is taken over all the same.
    if (!accept) {
        if (!keepHeld) {
            pendingBackwardSample_ = HeldSample{t, now};
        }
        const bool adEnded = isAdPlaying_ && !isAdPlaying;
        setSyncFlags(isPlayingForSync_, isAdPlaying);
        if (adEnded && state_.status == LyricsStatus::success) {
            applyActiveLine(currentTime_, true);
        }
        startSyncTicker();
        return;
    }

    pendingBackwardSample_.reset();
    currentTime_ = t;
    positionSampleAt_ = now;
    // Read before setSyncFlags overwrites it: coming out of an ad, the line may move back as well
    // as forward.
    const bool wasAdPlaying = isAdPlaying_;
    setSyncFlags(isPlayingForSync_, isAdPlaying);
    if (isAdPlaying_) {
        startSyncTicker();
        return;
    }
    if (wasAdPlaying) {
        applyActiveLine(currentTime_, true);
    } else if (state_.status == LyricsStatus::success) {
        applyActiveLine(currentTime_, jump);
    }
    if (jump && !isPlayingForSync_) {
        emit clockChanged();
    }
    startSyncTicker();
}

// Publishes only when the index changes. Without allowRegression the index cannot fall, so a
// report slightly behind the estimate does not make the line flicker.
void LyricsEngine::applyActiveLine(double time, bool allowRegression)
{
    if (state_.status != LyricsStatus::success || isAdPlaying_ || !state_.isSynced) {
        return;
    }
    qint64 index = LyricsSync::getActiveLyricIndex(state_.lines, time, state_.syncOffset);
    if (!allowRegression && index < state_.activeLineIndex) {
        index = state_.activeLineIndex;
    }
    if (index == state_.activeLineIndex) {
        return;
    }
    log(QStringLiteral("lyrics: line %1 -> %2 t=%3%4")
            .arg(state_.activeLineIndex)
            .arg(index)
            .arg(time, 0, 'f', 2)
            .arg(allowRegression ? QStringLiteral(" (retarget)") : QString()));
    state_.activeLineIndex = index;
    emit stateChanged();
}

// A line is due at its own time minus the offset: at position 10 with an offset of 0.5, a line at
// 12 gives a wait of 1.5 s. Lines whose start has passed are skipped.
std::optional<double> LyricsEngine::nextSyncDelay() const
{
    if (consumers_.contains(LyricsConsumer::panel)) {
        return kPanelTick;
    }
    const double t = estimatedPosition(nowSeconds());
    const double offset = state_.syncOffset;
    for (qint64 i = std::max<qint64>(0, state_.activeLineIndex + 1); i < state_.lines.size(); ++i) {
        const double start = state_.lines[i].timeSeconds;
        if (start > t + offset) {
            return std::max(kShortestWait, start - offset - t);
        }
    }
    return std::nullopt;
}

// A running ticker sleeps on a delay worked out earlier, so it is cancelled first, even if none
// may follow. The line is then caught up at once instead of after the first wait.
void LyricsEngine::startSyncTicker()
{
    syncTicker_->cancel();
    if (consumers_.isEmpty() || !isPlayingForSync_ || isAdPlaying_ || state_.status != LyricsStatus::success
        || !state_.isSynced) {
        return;
    }
    applyActiveLine(estimatedPosition(nowSeconds()), false);
    syncTicker_->replace([this](std::stop_token token) { return runTicker(token); });
}

QCoro::Task<> LyricsEngine::runTicker(std::stop_token token)
{
    QPointer<LyricsEngine> self(this);
    while (self && !token.stop_requested()) {
        const auto delay = nextSyncDelay();
        // No later line is left. The ticker ends, and only another startSyncTicker, for instance
        // after a seek back, sets it going again.
        if (!delay) {
            co_return;
        }
        // The delay follows the position a source reported: checked before it
        // becomes an integer, and a wait longer than any song ends the ticker.
        const std::optional<qint64> waitMs =
            NumberPolicy::rounded(std::ceil(*delay * 1000.0), 0, qint64(NumberPolicy::kMaximumSeconds * 1000));
        if (!waitMs) {
            co_return;
        }
        const auto wait = std::chrono::milliseconds(*waitMs);
        const bool slept = co_await clock_.sleep(wait, token);
        // The engine may be gone after the wait, so self is tested before a member is touched.
        if (!slept || !self || token.stop_requested() || consumers_.isEmpty()) {
            co_return;
        }
        if (isPlayingForSync_ && !isAdPlaying_ && state_.status == LyricsStatus::success) {
            applyActiveLine(estimatedPosition(nowSeconds()), false);
        }
    }
}

bool LyricsEngine::isTickerRunning() const { return syncTicker_->isRunning(); }

// Keeps the session offset and the published one equal.
void LyricsEngine::setSessionOffset(double offset)
{
    sessionOffset_ = offset;
    if (state_.syncOffset != offset) {
        state_.syncOffset = offset;
        emit stateChanged();
    }
}

void LyricsEngine::adjustOffset(double delta)
{
    if (!std::isfinite(delta)) {
        return;
    }
    // Limited first, then rounded to tenths so repeated steps do not pile up binary error: 4.9
    // plus 0.3 gives 5.0, and 0.1 plus 0.2 is kept as exactly the double 0.3.
    const double limited = std::clamp(sessionOffset_ + delta, -kOffsetLimit, kOffsetLimit);
    setSessionOffset(std::round(limited * 10.0) / 10.0);
    persistOffsetForCurrentSong();
    // A smaller offset can make an earlier line the right one, so regression is allowed. This
    // works from the last sample; startSyncTicker then moves the line on to the estimate.
    applyActiveLine(currentTime_, true);
    startSyncTicker();
}

void LyricsEngine::resetOffset()
{
    setSessionOffset(0);
    persistOffsetForCurrentSong();
    applyActiveLine(currentTime_, true);
    startSyncTicker();
}

void LyricsEngine::persistOffsetForCurrentSong()
{
    if (!currentContext_) {
        return;
    }
    const QString key = currentContext_->songKey();
    // An offset near zero is stored as no entry, so a reset removes the song from the saved map.
    if (std::abs(sessionOffset_) < 0.001) {
        songOffsets_.remove(key);
    } else {
        songOffsets_.insert(key, sessionOffset_);
    }
    QVariantMap stored;
    for (auto it = songOffsets_.cbegin(); it != songOffsets_.cend(); ++it) {
        stored.insert(it.key(), it.value());
    }
    QSettings().setValue(QString::fromLatin1(kOffsetsKey), stored);
}

void LyricsEngine::loadOffsets()
{
    songOffsets_.clear();
    const QVariant value = QSettings().value(QString::fromLatin1(kOffsetsKey));
    if (!value.isValid() || value.typeId() != QMetaType::QVariantMap) {
        return;
    }
    // Filled apart from songOffsets_, which therefore stays empty, not half filled, when an entry
    // is refused.
    QMap<QString, double> read;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool ok = false;
        const double offset = it.value().toDouble(&ok);
        const auto type = it.value().typeId();
        const bool isNumber = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
                              || type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong;
        // A stored value that is not a finite number spoils the whole map.
        if (!isNumber || !ok || !std::isfinite(offset)) {
            return;
        }
        read.insert(it.key(), std::clamp(offset, -kOffsetLimit, kOffsetLimit));
    }
    songOffsets_ = std::move(read);
}

// The sample is passed on without extrapolation; paused or during an ad it is marked as not
// running.
LyricsClockAnchor LyricsEngine::clockAnchor() const
{
    return LyricsClockAnchor{currentTime_, positionSampleAt_, isPlayingForSync_ && !isAdPlaying_, state_.syncOffset};
}

double LyricsEngine::activeLineWipeProgress(std::chrono::sys_time<std::chrono::milliseconds> at) const
{
    const qint64 index = state_.activeLineIndex;
    if (state_.status != LyricsStatus::success || index < 0 || index >= state_.lines.size()) {
        return 0;
    }
    // `at` must come from the same clock as positionSampleAt_, since the two are subtracted.
    const double atSeconds = double(at.time_since_epoch().count()) / 1000.0;
    const double elapsed = (isPlayingForSync_ && !isAdPlaying_) ? std::max(0.0, atSeconds - positionSampleAt_) : 0;
    const double u = currentTime_ + elapsed + state_.syncOffset;
    const LyricLine& line = state_.lines[index];
    const double start = line.timeSeconds;
    const double end = index + 1 < state_.lines.size() ? state_.lines[index + 1].timeSeconds : start + kLastLineSpan;
    // Two lines with the same start leave no span to divide by.
    if (!(end > start)) {
        return 0;
    }
    const auto clamp01 = [](double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); };
    // With fewer than two words, or a last charEnd that cannot serve as divisor, the wipe runs
    // evenly over the line.
    if (!line.words || line.words->size() < 2 || line.words->back().charEnd < 1) {
        return clamp01((u - start) / (end - start));
    }
    const QList<LyricWord>& words = *line.words;
    if (u <= words.front().timeSeconds) {
        return 0;
    }
    qsizetype current = words.size() - 1;
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words[i + 1].timeSeconds > u) {
            current = i;
            break;
        }
    }
    const double wordStart = words[current].timeSeconds;
    const double wordEnd = current + 1 < words.size() ? words[current + 1].timeSeconds : end;
    // Each word covers its share of the characters. With charEnd 4 and 10, word starts 10 and 12
    // and a line end of 14, u = 13 is halfway through the second word: 0.4 + 0.6 * 0.5 = 0.7.
    const double total = double(words.back().charEnd);
    const double previous = current > 0 ? double(words[current - 1].charEnd) / total : 0.0;
    const double own = double(words[current].charEnd) / total;
    const double span = wordEnd - wordStart;
    // Reached when the last word starts at or after the line's end; its full share is shown.
    if (!(span > 0)) {
        return std::min(own, 1.0);
    }
    const double fraction = clamp01((u - wordStart) / span);
    return clamp01(previous + (own - previous) * fraction);
}

} // namespace larkspin
