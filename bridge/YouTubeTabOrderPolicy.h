#pragma once

#include "bridge/wire/YouTubeTabState.h"

#include <QString>

#include <map>
#include <optional>

// Which tab reports count, by their stream's order: a report behind its
// stream's latest sequence number is dropped unless its stamp shows the page
// restarted its counter, and heartbeats are dropped within a quiet window
// after a command. One rule for the bridge's book and the driver's display.
// Pure functions over plain values; times are milliseconds.
namespace larkspin::YouTubeTabOrderPolicy {

struct Ordering {
    std::map<QString, qint64> seq;
    std::map<QString, qint64> updatedAt;
};

enum class Acceptance {
    accept,
    acceptReset,   // an older sequence number from a page that restarted its counter
    rejectQuiet,   // a heartbeat or time update within the quiet window after a command
    rejectInvalid, // no sequence number
    rejectStale
};

// "uuid:<uuid>", else "url:<url>", else "fallback" (texts trimmed).
QString streamKey(const YouTubeTabState& state);
// The event reason or origin compared: trimmed, lower-cased, empty when none.
QString eventWord(const std::optional<QString>& word);
// Decides one report and, when it is accepted, stores its numbers.
// `withinQuietWindow` is the caller's own, and the two callers time it
// differently: the bridge's book keeps 450 ms after a command whose
// acknowledgement is awaited (a plain send keeps none), so the tab's next
// heartbeat cannot overtake the command's own report; the driver's display
// keeps 700 ms after any command it sends, and for 0.9 s beyond that its
// position rule keeps the shown position over a report at the start.
Acceptance accept(Ordering& ordering, const YouTubeTabState& state, bool withinQuietWindow);

} // namespace larkspin::YouTubeTabOrderPolicy
