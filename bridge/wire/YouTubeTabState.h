#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// Skip state of an advertisement playing in the page.
enum class YouTubeAdSkip { none, countdown, available };

QString youTubeAdSkipText(YouTubeAdSkip skip);
// Exact, case-sensitive match of "none", "countdown" or "available".
std::optional<YouTubeAdSkip> youTubeAdSkipFromText(const QString& text);

// One YouTube page's snapshot as a relay reports it. A plain value: copied
// whenever it is stored or sent.
struct YouTubeTabState {
    std::optional<QString> uuid;
    QString url;
    std::optional<QString> videoID;
    QString title;
    std::optional<QString> channel;
    double duration = 0;
    double currentTime = 0;
    bool playing = false;
    bool isAdPlaying = false;
    YouTubeAdSkip adSkip = YouTubeAdSkip::none;
    std::optional<int> adSkipIn;
    qint64 readyState = 0;
    double volume = 0;
    bool muted = false;
    double playbackRate = 1;
    std::optional<QString> repeatMode;
    bool captionsEnabled = false;
    bool theaterEnabled = false;
    bool fullscreenEnabled = false;
    std::optional<QString> eventReason;
    std::optional<QString> eventOrigin;
    std::optional<QString> playbackPolicy;
    std::optional<QString> pauseDiagnostic;
    std::optional<qint64> lastUserPauseAtMs;
    qint64 seq = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> tabId;
    std::optional<qint64> csVersion;

    YouTubeTabState() = default;
    // Stores the fields as given, except that the ad-skip pair is brought
    // within its invariants: no skip state without an advertisement, and a
    // countdown only while the state is `countdown` and it is a whole 1...600.
    YouTubeTabState(std::optional<QString> uuid, QString url, std::optional<QString> videoID,
                    QString title, std::optional<QString> channel, double duration,
                    double currentTime, bool playing, bool isAdPlaying, YouTubeAdSkip adSkip,
                    std::optional<double> adSkipIn, qint64 readyState, double volume, bool muted,
                    double playbackRate, std::optional<QString> repeatMode, bool captionsEnabled,
                    bool theaterEnabled, bool fullscreenEnabled, std::optional<QString> eventReason,
                    std::optional<QString> eventOrigin, std::optional<QString> playbackPolicy,
                    std::optional<QString> pauseDiagnostic, std::optional<qint64> lastUserPauseAtMs,
                    qint64 seq, qint64 updatedAtMs, std::optional<qint64> tabId,
                    std::optional<qint64> csVersion);

    bool operator==(const YouTubeTabState&) const = default;

    static YouTubeAdSkip adSkipFrom(const std::optional<QString>& text, bool isAdPlaying);
    static std::optional<int> adSkipSeconds(std::optional<double> value, YouTubeAdSkip adSkip);

    // A copy whose long texts are cut to their limits, counted in
    // user-perceived characters.
    YouTubeTabState sanitized() const;

    // Fails when a time, the volume or the rate is not finite.
    Result<QJsonObject> toJson() const;
    static Result<YouTubeTabState> fromJson(const QJsonObject& object);
};

} // namespace larkspin
