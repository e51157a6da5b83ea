#pragma once

#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

// The next steps offered when the surface's source cannot answer a query
// (Spotify not connected, YouTube signed out or out of searches), their
// titles, the line about the daily limit, and the two Spotify search
// addresses. Pure.
namespace larkspin::QuickSearchNextStepPolicy {

enum class Step { searchSpotifyApp, connectSpotify, searchAppleMusicInstead, signInYouTube };
enum class SourceKind { youtube, spotify, other };

struct Context {
    SourceKind source = SourceKind::other;
    QString query;
    bool spotifyConnected = false;
    bool appleMusicConnected = false;
    bool youtubeSignedIn = false;
    // The build carries a Google client ID; without one no sign-in step is offered.
    bool youtubeCanSignIn = true;
    std::optional<YouTubeSearchFallbackPolicy::Refusal> youtubeRefusal;
};

// Grapheme clusters of a step title's query before it is cut with "…".
inline constexpr qsizetype kTitleQueryCharacters = 40;

const std::array<Step, 4>& allSteps();
QString toString(Step step);
std::optional<Step> stepFromString(QStringView text);

QList<Step> steps(const Context& context);
// The source's steps start with an account to sign in to or connect (its
// own line about why it cannot search then says no more than they do).
bool asksForAccount(const Context& context);
QString title(Step step, const QString& query);
std::optional<QString> limitReasonLine(YouTubeSearchFallbackPolicy::Refusal refusal);
// "spotify:search:<query>" and the web player's search page; none for a
// blank query. The query is cut to 120 grapheme clusters and everything but
// letters, digits and "-._~" is percent-encoded.
std::optional<QUrl> spotifyAppSearchURL(const QString& query);
std::optional<QUrl> spotifyWebSearchURL(const QString& query);

} // namespace larkspin::QuickSearchNextStepPolicy
