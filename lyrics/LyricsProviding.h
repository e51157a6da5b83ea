#pragma once

#include "core/async/Result.h"
#include "lyrics/LyricsResult.h"
#include "lyrics/LyricsTrackContext.h"

#include <QCoroTask>

#include <optional>
#include <stop_token>

namespace larkspin {

// Answer of one lookup: a result with at least one line, none when nothing was
// found, or an error (LyricsProviderError's codes, or LyricsCancellation once
// the token is stopped).
using LyricsFetchResult = Result<std::optional<LyricsResult>>;

// A source of lyrics. Implementations check the token after every wait and
// answer LyricsCancellation::error() once it is stopped.
class LyricsProviding {
public:
    virtual ~LyricsProviding() = default;
    virtual QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token token) = 0;
};

} // namespace larkspin
