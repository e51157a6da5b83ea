#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reading the desktop entries the program writes (its autostart entry, its
// application entry): the keys of the main group and the program an Exec
// value starts.
namespace larkspin::DesktopEntryPolicy {

// The keys of one group ("Desktop Entry") with their raw values, trimmed;
// the first occurrence of a key counts. The files of the desktop's MIME
// defaults are written the same way.
QHash<QByteArray, QByteArray> group(const QByteArray& entry, const QByteArray& name);

// The keys of the "[Desktop Entry]" group.
QHash<QByteArray, QByteArray> mainGroup(const QByteArray& entry);

// The program of an Exec value as written (string escapes included): the
// first argument, unquoted; none when the value is empty or a quote is
// left open.
std::optional<QString> execProgram(const QByteArray& execValue);

} // namespace larkspin::DesktopEntryPolicy
