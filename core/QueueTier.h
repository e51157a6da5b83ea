#pragma once

#include <QHashFunctions>

#include <cstddef>

namespace larkspin {

// Whether this program runs a queue or only reflects one that belongs to the
// host that plays.
enum class QueueTier {
    owned,
    hostReflected,
};

inline std::size_t qHash(QueueTier tier, std::size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(tier), seed);
}

} // namespace larkspin
