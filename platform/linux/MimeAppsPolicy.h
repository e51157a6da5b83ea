#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which program the desktop opens a kind of file or address with, as the
// freedesktop mimeapps.list files say: read straight from the files, so that
// knowing the default browser starts no program.
namespace larkspin::MimeAppsPolicy {

// The mimeapps.list files in the order they are consulted: for each of
// XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME/applications and
// XDG_DATA_DIRS/applications (with their defaults when unset), the
// "<desktop>-mimeapps.list" of each desktop in XDG_CURRENT_DESKTOP (lower
// case) and then "mimeapps.list".
QStringList files(const QProcessEnvironment& environment);

// The folders that hold those files, each once, in the same order.
QStringList folders(const QStringList& files);

// The default handler of one MIME type: the first file (in consulting order;
// none stands for a missing file) whose [Default Applications] group names
// the type decides, and its first listed entry that is installed. A file
// whose entries are all missing hands on to the next.
std::optional<QString> defaultHandler(const QList<std::optional<QByteArray>>& contents, const QString& mimeType,
                                      const std::function<bool(const QString& desktopEntry)>& installed);

// The default web browser's desktop entry: the handler of https addresses,
// else of http addresses, else of HTML files.
std::optional<QString> defaultBrowser(const QList<std::optional<QByteArray>>& contents,
                                      const std::function<bool(const QString& desktopEntry)>& installed);

} // namespace larkspin::MimeAppsPolicy
