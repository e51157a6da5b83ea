// Feeds arbitrary bytes to the bridge's frame decoder in uneven pieces, and
// every decoded body to the message and tab-state decoders.
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace larkspin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FrameDecoder decoder{YouTubeBridgeConstants::kMaximumFrameBytes};
    // The first byte picks the piece size, so a frame is split across appends.
    const qsizetype step = size > 0 ? 1 + data[0] % 17 : 1;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        decoder.append(bytes.mid(at, step));
        bool failed = false;
        for (;;) {
            auto next = decoder.next();
            if (std::holds_alternative<LengthPrefixedJSON::FrameError>(next)) {
                failed = true;
                break;
            }
            if (!std::holds_alternative<QByteArray>(next)) {
                break;
            }
            const QByteArray& body = std::get<QByteArray>(next);
            if (auto message = YouTubeBridgeMessage::fromJsonBytes(body)) {
                (void)message->toJsonBytes();
                if (message->state) {
                    (void)message->state->sanitized().toJson();
                }
            }
            const auto object = QJsonDocument::fromJson(body).object();
            if (auto state = YouTubeTabState::fromJson(object)) {
                (void)state->sanitized();
            }
        }
        if (failed) {
            break;
        }
    }
    return 0;
}
