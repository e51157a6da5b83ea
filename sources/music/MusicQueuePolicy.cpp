/*
 * Prepares the ID lists for playing through the scratch playlist. planQueue caps and converts the
 * library IDs and fixes the starting position, while scratchIDs filters scratch playlist IDs,
 * including those that scratchIDsFromReply takes from a script's reply.
 */
#include "sources/music/MusicQueuePolicy.h"

#include "core/Normalizer.h"

#include <algorithm>

namespace larkspin::MusicQueuePolicy {

std::optional<QueuePlan> planQueue(const QStringList& persistentIDs, qsizetype startIndex,
                                   const std::optional<QString>& targetPersistentID)
{
    QueuePlan plan;
    for (const QString& id : persistentIDs) {
        // Counts kept entries, so empty ones use up none of the 500 places.
        if (plan.scriptIDs.size() == kMaxTracks) {
            break;
        }
        if (!id.isEmpty()) {
            plan.scriptIDs.append(Normalizer::appleScriptMusicPersistentID(id));
        }
    }
    if (plan.scriptIDs.isEmpty()) {
        return std::nullopt;
    }
    // With 3 entries, a start index of -4 or 0 gives item 1, 2 gives item 3, and 9 gives item 3.
    const qsizetype count = plan.scriptIDs.size();
    // Compared before adding one, so the largest index cannot overflow.
    plan.startItem = startIndex >= count ? count : std::max<qsizetype>(startIndex + 1, 1);
    plan.targetID = Normalizer::appleScriptMusicPersistentID(targetPersistentID.value_or(QString()));
    return plan;
}

QStringList scratchIDs(const QStringList& candidates)
{
    QStringList out;
    for (const QString& candidate : candidates) {
        // Upper-casing before the tests lets lower-case hex pass and makes IDs that differ only in
        // case duplicates.
        const QString id = candidate.trimmed().toUpper();
        const bool hex = id.size() == 16 && std::all_of(id.begin(), id.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        });
        if (hex && !out.contains(id)) {
            out.append(id);
            if (out.size() == kMaxScratchIDs) {
                break;
            }
        }
    }
    return out;
}

std::optional<QStringList> scratchIDsFromReply(const QString& reply)
{
    QStringList lines = reply.split(u'\n');
    // A reply of "scratch" alone passes and gives an empty list, which is different from none.
    if (lines.isEmpty() || lines.front().trimmed() != u"scratch") {
        return std::nullopt;
    }
    lines.removeFirst();
    return scratchIDs(lines);
}

} // namespace larkspin::MusicQueuePolicy
