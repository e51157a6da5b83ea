#include "sources/subsonic/SubsonicStore.h"

namespace larkspin {

// The library and playback halves of the store fill these in; until then a
// connection loads nothing and there is nothing to stop.
QCoro::Task<> SubsonicStore::loadPlaylists()
{
    co_return;
}

void SubsonicStore::stopPlayback() {}

} // namespace larkspin
