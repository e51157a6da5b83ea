#pragma once

#include <QtGlobal>

#include <optional>

// Numbers that came from outside (a stored document, a peer) are checked here
// before they become integers: converting a double that does not fit is
// undefined behaviour, and a huge one is never a real value anyway.
namespace larkspin::NumberPolicy {

// The longest time span (in seconds) a position, duration or delay from
// outside may name: a year. Anything longer is not a real song or stream.
inline constexpr double kMaximumSeconds = 365.0 * 24 * 3600;

// `value` rounded to the nearest whole number when it is finite and the
// result lies within [low, high]; none otherwise, so the caller takes its
// fall-back for a missing value.
std::optional<qint64> rounded(double value, qint64 low, qint64 high);

// A time in seconds from outside: finite and within [0, kMaximumSeconds].
bool isPlausibleSeconds(double seconds);

// The last millisecond of the year 9999: a time stamp from outside (ms since
// 1970) lies within [0, kLatestTimestampMs], so sums and differences of time
// stamps never overflow.
inline constexpr qint64 kLatestTimestampMs = 253'402'300'799'999;
bool isPlausibleTimestampMs(qint64 ms);

} // namespace larkspin::NumberPolicy
