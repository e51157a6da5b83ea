#pragma once

#include "lyrics/LyricsProviding.h"

#include <QList>

#include <memory>

namespace larkspin {

// Asks its providers one after another and answers the first result with at
// least one line. A provider's failure is remembered and the next one asked;
// the last failure is reported only when no provider found lyrics.
// Cancellation ends the whole chain.
class CompositeLyricsProvider final : public LyricsProviding {
public:
    explicit CompositeLyricsProvider(QList<std::shared_ptr<LyricsProviding>> providers);

    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token token) override;

private:
    const QList<std::shared_ptr<LyricsProviding>> providers_;
};

} // namespace larkspin
