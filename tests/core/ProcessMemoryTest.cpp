#include "core/ProcessMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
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

// Keeps the compiler from dropping an allocation that is only written and
// freed: the allocator has to see it.
void keepAlive(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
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

// Once the process has freed one big block, glibc would serve blocks below
// that size from the heap of the thread that asks and keep them resident
// after they are freed, until the next giveBackFreedPages; a player's
// streaming threads free decoded covers and buffers that way all the time.
TEST(ProcessMemory, BigBlocksAThreadFreesLeaveTheResidentSetAtOnce)
{
    ProcessMemory::keepBigBlocksOutOfHeaps();
    constexpr std::size_t bigSize = 1 << 20; // about a decoded cover
    constexpr std::size_t blockSize = 512 * 1024;
    constexpr std::size_t blocks = 12;
    long before = 0;
    long after = 0;
    std::vector<char*> small;
    std::thread([&] {
        char* big = static_cast<char*>(std::malloc(bigSize));
        std::memset(big, 1, bigSize);
        keepAlive(big);
        std::free(big);
        before = residentBytes();
        std::vector<char*> allocated;
        for (std::size_t i = 0; i < blocks; ++i) {
            allocated.push_back(static_cast<char*>(std::malloc(blockSize)));
            std::memset(allocated.back(), 1, blockSize);
            keepAlive(allocated.back());
            small.push_back(static_cast<char*>(std::malloc(64))); // lives on between them
        }
        for (char* block : allocated) {
            std::free(block);
        }
        after = residentBytes();
    }).join();
    for (char* block : small) {
        std::free(block);
    }
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, long(blocks * blockSize) / 4);
}
