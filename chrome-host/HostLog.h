#pragma once

#include <QString>

namespace larkspin::HostLog {

// One line to standard error, prefixed "[larkspin-chrome-host] ", in one
// write. Standard output carries native messages only.
void log(const QString& message);

} // namespace larkspin::HostLog
