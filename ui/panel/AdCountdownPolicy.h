#pragma once

#include "bridge/wire/YouTubeTabState.h"

#include <QString>

#include <optional>

// What the panel shows while the YouTube tab plays an ad: the countdown
// cover's ring, lines and skip offer, the titles in place of the song's, and
// which of its own controls rest. Pure functions of one input.
namespace larkspin::AdCountdownPolicy {

// How the Open YouTube button can reach the ad: its tab itself, or only the
// browser in front.
enum class OpenYouTube { showsTab, frontsSafari };

enum class SkipStatus { hidden, counting, available };

struct Input {
    bool isAdPlaying = false;
    bool tabIsOnVideo = false;
    bool isPaused = false;
    double adPosition = 0;
    double adLength = 0;
    std::optional<QString> heldVideoID;
    QString heldTitle;
    QString heldSubtitle;
    std::optional<QString> tabVideoID;
    bool songChangePending = false;
    std::optional<QString> pendingVideoID;
    std::optional<QString> nextTitle;
    std::optional<QString> nextSubtitle;
    YouTubeAdSkip skip = YouTubeAdSkip::none;
    std::optional<int> skipIn;
    OpenYouTube openYouTube = OpenYouTube::showsTab;

    bool operator==(const Input&) const = default;
};

struct Presentation {
    QString ringLabel;
    std::optional<QString> timeLeft;
    std::optional<double> progress;
    QString coverLine;
    bool resumes = false;
    QString title;
    QString subtitle;
    bool showsHeart = false;
    bool seekBarRests = true;
    bool speedDisabled = true;
    bool lyricsDisabled = true;
    QString accessibilityLabel;
    SkipStatus skipStatus = SkipStatus::hidden;
    std::optional<QString> skipLine;
    bool offersOpenYouTube = false;
    QString openYouTubeHelp;

    bool operator==(const Presentation&) const = default;
};

struct Clock {
    int left = 0;
    int total = 0;
    bool operator==(const Clock&) const = default;
};

struct SkipOffer {
    SkipStatus status = SkipStatus::hidden;
    std::optional<QString> line;
    bool operator==(const SkipOffer&) const = default;
};

std::optional<Presentation> presentation(const Input& input);
// The video that plays after the ad; none when it cannot be told.
std::optional<QString> comingVideoID(const Input& input);
// False for a placeholder ("", "loading", "loading...", "loading…", "youtube",
// "youtube music", trimmed and ignoring case).
bool isSong(const QString& title);
std::optional<Clock> clock(double position, double length);
QString spoken(int seconds);
QString timeLabel(int seconds);
SkipOffer skipOffer(const Input& input);

// The line to announce when the cover shows `now`, having shown `before`
// (none: the cover just appeared): a skip line whose status is new and not
// hidden.
std::optional<QString> announcement(std::optional<SkipStatus> before, const Presentation& now);

} // namespace larkspin::AdCountdownPolicy
