/*
 * Tries lyrics providers in list order, one at a time, until one yields lines, checking for a stop
 * around each await.
 */
#include "lyrics/CompositeLyricsProvider.h"

#include "lyrics/LyricsProviderError.h"

namespace larkspin {

CompositeLyricsProvider::CompositeLyricsProvider(QList<std::shared_ptr<LyricsProviding>> providers)
    : providers_(std::move(providers))
{
}

QCoro::Task<LyricsFetchResult> CompositeLyricsProvider::fetchLyrics(LyricsTrackContext context,
                                                                     std::stop_token token)
{
    // The local copy keeps the providers alive across each co_await, even if this object is
    // destroyed meanwhile.
    const QList<std::shared_ptr<LyricsProviding>> providers = providers_;
    std::optional<Error> lastError;
    for (const std::shared_ptr<LyricsProviding>& provider : providers) {
        if (token.stop_requested()) {
            co_return tl::unexpected(LyricsCancellation::error());
        }
        const LyricsFetchResult answer = co_await provider->fetchLyrics(context, token);
        // A stop during the await wins over whatever the provider answered, even lyrics it found.
        if (token.stop_requested()) {
            co_return tl::unexpected(LyricsCancellation::error());
        }
        if (!answer) {
            if (LyricsCancellation::isCancellation(answer.error())) {
                co_return tl::unexpected(LyricsCancellation::error());
            }
            lastError = answer.error();
            continue;
        }
        if (*answer && !(*answer)->lines.isEmpty()) {
            co_return answer;
        }
    }
    // An earlier failure outweighs later empty answers: an error, then no lyrics, ends in that
    // error.
    if (lastError) {
        co_return tl::unexpected(*lastError);
    }
    co_return std::optional<LyricsResult>();
}

} // namespace larkspin
