/*
 * Turns one process-table line into an entry and judges from it whether a remembered process still
 * runs. Parsing stops with none at the first part out of place, and none counts as not alive.
 */
#include "sources/spotify/ProcStatPolicy.h"

namespace larkspin::ProcStatPolicy {

std::optional<Entry> parse(const QByteArray& line)
{
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    // An opening bracket at index 0 leaves no room for a pid.
    if (open <= 0 || close < open) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 pid = line.left(open).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) {
        return std::nullopt;
    }
    // After the name: one space, the state letter, then a space or the end.
    if (line.size() < close + 3 || line[close + 1] != ' ') {
        return std::nullopt;
    }
    const char state = line[close + 2];
    if (!((state >= 'A' && state <= 'Z') || (state >= 'a' && state <= 'z'))) {
        return std::nullopt;
    }
    if (line.size() > close + 3 && line[close + 3] != ' ' && line[close + 3] != '\n') {
        return std::nullopt;
    }
    Entry entry;
    entry.pid = pid;
    // For "12 (a (b)) S" the outer brackets are at 3 and 9, which gives "a (b)".
    entry.name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    entry.state = state;
    return entry;
}

bool isAlive(const std::optional<Entry>& entry, qint64 pid, const QString& expectedName)
{
    if (!entry || pid <= 0 || entry->pid != pid || entry->name != expectedName) {
        return false;
    }
    return entry->state != 'Z' && entry->state != 'X' && entry->state != 'x';
}

} // namespace larkspin::ProcStatPolicy
