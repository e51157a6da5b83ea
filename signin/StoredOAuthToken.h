#pragma once

#include "core/async/Clock.h"

#include <QString>

#include <optional>

namespace larkspin {

// One Google sign-in token as the sign-in service uses it. Only the refresh
// token is ever persisted (by KeychainTokenStore); the rest lives in memory.
struct StoredOAuthToken {
    QString accessToken;
    std::optional<QString> refreshToken;
    Clock::TimePoint expiresAt;
    std::optional<QString> email;

    bool operator==(const StoredOAuthToken&) const = default;
};

} // namespace larkspin
