#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace larkspin::ParentBrowser {

// The real executable path of a process, from /proc; empty when unreadable.
QString executablePath(pid_t pid);
// The bundle identifier of the Chromium-family browser that runs the
// executable at `path`: none for any other program or a name over 128
// characters.
std::optional<QString> bundleIdentifierForExecutable(const QString& path);
// The browser that started this process, if it is a known one.
std::optional<QString> identify();

} // namespace larkspin::ParentBrowser
