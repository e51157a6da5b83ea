/*
 * Decides which follow-up actions quick search offers beside a query, and words them. The
 * functions keep no state besides a constant list of steps: the answer follows from the Context or
 * the arguments alone. steps() chooses by source and account, title() labels a chosen step, and
 * toString() with stepFromString() turns a step into text and back. The search links are left to
 * the Spotify opener.
 */
#include "search/QuickSearchNextStepPolicy.h"

#include "core/Text.h"
#include "sources/spotify/SpotifySearchOpener.h"

namespace larkspin::QuickSearchNextStepPolicy {

using YouTubeSearchFallbackPolicy::Refusal;

// stepFromString() searches this list, so a step left out of it could be written as text but not
// read back.
const std::array<Step, 4>& allSteps()
{
    static const std::array<Step, 4> all{Step::searchSpotifyApp, Step::connectSpotify,
                                         Step::searchAppleMusicInstead, Step::signInYouTube};
    return all;
}

QString toString(Step step)
{
    switch (step) {
    case Step::searchSpotifyApp:
        return QStringLiteral("searchSpotifyApp");
    case Step::connectSpotify:
        return QStringLiteral("connectSpotify");
    case Step::searchAppleMusicInstead:
        return QStringLiteral("searchAppleMusicInstead");
    case Step::signInYouTube:
        return QStringLiteral("signInYouTube");
    }
    return {};
}

// The match is exact, letter case included; unknown or empty text gives none.
std::optional<Step> stepFromString(QStringView text)
{
    for (Step step : allSteps()) {
        if (text == toString(step))
            return step;
    }
    return std::nullopt;
}

QList<Step> steps(const Context& context)
{
    if (context.query.trimmed().isEmpty())
        return {};
    switch (context.source) {
    case SourceKind::youtube:
        // Being signed out is settled first, so a refusal is not looked at then. When no sign-in
        // can start, no step is offered.
        if (!context.youtubeSignedIn)
            return context.youtubeCanSignIn ? QList<Step>{Step::signInYouTube} : QList<Step>{};
        // Only the two limits lead to Apple Music, and only when it is connected; another refusal
        // offers nothing.
        if (context.appleMusicConnected
            && (context.youtubeRefusal == Refusal::personalLimit || context.youtubeRefusal == Refusal::sharedLimit))
            return {Step::searchAppleMusicInstead};
        return {};
    case SourceKind::spotify: {
        if (context.spotifyConnected)
            return {};
        QList<Step> out{Step::searchSpotifyApp, Step::connectSpotify};
        if (context.appleMusicConnected)
            out.append(Step::searchAppleMusicInstead);
        return out;
    }
    case SourceKind::other:
        return {};
    }
    return {};
}

// Looks at neither the query nor youtubeCanSignIn, so it can be true while steps() is empty, as
// with a blank query when signed out.
bool asksForAccount(const Context& context)
{
    switch (context.source) {
    case SourceKind::youtube:
        return !context.youtubeSignedIn;
    case SourceKind::spotify:
        return !context.spotifyConnected;
    case SourceKind::other:
        return false;
    }
    return false;
}

QString title(Step step, const QString& query)
{
    switch (step) {
    case Step::searchSpotifyApp: {
        QString trimmed = query.trimmed();
        // Counted in graphemes, so an emoji or accented letter is not cut in half. The ellipsis
        // takes one place: with a limit of 10, a query of 12 keeps 9 and the mark.
        if (Text::graphemeCount(trimmed) > kTitleQueryCharacters)
            trimmed = Text::graphemeLeft(trimmed, kTitleQueryCharacters - 1) + u'…';
        return QStringLiteral("Search Spotify for “") + trimmed + u'”';
    }
    case Step::connectSpotify:
        return QStringLiteral("Connect Spotify for results here");
    case Step::searchAppleMusicInstead:
        return QStringLiteral("Search Apple Music instead");
    case Step::signInYouTube:
        return QStringLiteral("Sign in to YouTube for results here");
    }
    return {};
}

std::optional<QString> limitReasonLine(Refusal refusal)
{
    // The shared limit gets no line, although steps() treats both limits alike, because the text
    // states the personal daily number.
    if (refusal != Refusal::personalLimit)
        return std::nullopt;
    return QStringLiteral("YouTube search uses Google’s YouTube API, so it is limited to %1 catalogue searches per "
                          "day, to prevent abuse.")
        .arg(YouTubeSearchFallbackPolicy::maxRemaining);
}

// The Spotify search opener builds these: one encoding and one cut for the
// app, the web player and quick search.
std::optional<QUrl> spotifyAppSearchURL(const QString& query)
{
    return SpotifySearchOpener::appSearchURL(query);
}

std::optional<QUrl> spotifyWebSearchURL(const QString& query)
{
    return SpotifySearchOpener::webSearchURL(query);
}

} // namespace larkspin::QuickSearchNextStepPolicy
