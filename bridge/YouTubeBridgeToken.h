#pragma once

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QString>

#include <optional>

namespace larkspin {

// The token the bridge's frames carry and every incoming frame must show.
class YouTubeBridgeToken {
public:
    // `configured` empty: the build's bridge token.
    explicit YouTubeBridgeToken(QString configured) : configured_(std::move(configured)) {}

    QString text() const { return configured_.isEmpty() ? YouTubeBridgeConstants::token() : configured_; }
    bool matches(const std::optional<QString>& token) const
    {
        if (!token) {
            return false;
        }
        return configured_.isEmpty() ? YouTubeBridgeConstants::tokenMatches(*token) : *token == configured_;
    }
    // A frame of this type, signed and stamped.
    YouTubeBridgeMessage frame(YouTubeBridgeMessageType type, qint64 nowMs) const
    {
        YouTubeBridgeMessage m;
        m.type = type;
        m.token = text();
        m.timestampMs = nowMs;
        return m;
    }

private:
    QString configured_;
};

} // namespace larkspin
