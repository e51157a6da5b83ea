#pragma once

#include "lyrics/LyricsProviding.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicResponse.h"

#include <memory>

namespace larkspin {

class SubsonicClient;

// Lyrics of a song played from the user's Subsonic server, asked of that
// server: the structured (timed) lyrics by song id first, then the classic
// plain lyrics by artist and title. Songs of every other source get no
// answer, so that the next provider is asked.
class SubsonicLyricsProvider final : public LyricsProviding {
public:
    explicit SubsonicLyricsProvider(std::shared_ptr<SubsonicClient> client);

    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token token) override;

    // A server without the call or without lyrics for the song.
    static bool isMiss(const SubsonicClientError& error);
    // The short label written into the lyrics engine's log lines.
    static QString debugLabel(const SubsonicClientError& error);
    // A request's failure as the provider reports it: none for a miss, the
    // cancellation error, or a network error carrying the label.
    static std::optional<Error> providerError(const SubsonicClientError& error);

    static std::optional<LyricsResult> result(const SubsonicStructuredLyrics& lyrics, const QString& fallbackTitle);
    static std::optional<LyricsResult> resultFromPlainText(const QString& text, const QString& title,
                                                           const std::optional<QString>& artist);

private:
    std::shared_ptr<SubsonicClient> client_;
};

} // namespace larkspin
