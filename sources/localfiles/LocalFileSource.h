#pragma once

#include "core/Track.h"

#include <QHash>
#include <QString>

#include <optional>

namespace larkspin {

// The file a local track opens as in the queue player: its scanned path
// (by track id) while that is a file, else its own file address; none when
// neither is on disk.
std::optional<QString> localFilePath(const Track& track, const QHash<QString, QString>& pathByID);

} // namespace larkspin
