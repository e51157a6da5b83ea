#pragma once

namespace larkspin {

// The speed and volume side of an in-application player, as the playback
// extras reach it. Both the local-files store and the Subsonic store play
// through one of these; the extras hold a non-owning pointer.
class LocalPlaybackEngine {
public:
    virtual ~LocalPlaybackEngine() = default;

    virtual bool engineIsMuted() const = 0;
    // The speed the player uses whenever it plays (not the momentary rate).
    virtual double engineRate() const = 0;
    virtual void setEngineRate(double rate) = 0;
    // 0 ... 1.
    virtual double engineVolume() const = 0;
    virtual void setEngineVolume(double volume) = 0;
};

} // namespace larkspin
