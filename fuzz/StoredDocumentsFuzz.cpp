// Feeds arbitrary bytes to the readers of the JSON documents the app keeps:
// the now-playing record, tracks, playlists and the settings file. They must
// answer a value or an error and never crash or hang.
#include "core/json/JsonRead.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "settings/SettingsFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (auto object = larkspin::JsonRead::parseObject(bytes)) {
        if (auto state = larkspin::PlayerState::fromJson(*object)) {
            (void)state->toJson();
        }
        (void)larkspin::Track::fromJson(*object);
        qsizetype skipped = 0;
        (void)larkspin::Playlist::fromJson(*object, 0.0, &skipped);
    }
    (void)larkspin::SettingsFile::decode(bytes);
    return 0;
}
