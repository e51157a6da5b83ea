#pragma once

#include <QString>
#include <QStringList>

// Where an installed Spotify desktop client shows itself on Linux: a
// "spotify" program on the search path (the distribution package, the snap's
// launcher) or a desktop entry of the distribution package, the Flatpak or
// the snap in one of the desktop's application folders.
namespace larkspin::SpotifyInstallPolicy {

struct Environment {
    QString path;          // PATH
    QString home;          // HOME
    QString xdgDataHome;   // XDG_DATA_HOME
    QString xdgDataDirs;   // XDG_DATA_DIRS
    // The system-wide Flatpak and snap export folders, which a session may
    // not list in XDG_DATA_DIRS.
    QStringList exportFolders;
};

// The system-wide export folders of Flatpak and snap.
QStringList systemExportFolders();

struct Places {
    // Folders in which a "spotify" program counts.
    QStringList programFolders;
    // Desktop entry files, any of which counts.
    QStringList desktopEntries;

    bool operator==(const Places&) const = default;
};

// The places to look, in the desktop's order, each once. Relative folders
// are ignored, as the base-directory rules say; unset or empty XDG values
// take their documented defaults. The user's own Flatpak exports and the
// export folders are looked at even when the session does not list them.
Places places(const Environment& environment);

} // namespace larkspin::SpotifyInstallPolicy
