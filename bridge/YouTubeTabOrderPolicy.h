#pragma once

#include "bridge/wire/YouTubeTabState.h"

#include <QString>

#include <map>
#include <optional>

// Which tab reports count, by their stream's order: a report behind its
// stream's latest sequence number is dropped unless its stamp shows the page
// restarted its counter, and heartbeats are dropped within a quiet window
// after a command. The bridge's book orders every report once; the driver's
// display applies only its own quiet window to what the book hands on.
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
// A heartbeat or a time update: a report a quiet window after a command
// drops.
bool isQuietReport(const YouTubeTabState& state);
// Decides one report and, when it is accepted, stores its numbers.
// The quiet window is timed by whoever keeps it, and the two keepers time it
// differently: the bridge's book keeps 450 ms after a command whose
// acknowledgement is awaited (a plain send keeps none), so the tab's next
// heartbeat cannot overtake the command's own report in the bridge's state;
// the driver's display keeps 700 ms after any command it sends (through
// isQuietReport), and for 0.9 s beyond that its position rule keeps the
// shown position over a report at the start.
Acceptance accept(Ordering& ordering, const YouTubeTabState& state, bool withinQuietWindow);

} // namespace larkspin::YouTubeTabOrderPolicy
