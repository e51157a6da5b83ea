#include "ui/seasonal/SeasonalNoise.h"

namespace larkspin {

double seasonalNoise(std::int64_t seed, std::int64_t index)
{
    // The products wrap like two's-complement signed ones; unsigned
    // arithmetic gives the same bits without undefined behaviour.
    std::uint64_t x = (static_cast<std::uint64_t>(index) * 19349663ULL)
        ^ (static_cast<std::uint64_t>(seed) * 73856093ULL);
    x *= 0x9e3779b97f4a7c15ULL;
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 29;
    return static_cast<double>(x % 100000ULL) / 100000.0;
}

} // namespace larkspin
