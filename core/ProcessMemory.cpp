#include "core/ProcessMemory.h"

#include <malloc.h>

namespace larkspin::ProcessMemory {

namespace {

// glibc's own starting value of both (DEFAULT_MMAP_THRESHOLD and
// DEFAULT_TRIM_THRESHOLD).
constexpr int kStartingThreshold = 128 * 1024;

} // namespace

void giveBackFreedPages()
{
    ::malloc_trim(0);
}

void keepBigBlocksOutOfHeaps()
{
    // Setting either is what stops glibc from raising both on its own.
    ::mallopt(M_MMAP_THRESHOLD, kStartingThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kStartingThreshold);
}

} // namespace larkspin::ProcessMemory
