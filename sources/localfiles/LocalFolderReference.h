#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace larkspin {

// The stored reference to the music folder: its absolute path plus the device
// and inode it had when chosen, so that a folder replaced under the same path
// is noticed (and the reference refreshed) instead of silently trusted.
namespace LocalFolderReference {

// Nothing when the path is not an existing folder.
std::optional<QByteArray> make(const QString& folderPath);

struct Resolved {
    QString path;
    bool stale = false; // the folder at the path is not the one that was chosen
};
// Nothing when the data is unreadable or no folder exists at its path.
std::optional<Resolved> resolve(const QByteArray& data);

} // namespace LocalFolderReference
} // namespace larkspin
