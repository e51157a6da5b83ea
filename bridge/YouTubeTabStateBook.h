#pragma once

#include "bridge/YouTubeTabOrderPolicy.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace larkspin {

struct RelayConnection;

// Which tab reports the bridge believes, at the bridge's edge: each report is
// ordered here once, in its tab stream (a report behind the stream's latest
// is dropped), and each report the bridge then follows is handed on, with its
// place in the accepted order, to whoever shows the tab. It also keeps the
// newest report of every Safari tab and which of them to follow, and the
// state line of the log. Main thread.
//
// The bridge's own state (its last report, readiness, last answer) is written
// by the bridge from what accept() lets through and from the shared channel;
// the stream handed on carries the same reports, except a shared-channel
// report that is behind its stream or carries no sequence number.
class YouTubeTabStateBook {
public:
    struct SafariRecord {
        RelayConnection* connection = nullptr;
        QString tabUUID;
        YouTubeTabState state;
    };
    using Log = std::function<void(const QString& line)>;
    // A report the bridge follows, numbered in the order it was accepted.
    using Accepted = std::function<void(const YouTubeTabState& report, quint64 sequence)>;
    // Whether a connection is still one of the Safari relays.
    using IsSafariRelay = std::function<bool(const RelayConnection*)>;

    YouTubeTabStateBook(Clock& clock, Log log, IsSafariRelay isSafariRelay);

    // Called with each report handed on from then on.
    void setAccepted(Accepted accepted) { accepted_ = std::move(accepted); }

    // A command whose acknowledgement is awaited just left: heartbeats and
    // time updates are dropped until then.
    void ignoreHeartbeatsUntil(qint64 atMs);
    // Whether a report off a relay is new in its stream; notes it when it is.
    bool accept(const YouTubeTabState& state);
    // The bridge follows a report accept() let through: it is handed on.
    void follow(const YouTubeTabState& state);
    // The bridge follows a report that came by another road (the shared
    // channel): it is ordered now and handed on only when it is in order.
    void followUnordered(const YouTubeTabState& state);

    // Keeps a Safari tab's newest report.
    void noteSafari(RelayConnection* connection, const YouTubeTabState& state);
    // The Safari tab to follow among those heard within 12 s: the followed
    // tab, the command target, the newest (playing ones first in that order).
    std::optional<SafariRecord> bestSafari(const QString& followedUUID, const QString& targetUUID);
    // The Safari relay whose tab has this uuid; none when no record has it.
    RelayConnection* safariRelayShowing(const QString& uuid) const;
    bool anySafariTabReporting() const;
    void forget(const RelayConnection* connection);

    // Logs a report unless the same one was logged within 15 s.
    void logIfNew(const YouTubeTabState& state);

private:
    YouTubeTabOrderPolicy::Acceptance order(const YouTubeTabState& state, bool withinQuietWindow);

    Clock& clock_;
    Log log_;
    IsSafariRelay isSafariRelay_;
    Accepted accepted_;
    quint64 sequence_ = 0;
    YouTubeTabOrderPolicy::Ordering ordering_;
    qint64 lastStaleDropLogAtMs_ = 0;
    qint64 ignoreHeartbeatUntilMs_ = 0;
    std::vector<SafariRecord> safariRecords_;
    std::optional<QString> lastLogSignature_;
    qint64 lastLogAtMs_ = 0;
};

} // namespace larkspin
