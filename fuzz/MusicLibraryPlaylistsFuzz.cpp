// libFuzzer target: any bytes as the Music app's reply to the playlist
// script. The reader answers without a crash or a hang, keeps to its row
// bound and its field lengths, stamps every playlist with the time given and
// sorts them by title.
#include "core/async/TextLengthPolicy.h"
#include "sources/music/MusicLibraryReplies.h"

#include <QCollator>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace Replies = larkspin::MusicLibraryReplies;
    using larkspin::TextLengthPolicy::maxLength;
    constexpr double kFetchedAt = 1'700'000'000.5;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<larkspin::Playlist> playlists = Replies::readPlaylists(reply, kFetchedAt);
    if (playlists.size() > Replies::maxRows || playlists.size() > reply.count(u'\n') + 1) {
        std::abort();
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const larkspin::Playlist& playlist = playlists.at(i);
        if (playlist.fetchedAt != kFetchedAt || playlist.id.size() > maxLength || playlist.title.size() > maxLength) {
            std::abort();
        }
        if (i > 0 && collator.compare(playlists.at(i - 1).title, playlist.title) > 0) {
            std::abort();
        }
    }
    return 0;
}
