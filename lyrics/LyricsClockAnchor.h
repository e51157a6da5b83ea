#pragma once

namespace larkspin {

// Lets a renderer move lyrics in step with playback without asking the engine
// every frame: position = songTime + (isRunning ? now - sampledAt : 0).
struct LyricsClockAnchor {
    double songTime = 0;
    double sampledAt = 0; // seconds since 1970
    bool isRunning = false;
    double offset = 0;

    friend bool operator==(const LyricsClockAnchor&, const LyricsClockAnchor&) = default;
};

} // namespace larkspin
