/*
 * Judges one tab report against the last accepted numbers of its stream. accept() finds the stream
 * by streamKey() in the Ordering its caller owns, and writes there only when it lets the report
 * through, so a rejected report leaves no trace.
 */
#include "bridge/YouTubeTabOrderPolicy.h"

#include <QStringList>

#include <algorithm>

namespace larkspin::YouTubeTabOrderPolicy {

QString streamKey(const YouTubeTabState& state)
{
    // The uuid outranks the url, so a tab keeps its stream across page changes while its uuid
    // stays; reports with neither share one stream.
    if (state.uuid && !state.uuid->trimmed().isEmpty()) {
        return QStringLiteral("uuid:") + state.uuid->trimmed();
    }
    const QString url = state.url.trimmed();
    if (!url.isEmpty()) {
        return QStringLiteral("url:") + url;
    }
    return QStringLiteral("fallback");
}

QString eventWord(const std::optional<QString>& word)
{
    return word ? word->trimmed().toLower() : QString();
}

bool isQuietReport(const YouTubeTabState& state)
{
    static const QStringList quietWords = {QStringLiteral("heartbeat"), QStringLiteral("timeupdate")};
    return quietWords.contains(eventWord(state.eventReason));
}

Acceptance accept(Ordering& ordering, const YouTubeTabState& state, bool withinQuietWindow)
{
    // A report of the player's own transport (or a command's) comes at once;
    // others may lag behind a restarted page's first reports a little more.
    static const QStringList transportWords = {QStringLiteral("play"),  QStringLiteral("playing"),
                                               QStringLiteral("pause"), QStringLiteral("ended"),
                                               QStringLiteral("toggle"), QStringLiteral("ack")};
    const QString reason = eventWord(state.eventReason);
    if (withinQuietWindow && isQuietReport(state)) {
        return Acceptance::rejectQuiet;
    }
    if (state.seq <= 0) {
        return Acceptance::rejectInvalid;
    }
    const QString key = streamKey(state);
    const qint64 updatedAt = std::max<qint64>(state.updatedAtMs, 0);
    const auto seqFound = ordering.seq.find(key);
    const qint64 latestSeq = seqFound == ordering.seq.end() ? 0 : seqFound->second;
    const auto atFound = ordering.updatedAt.find(key);
    const qint64 latestUpdatedAt = atFound == ordering.updatedAt.end() ? 0 : atFound->second;
    Acceptance answer = Acceptance::accept;
    // Only a lower number is questioned; an equal one passes.
    if (state.seq < latestSeq) {
        const bool transport
            = transportWords.contains(reason) || eventWord(state.eventOrigin) == QLatin1String("command");
        const qint64 tolerance = transport ? 40 : 250;
        // With 10000 as the latest stamp, a lower-numbered time update is stale up to 10250 and a
        // reset from 10251; a "play" resets from 10041.
        if (latestUpdatedAt + tolerance >= updatedAt) {
            return Acceptance::rejectStale;
        }
        answer = Acceptance::acceptReset;
    }
    // After a reset this stores the lower number, so the restarted page's next reports count up
    // from it.
    ordering.seq[key] = state.seq;
    ordering.updatedAt[key] = updatedAt;
    return answer;
}

} // namespace larkspin::YouTubeTabOrderPolicy
