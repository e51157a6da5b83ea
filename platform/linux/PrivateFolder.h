#pragma once

#include "core/async/Result.h"

#include <QString>

// A folder that no other account can enter or plant anything in, for what
// only this user's own processes may reach (a socket, say).
namespace larkspin::PrivateFolder {

// Makes `path` (with any missing parents) with mode 0700 when it is
// missing, then checks it before it is used: a folder of its own, not a
// link, owned by this process's effective user, mode 0700. Answers the path,
// or why it cannot be used (code "private_folder"); a folder that fails the
// check is left as it is.
Result<QString> ensure(const QString& path);

} // namespace larkspin::PrivateFolder
