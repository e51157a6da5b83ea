#pragma once

#include <QString>

#include <optional>

namespace larkspin {

// The status lines the panel shows instead of a track, with an optional
// button under them.
struct StatusDisplay {
    enum class OpenAction {
        openSpotify,
        openYouTube,
        showYouTubeTab,
    };

    QString primary;
    std::optional<QString> secondary;
    std::optional<OpenAction> action;
    bool isIdle = false;

    // All four fields equal; an absent text or action equals only another
    // absent one.
    bool operator==(const StatusDisplay&) const = default;
};

} // namespace larkspin
