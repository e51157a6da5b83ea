#include "core/ProcessMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace larkspin;

namespace {

long residentBytes()
{
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        resident = -1;
    }
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

} // namespace

// 32 MB in blocks small enough to come from the heap, touched, then all
// freed but every 64th: the heap cannot shrink past the blocks that live on,
// so the freed pages between them stay resident until they are given back.
TEST(ProcessMemory, FreedPagesBetweenLiveBlocksGoBackToTheSystem)
{
    constexpr std::size_t blockSize = 16 * 1024;
    constexpr std::size_t blocks = 2048;
    std::vector<std::unique_ptr<char[]>> allocated;
    allocated.reserve(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        allocated.emplace_back(new char[blockSize]);
        std::memset(allocated.back().get(), 1, blockSize);
    }
    std::vector<std::unique_ptr<char[]>> kept;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i % 64 == 63) {
            kept.push_back(std::move(allocated[i]));
        }
    }
    allocated.clear();
    const long beforeGivingBack = residentBytes();
    ASSERT_GT(beforeGivingBack, 0);

    ProcessMemory::giveBackFreedPages();

    EXPECT_GT(beforeGivingBack - residentBytes(), long(blocks * blockSize) / 2);
}
