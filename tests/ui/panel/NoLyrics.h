#pragma once

#include "lyrics/LyricsProviding.h"

namespace larkspin::test {

// A lyrics provider that finds nothing: the panel's tests need the engine,
// not its lyrics.
class NoLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        co_return std::optional<LyricsResult>{};
    }
};

} // namespace larkspin::test
