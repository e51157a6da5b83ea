#pragma once

#include "lyrics/LyricsProviding.h"

#include <QStringList>

namespace larkspin::test {

// A lyrics provider with one synced line for the titles it is given and a
// nothing-found answer for the others; records what it was asked.
class TitledLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        requested.append(context.title);
        if (!withLyrics.contains(context.title)) {
            co_return std::optional<LyricsResult>{};
        }
        LyricLine line{QStringLiteral("1"), 1, QStringLiteral("la"), std::nullopt, std::nullopt};
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, {line}, true, std::nullopt};
    }

    QStringList withLyrics;
    QStringList requested;
};

} // namespace larkspin::test
