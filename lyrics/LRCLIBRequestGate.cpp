/*
 * Queues coroutines for a single slot and keeps a deadline that holds requests back. The two work
 * separately: awaiting the gate and release() pass the slot along, while noteThrottled() moves the
 * deadline that later waitOutBackoff() calls read. Neither release() nor waitOutBackoff() clears
 * the deadline; it loses its effect once it has passed.
 */
#include "lyrics/LRCLIBRequestGate.h"

#include "lyrics/LyricsProviderError.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace larkspin {

using namespace std::chrono;

LRCLIBRequestGate::LRCLIBRequestGate(Clock& clock, Jitter jitter) : clock_(clock), jitter_(std::move(jitter)) {}

LRCLIBRequestGate::Jitter LRCLIBRequestGate::uniformJitter()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

bool LRCLIBRequestGate::AcquireAwaiter::await_ready() const noexcept
{
    if (!gate_.busy_) {
        gate_.busy_ = true;
        return true;
    }
    return false;
}

void LRCLIBRequestGate::AcquireAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    gate_.waiters_.push_back(handle);
}

void LRCLIBRequestGate::release()
{
    if (!waiters_.empty()) {
        // The gate passes straight to the waiter: busy stays set, so a caller
        // that arrives before the waiter runs queues behind it.
        const auto next = waiters_.front();
        // Popped before resuming, because resume() runs the waiter inside this call and it may
        // itself call release().
        waiters_.pop_front();
        next.resume();
        return;
    }
    busy_ = false;
}

QCoro::Task<Result<void>> LRCLIBRequestGate::waitOutBackoff(std::stop_token token)
{
    if (!backoffUntil_) {
        co_return Result<void>{};
    }
    const auto remaining = *backoffUntil_ - clock_.now();
    if (remaining <= Clock::Duration::zero()) {
        co_return Result<void>{};
    }
    if (remaining > duration_cast<Clock::Duration>(duration<double>(kLongestSleepSeconds))) {
        co_return tl::unexpected(LyricsProviderError::network(QStringLiteral("lrclib-backing-off")).toError());
    }
    co_await clock_.sleep(remaining, token);
    // A stop during the sleep gives the cancellation error, so the caller does not take the return
    // as leave to send.
    if (token.stop_requested()) {
        co_return tl::unexpected(LyricsCancellation::error());
    }
    co_return Result<void>{};
}

double LRCLIBRequestGate::noteThrottled(int status, const std::optional<QString>& retryAfter)
{
    const auto parsed = retryAfterSeconds(retryAfter, clock_.now());
    double seconds = parsed ? *parsed : (status == 429 ? kDefault429Seconds : kDefaultOtherSeconds);
    // The cap comes before the jitter, so the longest delay is 3600 * 1.3 = 4680 s.
    seconds = std::min(seconds, kCapSeconds);
    const double draw = jitter_ ? jitter_() : 0.0;
    // Jitter only lengthens: 10 s with a draw of 0.5 becomes 10 * 1.15 = 11.5 s. A NaN or negative
    // draw adds nothing.
    const double factor = (std::isnan(draw) || draw <= 0) ? 1.0 : 1.0 + kJitterWeight * std::min(draw, 1.0);
    const double delay = seconds * factor;
    // duration_cast truncates, so the extra half millisecond rounds to the nearest tick: 1.0007 s
    // counts as 1001 ms, not 1000.
    const auto deadline =
        clock_.now() + duration_cast<Clock::Duration>(duration<double>(delay) + duration<double, std::milli>(0.5));
    // A shorter delay never pulls the deadline in; the returned value is still this reply's own
    // delay.
    if (!backoffUntil_ || *backoffUntil_ < deadline) {
        backoffUntil_ = deadline;
    }
    return delay;
}

std::optional<double> LRCLIBRequestGate::retryAfterSeconds(const std::optional<QString>& value,
                                                           Clock::TimePoint now)
{
    if (!value) {
        return std::nullopt;
    }
    const QString text = value->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = QLocale::c().toDouble(text, &ok);
    if (ok) {
        if (std::isfinite(seconds) && seconds >= 0) {
            return seconds;
        }
        return std::nullopt;
    }
    // HTTP date, e.g. "Wed, 21 Oct 2015 07:28:00 GMT"; the zone is Greenwich.
    const qsizetype lastSpace = text.lastIndexOf(QLatin1Char(' '));
    if (lastSpace < 0) {
        return std::nullopt;
    }
    const QString zone = text.mid(lastSpace + 1);
    if (zone != QLatin1String("GMT") && zone != QLatin1String("UTC")) {
        return std::nullopt;
    }
    QDateTime date = QLocale::c().toDateTime(text.left(lastSpace), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The zone was cut off before parsing, so the clock time is declared UTC here without shifting
    // it.
    date.setTimeZone(QTimeZone::utc());
    const double distance = double(date.toMSecsSinceEpoch() - now.time_since_epoch().count()) / 1000.0;
    // A date already past gives 0, not none, so noteThrottled() does not fall back to its
    // defaults.
    return std::max(0.0, distance);
}

} // namespace larkspin
