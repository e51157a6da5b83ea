#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace larkspin::SecureRandom {

// Something that fills a buffer with secret-grade random bytes and answers
// false when it cannot. Sign-in code takes one of these so tests can make the
// generator fail; the application passes `fill`.
using Source = std::function<bool(std::span<std::byte>)>;

// Fills `out` from the kernel's cryptographically secure generator
// (getrandom(2)). Answers false when the kernel refuses; there is deliberately
// no fallback to a weaker generator.
bool fill(std::span<std::byte> out);

} // namespace larkspin::SecureRandom
