/*
 * Puts tab reports in order, numbers the followed ones and remembers what the Safari tabs last
 * said. A relay's report passes accept() first and is then given to follow(), while
 * followUnordered() does both steps for a report from the shared channel. Both roads go through
 * order() and so share one set of stream numbers. The Safari records are a separate store, filled
 * by noteSafari() and read by the lookups, and they play no part in the ordering.
 */
#include "bridge/YouTubeTabStateBook.h"

#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeTabOrderPolicy.h"

#include <QStringList>

#include <algorithm>

namespace larkspin {

namespace {

QString trimmedUUID(const YouTubeTabState& state)
{
    return state.uuid.value_or(QString()).trimmed();
}

// Greater time stamp wins; on a tie the uuid that sorts last.
bool newer(const YouTubeTabState& a, const YouTubeTabState& b)
{
    if (a.updatedAtMs != b.updatedAtMs) {
        return a.updatedAtMs > b.updatedAtMs;
    }
    // A report without a uuid compares as empty text and so loses a tie to one that has it.
    return a.uuid.value_or(QString()) > b.uuid.value_or(QString());
}

} // namespace

YouTubeTabStateBook::YouTubeTabStateBook(Clock& clock, Log log, IsSafariRelay isSafariRelay)
    : clock_(clock), log_(std::move(log)), isSafariRelay_(std::move(isSafariRelay))
{
}

void YouTubeTabStateBook::ignoreHeartbeatsUntil(qint64 atMs)
{
    // The later deadline stands, so a second command can lengthen the quiet window but not cut it
    // short.
    ignoreHeartbeatUntilMs_ = std::max(ignoreHeartbeatUntilMs_, atMs);
}

YouTubeTabOrderPolicy::Acceptance YouTubeTabStateBook::order(const YouTubeTabState& state, bool withinQuietWindow)
{
    using namespace YouTubeTabOrderPolicy;
    const qint64 now = clock_.nowMs();
    const QString key = streamKey(state);
    const auto found = ordering_.seq.find(key);
    // Read before the policy runs, because an accepted report overwrites the stored number and the
    // reset line shows the old one.
    const qint64 latestSeq = found == ordering_.seq.end() ? 0 : found->second;
    const Acceptance answer = YouTubeTabOrderPolicy::accept(ordering_, state, withinQuietWindow);
    if (answer == Acceptance::acceptReset) {
        log_(QStringLiteral("accept seq reset key=%1 seq=%2->%3 timeReset=true").arg(key).arg(latestSeq).arg(state.seq));
    } else if (answer == Acceptance::rejectStale && now - lastStaleDropLogAtMs_ >= 2'001) {
        // One stamp serves all streams: after a line at 10000, a stale drop in any stream goes
        // unlogged until 12001.
        lastStaleDropLogAtMs_ = now;
        log_(QStringLiteral("drop stale state key=%1 seq=%2 latest=%3 reason=%4")
                 .arg(key)
                 .arg(state.seq)
                 .arg(latestSeq)
                 .arg(eventWord(state.eventReason)));
    }
    return answer;
}

bool YouTubeTabStateBook::accept(const YouTubeTabState& state)
{
    using YouTubeTabOrderPolicy::Acceptance;
    // The deadline itself is already outside the window.
    const Acceptance answer = order(state, clock_.nowMs() < ignoreHeartbeatUntilMs_);
    return answer == Acceptance::accept || answer == Acceptance::acceptReset;
}

void YouTubeTabStateBook::follow(const YouTubeTabState& state)
{
    // Counts even while no listener is set, so a listener set late may see its first report with a
    // number above 1.
    ++sequence_;
    if (accepted_) {
        accepted_(state, sequence_);
    }
}

void YouTubeTabStateBook::followUnordered(const YouTubeTabState& state)
{
    using YouTubeTabOrderPolicy::Acceptance;
    // No quiet window applies on this road: a heartbeat that accept() would drop just after a
    // command can still be handed on here.
    const Acceptance answer = order(state, false);
    if (answer == Acceptance::accept || answer == Acceptance::acceptReset) {
        follow(state);
    }
}

void YouTubeTabStateBook::noteSafari(RelayConnection* connection, const YouTubeTabState& state)
{
    const QString uuid = trimmedUUID(state);
    // A record belongs to a connection and a trimmed uuid together. The same uuid on two
    // connections makes two records, and tabs without a uuid on one connection share one.
    auto it = std::find_if(safariRecords_.begin(), safariRecords_.end(),
                           [&](const SafariRecord& r) { return r.connection == connection && r.tabUUID == uuid; });
    if (it != safariRecords_.end()) {
        // The report noted last replaces the earlier one without a comparison of stamps.
        it->state = state;
    } else {
        safariRecords_.push_back(SafariRecord{connection, uuid, state});
    }
}

std::optional<YouTubeTabStateBook::SafariRecord> YouTubeTabStateBook::bestSafari(const QString& followedUUID,
                                                                                 const QString& targetUUID)
{
    const qint64 now = clock_.nowMs();
    // Pruning has to come before the candidates are gathered, since they are pointers into this
    // vector and erasing moves its elements.
    std::erase_if(safariRecords_, [&](const SafariRecord& r) {
        return !isSafariRelay_(r.connection) || r.state.updatedAtMs < now - 30'000;
    });
    std::vector<const SafariRecord*> candidates;
    for (const auto& r : safariRecords_) {
        // At 100000 a report stamped 88000 is a candidate and one stamped 87999 is not, though its
        // record is kept until its stamp falls below 70000.
        if (now - r.state.updatedAtMs <= 12'000) {
            candidates.push_back(&r);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    const auto firstWith = [&](const QString& uuid, bool mustPlay) -> const SafariRecord* {
        if (uuid.isEmpty()) {
            return nullptr;
        }
        for (const auto* c : candidates) {
            if (c->state.uuid.value_or(QString()) == uuid && (!mustPlay || c->state.playing)) {
                return c;
            }
        }
        return nullptr;
    };
    const auto newest = [&](bool mustPlay) -> const SafariRecord* {
        const SafariRecord* best = nullptr;
        for (const auto* c : candidates) {
            if ((!mustPlay || c->state.playing) && (!best || newer(c->state, best->state))) {
                best = c;
            }
        }
        return best;
    };
    // Playing outranks being followed: when the followed tab is paused and another tab plays, the
    // other one is picked. Only when no candidate plays do the three choices repeat without that
    // condition.
    for (const auto* pick : {firstWith(followedUUID, true), firstWith(targetUUID, true), newest(true),
                             firstWith(followedUUID, false), firstWith(targetUUID, false), newest(false)}) {
        if (pick) {
            // Returned as a copy, so the answer outlives later changes to the records.
            return *pick;
        }
    }
    return std::nullopt;
}

RelayConnection* YouTubeTabStateBook::safariRelayShowing(const QString& uuid) const
{
    for (const auto& r : safariRecords_) {
        // A report without a uuid matches nothing here, not even an empty text. Age is not looked
        // at, so an old record answers as long as its connection is still a Safari relay.
        if (r.state.uuid == uuid && isSafariRelay_(r.connection)) {
            return r.connection;
        }
    }
    return nullptr;
}

bool YouTubeTabStateBook::anySafariTabReporting() const
{
    const qint64 now = clock_.nowMs();
    // Counts records as they stand, without asking whether the relay is still there. bestSafari()
    // erases those older than 30 s, so the last five seconds of this span matter only between its
    // runs.
    return std::any_of(safariRecords_.begin(), safariRecords_.end(),
                       [now](const SafariRecord& r) { return now - r.state.updatedAtMs <= 34'999; });
}

void YouTubeTabStateBook::forget(const RelayConnection* connection)
{
    // Compares the pointer only and never reads through it. The records hold raw pointers and own
    // no connection.
    std::erase_if(safariRecords_, [connection](const SafariRecord& r) { return r.connection == connection; });
}

void YouTubeTabStateBook::logIfNew(const YouTubeTabState& state)
{
    const qint64 now = clock_.nowMs();
    // The sequence number and time stamp stay out of the signature; with them a steady run of
    // heartbeats would log a line per report. A change of play state logs at once.
    const QString signature = QStringList{state.uuid.value_or(QString()),
                                          state.url,
                                          state.videoID.value_or(QString()),
                                          state.title,
                                          state.channel.value_or(QString()),
                                          state.playing ? QStringLiteral("1") : QStringLiteral("0")}
                                  .join(QLatin1Char('|'));
    if (signature == lastLogSignature_ && now - lastLogAtMs_ <= 15'000) {
        return;
    }
    lastLogSignature_ = signature;
    lastLogAtMs_ = now;
    // The texts go into one arg() call, which fills their places in a single pass, so a "%1"
    // inside a title is left as it is.
    log_(QStringLiteral("state seq=%1 uuid=%2 video=%3 playing=%4 title=\"%5\" url=%6")
             .arg(state.seq)
             .arg(state.uuid.value_or(QStringLiteral("-")), state.videoID.value_or(QStringLiteral("-")),
                  state.playing ? QStringLiteral("true") : QStringLiteral("false"), state.title.trimmed(),
                  state.url.trimmed()));
}

} // namespace larkspin
