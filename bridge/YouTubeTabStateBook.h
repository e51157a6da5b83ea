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

// Which tab reports the bridge believes: each tab stream's order (a report
// behind the stream's latest is dropped), the newest report of every Safari
// tab and which of them to follow, and the state line of the log. Main thread.
class YouTubeTabStateBook {
public:
    struct SafariRecord {
        RelayConnection* connection = nullptr;
        QString tabUUID;
        YouTubeTabState state;
    };
    using Log = std::function<void(const QString& line)>;
    // Whether a connection is still one of the Safari relays.
    using IsSafariRelay = std::function<bool(const RelayConnection*)>;

    YouTubeTabStateBook(Clock& clock, Log log, IsSafariRelay isSafariRelay);

    // A command just left: heartbeats and time updates are dropped until then.
    void ignoreHeartbeatsUntil(qint64 atMs);
    // Whether a report is new in its stream; notes it when it is.
    bool accept(const YouTubeTabState& state);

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
    Clock& clock_;
    Log log_;
    IsSafariRelay isSafariRelay_;
    YouTubeTabOrderPolicy::Ordering ordering_;
    qint64 lastStaleDropLogAtMs_ = 0;
    qint64 ignoreHeartbeatUntilMs_ = 0;
    std::vector<SafariRecord> safariRecords_;
    std::optional<QString> lastLogSignature_;
    qint64 lastLogAtMs_ = 0;
};

} // namespace larkspin
