// libFuzzer target: any bytes as every Web API answer the client decodes (the
// profile, the three page kinds, the search answer, the liked-state flags),
// as a 403's body and as a Retry-After header. Nothing may crash or hang;
// every converted track keeps the conversion's promises (a valid track or
// episode URI in id, videoID and sourceURL, an artwork address that is empty
// or on the image hosts), a refusal reason without a message is never empty
// and at most 240 characters, and a wait is at least 1 s.
#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/spotify/SpotifyWebAPIModels.h"
#include "sources/spotify/SpotifyWebAPIPolicy.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace larkspin;

void check(const QList<Track>& tracks)
{
    for (const Track& track : tracks) {
        if (!SpotifyAppPolicy::isValidTrackURI(track.id) || track.id != track.videoID || track.id != track.sourceURL
            || (!track.artworkURL.isEmpty() && !SpotifyAppPolicy::safeArtworkURL(track.artworkURL))
            || track.artworkURL != track.thumbnailURL) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    namespace Models = SpotifyWebAPIModels;

    (void)Models::decodeUserProfile(bytes);
    if (const auto page = Models::decodeSavedTrackPage(bytes)) {
        check(Models::toTracks(page->items));
    }
    if (const auto page = Models::decodePlaylistTrackPage(bytes)) {
        check(Models::toTracks(page->items));
    }
    (void)Models::decodePlaylistPage(bytes);
    if (const auto found = Models::decodeSearchTracks(bytes)) {
        check(Models::toTracks(*found));
    }
    (void)Models::decodeSavedFlags(bytes);

    const QString reason = SpotifyWebAPIPolicy::forbiddenReason(bytes);
    if (!Models::errorBodyMessage(bytes) && (reason.isEmpty() || reason.size() > 240)) {
        std::abort();
    }
    const double wait = SpotifyWebAPIPolicy::retryAfterSeconds(QString::fromUtf8(bytes));
    if (!(wait >= 1)) {
        std::abort();
    }
    return 0;
}
