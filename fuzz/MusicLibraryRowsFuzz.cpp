// libFuzzer target: any bytes as the Music app's reply to a track-list
// script. The row reader answers without a crash or a hang, keeps to its row
// bound and its field lengths, gives every track a title and an ID, and the
// de-duplication keeps no two tracks of one title, artist and video ID.
#include "core/async/TextLengthPolicy.h"
#include "sources/music/MusicLibraryReplies.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <tuple>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace Replies = larkspin::MusicLibraryReplies;
    using larkspin::TextLengthPolicy::maxLength;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<larkspin::Track> tracks = Replies::parseTrackRows(reply);
    if (tracks.size() > Replies::maxRows || tracks.size() > reply.count(u'\n') + 1) {
        std::abort();
    }
    for (const larkspin::Track& track : tracks) {
        if (track.title.isEmpty() || track.id.isEmpty() || track.title.size() > maxLength
            || track.artist.size() > maxLength || track.videoID.size() > maxLength || track.id.size() > maxLength) {
            std::abort();
        }
    }
    const QList<larkspin::Track> kept = Replies::dedupeTracks(tracks);
    if (kept.size() > tracks.size() || (tracks.size() > 0 && kept.isEmpty())) {
        std::abort();
    }
    if (tracks.size() >= 2) {
        std::set<std::tuple<QString, QString, QString>> keys;
        for (const larkspin::Track& track : kept) {
            if (!keys.emplace(track.title.toLower(), track.artist.toLower(), track.videoID.toLower()).second) {
                std::abort();
            }
        }
    }
    (void)Replies::readSearchResults(reply);
    (void)Replies::readPreview(reply);
    return 0;
}
