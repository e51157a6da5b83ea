/*
 * Decides what the global search finds, when it asks the network and which rows it shows. Local
 * matches and merged answers share one notion of a track's identity, the video ID or else the ID,
 * so a song appears once among them. paneRows turns the current state into rows that point into
 * the caller's result lists by index. Nothing is kept between calls.
 */
#include "ui/librarypage/GlobalSearchPolicy.h"

#include "sources/profile/SourceProfile.h"
#include "sources/music/AppleMusicSearchPolicy.h"

#include <QRegularExpression>
#include <QSet>

namespace larkspin::GlobalSearchPolicy {

// Tracks with neither ID share the empty key and count as one another's duplicates.
QString resultKey(const Track& track)
{
    return track.videoID.isEmpty() ? track.id : track.videoID;
}

QString placeholder(PlaybackSource source, bool spotifyConnected)
{
    const SourceProfile& profile = profileOf(source);
    // A profile without a prompt for the connected library has a null pointer there, and the
    // ordinary prompt is used even when connected.
    return QString::fromUtf8(spotifyConnected && profile.libraryConnectedSearchPrompt
                                 ? profile.libraryConnectedSearchPrompt
                                 : profile.librarySearchPrompt);
}

// A track matches when every word of the query lies in its title or its artist, in any order and
// any case. A blank query matches nothing, not everything. Candidates keep their order, and the
// first of several with the same key wins.
QList<Track> localMatches(const QList<Track>& candidates, const QString& query)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList tokens = query.toLower().split(whiteSpace, Qt::SkipEmptyParts);
    QList<Track> out;
    if (tokens.isEmpty()) {
        return out;
    }
    QSet<QString> seen;
    seen.reserve(candidates.size());
    out.reserve(candidates.size());
    for (const Track& t : candidates) {
        // A token has no white space, so it lies within the title or within
        // the artist, never across the space that joins them.
        bool all = true;
        // For "moon blue", a track titled "Blue Song" by "Moon Band" matches, each word being
        // found in a different field; without "moon" in either, the loop stops at once.
        for (const QString& token : tokens) {
            if (!t.title.contains(token, Qt::CaseInsensitive) && !t.artist.contains(token, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        }
        if (!all) {
            continue;
        }
        // Both branches are strings inside t, so the reference binds to one of them without a copy
        // and holds for this pass of the loop.
        const QString& key = t.videoID.isEmpty() ? t.id : t.videoID;
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(t);
        }
    }
    return out;
}

// Appends the incoming tracks whose key is new, so rows already shown keep their places. Repeats
// within existing stay as they are; only incoming ones are dropped. Existing keys a, b with
// incoming b, c, c gives a, b, c.
QList<Track> mergeSearch(const QList<Track>& existing, const QList<Track>& incoming)
{
    QList<Track> out = existing;
    QSet<QString> seen;
    for (const Track& t : existing) {
        seen.insert(resultKey(t));
    }
    for (const Track& t : incoming) {
        const QString key = resultKey(t);
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(t);
        }
    }
    return out;
}

bool networkTierRuns(PlaybackSource source, bool spotifyConnected, AppleMusicStatus musicStatus)
{
    switch (source) {
    case PlaybackSource::subsonic:
        return true;
    case PlaybackSource::spotify:
        return spotifyConnected;
    case PlaybackSource::music:
        // Denied and restricted access still count as running; only a permission not yet asked for
        // holds the tier back.
        return musicStatus != AppleMusicStatus::notDetermined;
    case PlaybackSource::youtube:
    case PlaybackSource::localFiles:
        return false;
    }
    return false;
}

bool networkTierStarts(PlaybackSource source, bool spotifyConnected, AppleMusicStatus musicStatus,
                       const QString& query)
{
    // The length is taken after trimming, so " a " counts as one character and starts nothing,
    // while "ab" does.
    return networkTierRuns(source, spotifyConnected, musicStatus) && query.trimmed().size() >= 2;
}

