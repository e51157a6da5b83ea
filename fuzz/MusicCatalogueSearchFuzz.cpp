// libFuzzer target: any bytes as the catalogue's answer to a one-song
// search. The reader answers a song or none without a crash or a hang, and
// what it answers came out of the body.
#include "sources/music/MusicLibraryReplies.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto song = larkspin::MusicLibraryReplies::readCatalogueSearch(body);
    if (song && song->trackViewURL && song->trackViewURL->size() > body.size()) {
        std::abort();
    }
    return 0;
}
