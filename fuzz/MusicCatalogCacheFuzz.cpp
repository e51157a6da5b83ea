// libFuzzer target: any bytes as the Apple Music song-identifier cache file.
// The reader answers entries or refuses the whole file, never crashes or
// hangs, and keeps no text longer than any text is kept; what it answers is
// written back to a file that reads again as the same entries (after one
// round, which replaces text that UTF-8 cannot carry, such as a lone
// surrogate escaped in the input).
#include "core/async/TextLengthPolicy.h"
#include "sources/music/MusicCatalogCache.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using larkspin::MusicCatalogCache;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<MusicCatalogCache::Entries> read = MusicCatalogCache::decode(bytes);
    if (!read) {
        return 0;
    }
    for (const MusicCatalogCache::Entry& entry : *read) {
        if (entry.id.size() > larkspin::TextLengthPolicy::maxLength) {
            std::abort();
        }
    }
    const std::optional<MusicCatalogCache::Entries> once = MusicCatalogCache::decode(MusicCatalogCache::encode(*read));
    if (!once || once->size() > read->size()) {
        std::abort();
    }
    if (MusicCatalogCache::decode(MusicCatalogCache::encode(*once)) != once) {
        std::abort();
    }
    return 0;
}
