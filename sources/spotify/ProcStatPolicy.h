#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading one line of the kernel's process table as Linux shows it in
// /proc/<pid>/stat: "<pid> (<name>) <state> ...". The name may itself hold
// spaces and parentheses, so it runs from the first "(" to the last ")".
namespace larkspin::ProcStatPolicy {

struct Entry {
    qint64 pid = 0;
    QString name;
    char state = 0;

    bool operator==(const Entry&) const = default;
};

// None for anything that is not such a line.
std::optional<Entry> parse(const QByteArray& line);

// The process pid runs under the short name expectedName and has not ended:
// a zombie ("Z") or a dead entry ("X", "x") is gone, and an identifier now
// used by another program is not the one we knew.
bool isAlive(const std::optional<Entry>& entry, qint64 pid, const QString& expectedName);

} // namespace larkspin::ProcStatPolicy
