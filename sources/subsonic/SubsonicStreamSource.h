#pragma once

#include "playback/QueuePlayer.h"
#include "sources/subsonic/SubsonicClientError.h"

#include <functional>

namespace larkspin {

class SubsonicClient;
class SubsonicStreamRelay;

// How the queue player opens a Subsonic song: at the relay's loopback
// address for the signed stream address, which never reaches the player; an
// address the player lets go is forgotten by the relay. `failed` hears why a
// song could not be given an address.
QueuePlayer::Source subsonicStreamSource(SubsonicClient& client, SubsonicStreamRelay& relay,
                                         std::function<void(const SubsonicClientError&)> failed);

} // namespace larkspin
