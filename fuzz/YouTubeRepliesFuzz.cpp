// libFuzzer target for what Google, the token backend and the YouTube Data
// API hand the app: the first byte picks a reader, the rest is its input.
// Every reader must finish without a crash or a hang and keep the promises
// checked below.
#include "sources/youtube/GoogleTokenPolicy.h"
#include "sources/youtube/YouTubeRequestPolicy.h"
#include "sources/youtube/YouTubeResponses.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace larkspin;

namespace {

void check(bool promise)
{
    if (!promise) {
        std::abort();
    }
}

// Decoding is all or nothing and a pure function of the bytes.
template <typename Decode>
void model(Decode decode, const QByteArray& bytes)
{
    const bool first = decode(bytes).has_value();
    check(decode(bytes).has_value() == first);
}

void tokenAnswers(const QByteArray& bytes)
{
    using GoogleTokenPolicy::TokenContext;
    for (int status : {200, 400, 401, 404, 429, 503}) {
        for (TokenContext context : {TokenContext::exchange, TokenContext::refresh}) {
            const YouTubeResult<GoogleTokenPolicy::TokenResponse> read =
                GoogleTokenPolicy::readAnswer(status, bytes, context);
            if (read) {
                check(status == 200 && read->expiresIn >= 0);
                continue;
            }
            const YouTubeError& error = read.error();
            // Only an error body the server wrote in words gives the grant up.
            if (error.definiteRefusal) {
                check(context == TokenContext::refresh && error.kind == YouTubeError::Kind::refreshFailed);
                check(GoogleTokenPolicy::decodeErrorResponse(bytes).has_value());
                check(status != 429 && status < 500);
            }
            check(context == TokenContext::refresh || error.kind == YouTubeError::Kind::tokenFailed
                  || error.kind == YouTubeError::Kind::betaAccessOnly);
        }
    }
}

void errorAnswers(const QByteArray& bytes)
{
    const QUrl search(QStringLiteral("https://backend.example/api/youtube/search"));
    for (int status : {400, 401, 403, 404, 429, 500}) {
        const YouTubeError backend = YouTubeRequestPolicy::backendError(status, bytes, search).error;
        const YouTubeError direct = YouTubeRequestPolicy::dataApiError(status, bytes).error;
        for (const YouTubeError& error : {backend, direct}) {
            // Every answer maps to a catalogue error with a payload where one is due.
            check(error.kind == YouTubeError::Kind::notAuthorized || error.kind == YouTubeError::Kind::betaAccessOnly
                  || ((error.kind == YouTubeError::Kind::quotaLimited
                       || error.kind == YouTubeError::Kind::requestFailed)
                      && error.reason && !error.reason->isEmpty()));
            YouTubeRequestPolicy::searchRefusal(error);
        }
    }
}

void idToken(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<QString> email = GoogleTokenPolicy::emailFromIDToken(text)) {
        check(text.contains(u'.'));
    }
}

void remaining(const QByteArray& bytes)
{
    if (const std::optional<int> count = YouTubeSearchFallbackPolicy::parseRemaining(QString::fromUtf8(bytes))) {
        check(*count >= 0 && *count <= YouTubeSearchFallbackPolicy::maxRemaining);
    }
    if (const std::optional<QUrl> url = YouTubeSearchFallbackPolicy::webSearchURL(QString::fromUtf8(bytes))) {
        check(url->isValid() && !url->query(QUrl::FullyEncoded).contains(u'+'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 11) {
    case 0: model(&YouTubeResponses::decodeSearchList, bytes); break;
    case 1: model(&YouTubeResponses::decodeVideosList, bytes); break;
    case 2: model(&YouTubeResponses::decodePlaylistList, bytes); break;
    case 3: model(&YouTubeResponses::decodePlaylistItems, bytes); break;
    case 4: model(&YouTubeResponses::decodeChart, bytes); break;
    case 5: model(&YouTubeResponses::decodeGoogleError, bytes); break;
    case 6: model(&YouTubeResponses::decodeBackendError, bytes); break;
    case 7: tokenAnswers(bytes); break;
    case 8: errorAnswers(bytes); break;
    case 9: idToken(bytes); break;
    default: remaining(bytes); break;
    }
    return 0;
}