std::optional<QString> appleMusicSearchLine(AppleMusicStatus status, std::optional<bool> canPlayCatalogContent)
{
    using AppleMusicSearchPolicy::Access;
    switch (status) {
    case AppleMusicStatus::notDetermined:
        return AppleMusicSearchPolicy::accessLine(Access::needsPermission);
    case AppleMusicStatus::denied:
        return AppleMusicSearchPolicy::accessLine(Access::denied);
    case AppleMusicStatus::restricted:
        return AppleMusicSearchPolicy::accessLine(Access::restricted);
    case AppleMusicStatus::authorized:
        // An unknown answer is an empty optional, which does not equal false, so the subscription
        // line shows only once playback is known to be refused.
        if (canPlayCatalogContent == false) {
            return AppleMusicSearchPolicy::noSubscriptionLine();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QString youtubeButtonTitle(bool loading, const QString& query)
{
    if (loading) {
        return QStringLiteral("Searching YouTube");
    }
    return QStringLiteral("Search YouTube for \u201c") + query.trimmed() + QStringLiteral("\u201d");
}

QString emptyLabel(PlaybackSource source)
{
    return QString::fromUtf8(profileOf(source).librarySearchEmptyLine);
}

// Rows come in a fixed order: the YouTube button, the message, then the results. Label, button and
// message rows carry index -1 as they stand for no track; result rows carry their index in the
// list they name, so those lists must not change while the rows are in use.
Pane paneRows(const PaneInputs& in)
{
    Pane pane;
    QList<ResultRow>& out = pane.rows;
    const auto label = [&out](const QString& key, const QString& text) {
        out.append(ResultRow{ResultRowKind::label, key, text, ResultList::library, -1});
    };
    const SourceProfile& profile = profileOf(in.source);
    if (profile.searchesCatalogueOnRequest && in.youtubeCatalogueOffered) {
        out.append(ResultRow{ResultRowKind::youtubeButton, QStringLiteral("youtube-button"),
                             youtubeButtonTitle(in.onlineLoading, in.query), ResultList::online, -1});
    }
    if (in.message) {
        out.append(ResultRow{ResultRowKind::message, QStringLiteral("message"), *in.message, ResultList::library, -1});
    }
    // A connected catalogue replaces the rest of the pane: the early return leaves out online and
    // library results, and libraryHits stays untouched.
    if (profile.connectedCatalogue && in.spotifyConnected) {
        // "No matches" waits until neither search is running, so it does not flash up before the
        // answers.
        if (in.spotifyResults.isEmpty() && !in.spotifyInFlight && !in.loading) {
            label(QStringLiteral("label-empty"), QStringLiteral("No matches"));
        }
        for (int i = 0; i < in.spotifyResults.size(); ++i) {
            out.append(ResultRow{ResultRowKind::spotifyResult, QStringLiteral("spotify-") + in.spotifyResults[i].id,
                                 {}, ResultList::spotify, i});
        }
        return pane;
    }
    if (!in.onlineResults.isEmpty()) {
        // Online answers are the source's catalogue's, named as the source.
        label(QStringLiteral("label-online"), QStringLiteral("From ") + profile.displayName);
        for (int i = 0; i < in.onlineResults.size(); ++i) {
            // The position is part of the key, so a repeated ID still gives distinct keys:
            // "online-0-x" and "online-1-x".
            out.append(ResultRow{ResultRowKind::result, QStringLiteral("online-%1-").arg(i) + in.onlineResults[i].id,
                                 {}, ResultList::online, i});
        }
    }
    if (!in.libraryResults.isEmpty()) {
        if (!in.onlineResults.isEmpty()) {
            label(QStringLiteral("label-library"), QStringLiteral("From your library"));
        }
        // Library hits get no rows here, only their count, and their label appears only when
        // online results stand above them to be told apart from.
        pane.libraryHits = in.libraryResults.size();
    } else if (!in.loading && in.onlineResults.isEmpty() && !in.message) {
        // Reached with no library hits; a running search, online results or a message each keep
        // the empty line away.
        label(QStringLiteral("label-empty"), emptyLabel(in.source));
    }
    return pane;
}

} // namespace larkspin::GlobalSearchPolicy
