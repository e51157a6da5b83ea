#include "core/async/NumberPolicy.h"

#include <cmath>

namespace larkspin::NumberPolicy {

std::optional<qint64> rounded(double value, qint64 low, qint64 high)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double whole = std::round(value);
    // Compared as doubles before any conversion; 2^63 itself is one past the
    // largest qint64, so the upper test is strict.
    if (whole < static_cast<double>(low) || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    const auto result = static_cast<qint64>(whole);
    if (result < low || result > high) {
        return std::nullopt;
    }
    return result;
}

bool isPlausibleSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0 && seconds <= kMaximumSeconds;
}

bool isPlausibleTimestampMs(qint64 ms)
{
    return ms >= 0 && ms <= kLatestTimestampMs;
}

} // namespace larkspin::NumberPolicy
