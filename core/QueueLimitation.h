#pragma once

#include <QHashFunctions>

#include <cstddef>

namespace larkspin {

// Why a queue may be incomplete or read-only.
enum class QueueLimitation {
    none,
    shuffleOrderUnknown, // shuffled: the listed order need not be the playing order
    noQueue,             // the source has no list to show
    hostOwned,           // only a host queue provider reports this
    spotifyOwnsQueue,    // the Spotify app keeps its queue to itself
    autoplayOff,         // only a host queue provider reports this
};

inline std::size_t qHash(QueueLimitation limitation, std::size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(limitation), seed);
}

} // namespace larkspin
