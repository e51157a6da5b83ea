#include "sources/music/MusicQueuePolicy.h"

#include "core/Normalizer.h"

#include <algorithm>

namespace larkspin::MusicQueuePolicy {

std::optional<QueuePlan> planQueue(const QStringList& persistentIDs, qsizetype startIndex,
                                   const std::optional<QString>& targetPersistentID)
{
    QueuePlan plan;
    for (const QString& id : persistentIDs) {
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
    const qsizetype count = plan.scriptIDs.size();
    // Compared before adding one, so the largest index cannot overflow.
    plan.startItem = startIndex >= count ? count : std::max<qsizetype>(startIndex + 1, 1);
    plan.targetID = Normalizer::appleScriptMusicPersistentID(targetPersistentID.value_or(QString()));
    return plan;
}

} // namespace larkspin::MusicQueuePolicy
