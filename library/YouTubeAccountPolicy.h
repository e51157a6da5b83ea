#pragma once

#include "core/Playlist.h"
#include "library/YouTubeAccount.h"
#include "sources/youtube/YouTubeError.h"

#include <QString>

#include <optional>

// What the YouTube account side of the playlist store shows and builds: the
// failure texts of a sign-in and of a fetch, and the two lists it makes
// itself (the liked videos and the top-songs chart).
namespace larkspin::YouTubeAccountPolicy {

// "<prefix>: <reason>. <description>" with what is there, or "<prefix>.".
QString authMessage(const QString& prefix, const std::optional<QString>& reason,
                    const std::optional<QString>& description);
QString authDeniedMessage(const std::optional<QString>& reason, const std::optional<QString>& description);
// Why no sign-in is offered in a build without a Google client ID, in the
// user's words (the setting's name means nothing to them).
QString noSignInKeyLine();
// The text of a failed sign-in; none for a cancelled one, which shows nothing.
std::optional<QString> signInErrorMessage(const YouTubeError& error);
QString fetchErrorMessage(const YouTubeError& error);

// The question before a sign-out, wherever it is asked.
struct SignOutQuestion {
    QString message;
    QString detail;
    QString action;
};
SignOutQuestion signOutQuestion();

// "Liked on YouTube", thumbnail of its first video.
Playlist likedList(const QList<Track>& items, double fetchedAt);
// "yt-chart-<region>", "Top 100 · <title without a leading "Top 100 Songs ">".
Playlist chartList(const YouTubeAccount::Chart& chart, double fetchedAt);

} // namespace larkspin::YouTubeAccountPolicy
