/*
 * Searches a text for the needle kept by the constructor. Empty and one-byte needles are answered
 * first; longer ones go through blocks of sixteen starting places where SSE2 is available, and a
 * plain loop takes the places left over.
 */
#include "core/ByteMatcher.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace larkspin {

ByteMatcher::ByteMatcher(QByteArray needle) : needle_(std::move(needle)) {}

std::size_t ByteMatcher::find(std::string_view text) const
{
    const std::size_t k = std::size_t(needle_.size());
    const char* n = needle_.constData();
    if (k == 0) {
        return 0;
    }
    if (text.size() < k) {
        return std::string_view::npos;
    }
    const char* s = text.data();
    // A single byte must be answered here, since k - 2 below would wrap around.
    if (k == 1) {
        const void* at = std::memchr(s, n[0], text.size());
        return at ? std::size_t(static_cast<const char*>(at) - s) : std::string_view::npos;
    }
    // Every place a match can start: 0 … last.
    const std::size_t last = text.size() - k;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(n[0]);
    const __m128i final = _mm_set1_epi8(n[k - 1]);
    // Sixteen places at a time while the block of last bytes stays in the text.
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask != 0) {
            // The lowest set bit is the earliest place, so the leftmost match is returned.
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (std::memcmp(s + at + 1, n + 1, k - 2) == 0) {
                return at;
            }
            mask &= mask - 1;
        }
    }
#endif
    // After the blocks this is the tail: with 40 bytes of text and a needle of 5, last is 35,
    // blocks start at 0 and 16, and this loop tests 32 to 35.
    for (; i <= last; ++i) {
        if (s[i] == n[0] && s[i + k - 1] == n[k - 1] && std::memcmp(s + i + 1, n + 1, k - 2) == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace larkspin
