#pragma once

#include <QString>

#include <optional>

namespace larkspin {

enum class YouTubePlaybackStatus { playing, paused, buffering, ended, notFound };

QString youTubePlaybackStatusText(YouTubePlaybackStatus status);
std::optional<YouTubePlaybackStatus> youTubePlaybackStatusFromText(const QString& text);

// The simplified reading of a tab state that the settings and the status
// lines use.
struct YouTubePlaybackState {
    YouTubePlaybackStatus status = YouTubePlaybackStatus::notFound;
    bool isPlaying = false;
    double currentTime = 0;
    double duration = 0;
    QString videoID;
    qint64 updatedAtMs = 0;

    bool operator==(const YouTubePlaybackState&) const = default;
};

} // namespace larkspin
