// libFuzzer target: any bytes, read as UTF-8, as the Spotify app's now-playing
// reply, as a kernel process-table line, as a token endpoint's answer (the
// first byte picks the status) and as a sign-in callback address.
// Nothing may crash or hang, and every accepted reading keeps the checks'
// promises: a known state, cut texts, checked addresses, times of 0 or more.
#include "core/Text.h"
#include "sources/spotify/ProcStatPolicy.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/spotify/SpotifyAuthPolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const std::optional<larkspin::SpotifyAppNowPlaying>& r)
{
    using namespace larkspin;
    if (!r) {
        return;
    }
    const bool knownState = r->state == QLatin1String("playing") || r->state == QLatin1String("paused")
        || r->state == QLatin1String("stopped");
    if (!knownState || Text::graphemeCount(r->title) > 512 || Text::graphemeCount(r->artist) > 256
        || Text::graphemeCount(r->album) > 256 || !(r->position >= 0) || !(r->duration >= 0)
        || !std::isfinite(r->position) || !std::isfinite(r->duration)
        || (!r->trackURI.isEmpty() && !SpotifyAppPolicy::isValidTrackURI(r->trackURI))
        || (!r->artworkURL.isEmpty() && !SpotifyAppPolicy::safeArtworkURL(r->artworkURL))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace larkspin;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    check(SpotifyAppPolicy::parseNowPlaying(text));
    SpotifyAppPolicy::volumeFraction(text);

    const std::optional<ProcStatPolicy::Entry> entry = ProcStatPolicy::parse(bytes);
    if (entry && entry->pid <= 0) {
        std::abort();
    }
    if (ProcStatPolicy::isAlive(entry, entry ? entry->pid : 1, QStringLiteral("Spotify"))
        && (!entry || entry->name != QLatin1String("Spotify") || entry->state == 'Z')) {
        std::abort();
    }
    const int status = size > 0 ? (data[0] % 2 == 0 ? 200 : 400 + data[0] % 200) : 200;
    const Result<SpotifyAuthPolicy::TokenResponse> token = SpotifyAuthPolicy::tokenAnswer(status, bytes);
    if (token && (token->accessToken.isEmpty() || !(token->expiresIn >= 0)
                  || token->expiresIn > SpotifyAuthPolicy::maxExpiresInSeconds)) {
        std::abort();
    }
    const QUrl callback(QStringLiteral("larkspin://spotify-callback?") + text);
    for (const char* name : {"state", "code", "error"}) {
        const std::optional<QString> item = SpotifyAuthPolicy::callbackItem(callback, QString::fromLatin1(name));
        if (item && item->isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
