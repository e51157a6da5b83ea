// libFuzzer target: any bytes read as an artwork cache record either fail
// cleanly with a coded error or give a record that writes back and reads
// again unchanged. (A stored image name is reduced to a plain stem where the
// service uses it, not here.)
#include "artwork/ArtworkCacheEntry.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entry = larkspin::ArtworkCacheEntry::fromBytes(bytes);
    if (!entry) {
        if (entry.error().code.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const auto again = larkspin::ArtworkCacheEntry::fromBytes(entry->toBytes());
    if (!again || !(*again == *entry)) {
        std::abort();
    }
    return 0;
}
