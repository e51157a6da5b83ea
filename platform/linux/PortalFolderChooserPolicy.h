#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The desktop portal's file chooser as this app asks it for a folder: the
// call's options and what the answer names.
namespace larkspin::PortalFolderChooserPolicy {

// OpenFile's options: one folder, in front of the app, with the confirming
// button's text and the folder it opens in (a path as bytes ending in a nul).
QVariantMap openFileOptions(const QString& handleToken, const QString& acceptLabel, const QString& startFolder);

// The folder a Response names: its first URI as a local path, when the user
// chose (response 0) and that URI is a local file. None on a cancel (1), an
// ending for another reason (2) or an answer that names no local folder.
std::optional<QString> folderFromResponse(uint response, const QVariantMap& results);

} // namespace larkspin::PortalFolderChooserPolicy
