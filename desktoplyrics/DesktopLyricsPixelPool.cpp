#include "desktoplyrics/DesktopLyricsPixelPool.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace larkspin::DesktopLyricsPixelPool {

namespace {

// A stage drops about one line's images as it makes the next one's: enough
// for a few lines on two stages, and no more held once the stages are gone.
constexpr std::size_t kMostKept = std::size_t(8) << 20;

struct Block {
    void* memory;
    std::size_t capacity;
};

struct Pool {
    std::mutex mutex;
    std::vector<Block> free;
    std::size_t kept = 0;
};

// Never destroyed: images may outlive every static.
Pool& pool()
{
    static Pool* const shared = new Pool;
    return *shared;
}

// The smallest free block that holds bytes and wastes no more than it, or
// fresh memory.
Block take(std::size_t bytes)
{
    {
        Pool& p = pool();
        const std::lock_guard lock(p.mutex);
        auto best = p.free.end();
        for (auto it = p.free.begin(); it != p.free.end(); ++it) {
            if (it->capacity >= bytes && it->capacity / 2 <= bytes
                && (best == p.free.end() || it->capacity < best->capacity))
                best = it;
        }
        if (best != p.free.end()) {
            const Block block = *best;
            p.kept -= block.capacity;
            p.free.erase(best);
            return block;
        }
    }
    return {std::malloc(bytes), bytes};
}

void give(Block block)
{
    Pool& p = pool();
    {
        const std::lock_guard lock(p.mutex);
        if (p.kept + block.capacity <= kMostKept) {
            p.free.push_back(block);
            p.kept += block.capacity;
            return;
        }
    }
    std::free(block.memory);
}

} // namespace

QImage image(int width, int height)
{
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    const std::size_t bytesPerLine = std::size_t(width) * 4;
    const Block block = take(bytesPerLine * std::size_t(height));
    if (block.memory == nullptr)
        return {};
    const auto handBack = [](void* info) {
        const auto* held = static_cast<Block*>(info);
        give(*held);
        delete held;
    };
    return QImage(static_cast<uchar*>(block.memory), width, height, qsizetype(bytesPerLine),
                  QImage::Format_RGBA8888_Premultiplied, handBack, new Block(block));
}

} // namespace larkspin::DesktopLyricsPixelPool
