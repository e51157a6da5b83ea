#pragma once

#include <QString>

namespace larkspin {

// What the YouTube mode lacks; every case but ok selects the status lines the
// panel shows instead of a track.
enum class YouTubeModeStatus {
    ok,
    extensionDisabled,
    notConnected,
    noTab,
    noVideo,
    autoplayBlocked,
    mutedByPolicy,
    tabSuspended,
};

// The case name, as log lines print it (for example "noTab").
inline QString toString(YouTubeModeStatus status)
{
    switch (status) {
    case YouTubeModeStatus::ok:
        return QStringLiteral("ok");
    case YouTubeModeStatus::extensionDisabled:
        return QStringLiteral("extensionDisabled");
    case YouTubeModeStatus::notConnected:
        return QStringLiteral("notConnected");
    case YouTubeModeStatus::noTab:
        return QStringLiteral("noTab");
    case YouTubeModeStatus::noVideo:
        return QStringLiteral("noVideo");
    case YouTubeModeStatus::autoplayBlocked:
        return QStringLiteral("autoplayBlocked");
    case YouTubeModeStatus::mutedByPolicy:
        return QStringLiteral("mutedByPolicy");
    case YouTubeModeStatus::tabSuspended:
        return QStringLiteral("tabSuspended");
    }
    return QStringLiteral("notConnected");
}

} // namespace larkspin
