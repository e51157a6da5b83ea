#pragma once

#include <QtGlobal>

#include <optional>

namespace larkspin {

// Whether a YouTube tab is open as the bridge last learnt it, and until when
// a scan that found none holds off the next.
struct YouTubeTabPresence {
    std::optional<bool> known;
    qint64 learntAtMs = 0;
    qint64 noTabBackoffUntilMs = 0;

    void learn(bool open, qint64 atMs)
    {
        known = open;
        learntAtMs = atMs;
    }
};

} // namespace larkspin
