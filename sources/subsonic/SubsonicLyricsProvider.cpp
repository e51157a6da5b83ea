/*
 * Fetches lyrics in two steps, structured by song id and then plain by artist and title, and turns
 * either answer into a LyricsResult. A request's failure goes through providerError, which decides
 * whether the search goes on as after a miss or ends with an error. The conversions are static and
 * work on their arguments alone. An empty optional means no lyrics were found, which is kept apart
 * from an error.
 */
#include "sources/subsonic/SubsonicLyricsProvider.h"

#include "lyrics/LRCParser.h"
#include "lyrics/LyricsProviderError.h"
#include "sources/subsonic/SubsonicClient.h"

#include <algorithm>

namespace larkspin {

SubsonicLyricsProvider::SubsonicLyricsProvider(std::shared_ptr<SubsonicClient> client) : client_(std::move(client)) {}

// Decides whether a failure counts as "no lyrics here". In fetchLyrics a miss on the structured
// call leads on to the plain one, and a miss on the plain call gives an empty answer.
bool SubsonicLyricsProvider::isMiss(const SubsonicClientError& error)
{
    using Kind = SubsonicClientError::Kind;
    switch (error.kind) {
    case Kind::badStatus:
        // Not found, method not allowed and not implemented: the server lacks the lyrics or the
        // call. Another status, such as 500, is a real failure.
        return error.httpStatus == 404 || error.httpStatus == 405 || error.httpStatus == 501;
    case Kind::apiError:
        // An API error that came without a code is not a miss.
        return error.apiCode && (*error.apiCode == 0 || *error.apiCode == 30 || *error.apiCode == 70);
    case Kind::notConfigured:
    case Kind::decodingFailed:
        return true;
    default:
        return false;
    }
}

// The number in the label depends on the kind: status 503 gives "subsonic-http(503)", and an API
// error without a code gives "subsonic-api(nil)".
QString SubsonicLyricsProvider::debugLabel(const SubsonicClientError& error)
{
    using Kind = SubsonicClientError::Kind;
    switch (error.kind) {
    case Kind::badStatus:
        return QStringLiteral("subsonic-http(%1)").arg(error.httpStatus);
    case Kind::apiError:
        return QStringLiteral("subsonic-api(%1)")
            .arg(error.apiCode ? QString::number(*error.apiCode) : QStringLiteral("nil"));
    case Kind::timedOut:
    case Kind::transport:
    case Kind::cancelled:
        // Failures of the transfer itself carry the network layer's number.
        return QStringLiteral("subsonic-api(%1)").arg(error.code());
    case Kind::notConfigured:
        return QStringLiteral("subsonic-notConfigured");
    case Kind::invalidServerURL:
        return QStringLiteral("subsonic-invalidServerURL");
    case Kind::insecureServerURL:
        return QStringLiteral("subsonic-insecureServerURL");
    case Kind::responseTooLarge:
        return QStringLiteral("subsonic-responseTooLarge");
    case Kind::decodingFailed:
        return QStringLiteral("subsonic-decodingFailed");
    case Kind::certificateNotTrusted:
        return QStringLiteral("subsonic-certificateNotTrusted");
    }
    // Reached just for a kind without a case above. The switch has no default, so a compiler can
    // warn when a new kind is not handled.
    return QStringLiteral("subsonic-SubsonicClientError");
}

std::optional<Error> SubsonicLyricsProvider::providerError(const SubsonicClientError& error)
{
    // Without this test a cancelled request would be reported as a network error, since isMiss
    // does not cover it.
    if (error.kind == SubsonicClientError::Kind::cancelled) {
        return LyricsCancellation::error();
    }
    if (isMiss(error)) {
        return std::nullopt;
    }
    return LyricsProviderError::network(debugLabel(error)).toError();
}

// Collects the lines twice in one pass, with and without times, and picks a list at the end. None
// comes back when no line has text, so that fetchLyrics can try the plain lyrics.
std::optional<LyricsResult> SubsonicLyricsProvider::result(const SubsonicStructuredLyrics& lyrics,
                                                           const QString& fallbackTitle)
{
    const QList<SubsonicLyricLine> entries = lyrics.line.value_or(QList<SubsonicLyricLine>());
    if (entries.isEmpty()) {
        return std::nullopt;
    }
    // A positive offset makes the lyrics appear sooner.
    const double offset = lyrics.offset ? double(*lyrics.offset) / 1000.0 : 0.0;
    QList<LyricLine> timed;
    QList<LyricLine> plain;
    for (const SubsonicLyricLine& entry : entries) {
        const QString text = entry.value.value_or(QString()).trimmed();
        if (text.isEmpty()) {
            continue;
        }
        // Ids are numbered by the lines kept, so skipped blank lines leave no gap.
        plain.append(LyricLine{QStringLiteral("sub-%1").arg(plain.size()), 0, text, std::nullopt, std::nullopt});
        if (entry.start) {
            // Times go from milliseconds to seconds, less the offset: start 12000 with offset 500
            // gives 11.5. Start 200 with the same offset would be -0.3 and is held at 0.
            const double at = std::max(0.0, double(*entry.start) / 1000.0 - offset);
            timed.append(LyricLine{QStringLiteral("sub-%1").arg(timed.size()), at, text, std::nullopt, std::nullopt});
        }
    }
    LyricsResult result;
    result.title = lyrics.displayTitle.value_or(fallbackTitle);
    result.artist = lyrics.displayArtist;
    result.provider = LyricsProvider::subsonic;
    // Timed lines are used when the server calls them synced, every kept line has a start and the
    // times never go back; equal times are fine. One line without a start turns the whole text
    // plain, as using the timed list would lose that line.
    const bool synced = lyrics.synced.value_or(false) && !timed.isEmpty() && timed.size() == plain.size()
                        && std::is_sorted(timed.cbegin(), timed.cend(), [](const LyricLine& a, const LyricLine& b) {
                               return a.timeSeconds < b.timeSeconds;
                           });
    if (synced) {
        result.lines = timed;
        result.isSynced = true;
    } else {
        if (plain.isEmpty()) {
            return std::nullopt;
        }
        result.lines = plain;
        result.isSynced = false;
    }
    return result;
}

// The plain call may still deliver LRC text with time stamps, so that is tried before the text is
// cut into untimed lines.
std::optional<LyricsResult> SubsonicLyricsProvider::resultFromPlainText(const QString& text, const QString& title,
                                                                        const std::optional<QString>& artist)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    LyricsResult result;
    result.title = title;
    result.artist = artist;
    result.provider = LyricsProvider::subsonic;
    const QList<LyricLine> parsed = LRCParser::parse(trimmed);
    // At least one time above 0 is asked for, because lines that all stand at 0 carry no usable
    // timing.
    const bool timed = std::any_of(parsed.cbegin(), parsed.cend(), [](const LyricLine& l) { return l.timeSeconds > 0; });
    if (parsed.size() >= 2 && timed) {
        result.lines = parsed;
        result.isSynced = true;
        return result;
    }
    for (const QString& piece : trimmed.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (!line.isEmpty()) {
            result.lines.append(LyricLine{QStringLiteral("sub-plain-%1").arg(result.lines.size()), 0, line,
                                          std::nullopt, std::nullopt});
        }
    }
    if (result.lines.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

QCoro::Task<LyricsFetchResult> SubsonicLyricsProvider::fetchLyrics(LyricsTrackContext context, std::stop_token token)
{
    if (context.source != LyricsSource::subsonic) {
        co_return std::optional<LyricsResult>();
    }
    const QString title = context.title.trimmed();
    if (title.isEmpty()) {
        co_return std::optional<LyricsResult>();
    }
    // A share of its own keeps the client alive across the waits, whatever happens to the provider
    // meanwhile.
    const std::shared_ptr<SubsonicClient> client = client_;
    // For Subsonic tracks videoID holds the server's song id, as mapSongToTrack sets it. Without
    // one the structured call is skipped.
    const QString songID = context.videoID.value_or(QString()).trimmed();
    if (!songID.isEmpty()) {
        if (token.stop_requested()) {
            co_return tl::unexpected(LyricsCancellation::error());
        }
        const SubsonicResult<std::optional<SubsonicStructuredLyrics>> structured =
            co_await client->getLyricsBySongId(songID, token);
        // Cancellation is looked at again after each wait, before the answer is judged, so a
        // cancelled fetch reports neither lyrics nor another failure.
        if (token.stop_requested()) {
            co_return tl::unexpected(LyricsCancellation::error());
        }
        if (!structured) {
            // A real failure ends the fetch here without trying the plain call; a miss falls
            // through to it.
            if (const std::optional<Error> error = providerError(structured.error())) {
                co_return tl::unexpected(*error);
            }
        } else if (*structured) {
            if (std::optional<LyricsResult> built = result(**structured, title)) {
                co_return built;
            }
        }
    }
    if (token.stop_requested()) {
        co_return tl::unexpected(LyricsCancellation::error());
    }
    const SubsonicResult<std::optional<SubsonicLyrics>> plain = co_await client->getLyrics(context.artist, title, token);
    if (token.stop_requested()) {
        co_return tl::unexpected(LyricsCancellation::error());
    }
    if (!plain) {
        if (const std::optional<Error> error = providerError(plain.error())) {
            co_return tl::unexpected(*error);
        }
        co_return std::optional<LyricsResult>();
    }
    // Two things can be absent: the whole record, or just its text.
    if (!*plain || !(*plain)->value) {
        co_return std::optional<LyricsResult>();
    }
    const SubsonicLyrics& lyrics = **plain;
    // The server's own title and artist go before those of the playing track.
    co_return resultFromPlainText(*lyrics.value, lyrics.title.value_or(title),
                                  lyrics.artist ? lyrics.artist : context.artist);
}

} // namespace larkspin
