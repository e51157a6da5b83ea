#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "safari-extension/SafariExtensionHost.h"

#include <memory>
#include <optional>

namespace larkspin {

// The extension's memory of one page object that has spoken to it. Shared
// by the registry and whatever is handling the page's message, so a record
// pruned meanwhile stays usable until that message is done.
struct PageRecord {
    explicit PageRecord(std::shared_ptr<SafariPage> p) : page(std::move(p)) {}

    std::shared_ptr<SafariPage> page;
    std::optional<QString> tabUUID; // only ever a non-empty text
    std::optional<QString> lastURL;
    bool didSendConnectedBootstrap = false;
    qint64 lastMessageAtMs = 0;
    qint64 lastFocusAtMs = 0;
    qint64 lastStateAtMs = 0;
    qint64 lastPlayingBecameTrueAtMs = 0;
    std::optional<YouTubeTabState> lastState;
    std::optional<QString> lastForwardedSignature;
    qint64 lastForwardedTimeBucket = -1;
    qint64 lastForwardedAtMs = 0;

    qint64 activityAtMs() const { return std::max({lastMessageAtMs, lastFocusAtMs, lastStateAtMs}); }
};

using PageID = const SafariPage*;

} // namespace larkspin
