/*
 * Works out, from environment values passed in, where a Spotify client could be found, without
 * touching the disk. places gathers program folders and data folders through addFolder, then
 * combines each data folder with the known entry names.
 */
#include "sources/spotify/linux/SpotifyInstallPolicy.h"

#include <QDir>

namespace larkspin::SpotifyInstallPolicy {

namespace {

void addFolder(QStringList& folders, const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        return;
    }
    // Cleaning comes before the comparison, so "/usr/bin/" and "/usr/bin" count as one folder and
    // the first position is kept.
    const QString clean = QDir::cleanPath(folder);
    if (!folders.contains(clean)) {
        folders.append(clean);
    }
}

} // namespace

QStringList systemExportFolders()
{
    return {QStringLiteral("/var/lib/flatpak/exports/share"), QStringLiteral("/var/lib/snapd/desktop")};
}

Places places(const Environment& environment)
{
    Places places;
    for (const QString& folder : environment.path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        addFolder(places.programFolders, folder);
    }

    // Tested here because an empty home would give "/.local/share", an absolute path that
    // addFolder would accept.
    const bool hasHome = !environment.home.isEmpty() && QDir::isAbsolutePath(environment.home);
    QStringList dataFolders;
    if (!environment.xdgDataHome.isEmpty()) {
        addFolder(dataFolders, environment.xdgDataHome);
    } else if (hasHome) {
        addFolder(dataFolders, environment.home + QStringLiteral("/.local/share"));
    }
    const QString dataDirs =
        environment.xdgDataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : environment.xdgDataDirs;
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        addFolder(dataFolders, folder);
    }
    if (hasHome) {
        addFolder(dataFolders, environment.home + QStringLiteral("/.local/share/flatpak/exports/share"));
    }
    for (const QString& folder : environment.exportFolders) {
        addFolder(dataFolders, folder);
    }

    static const QStringList entryNames{QStringLiteral("spotify.desktop"), QStringLiteral("com.spotify.Client.desktop"),
                                        QStringLiteral("spotify_spotify.desktop")};
    // The folders are already unique and the names differ, so no entry repeats. Folder order comes
    // first: all three names are listed for one folder before the next.
    for (const QString& folder : dataFolders) {
        for (const QString& name : entryNames) {
            places.desktopEntries.append(folder + QStringLiteral("/applications/") + name);
        }
    }
    return places;
}

} // namespace larkspin::SpotifyInstallPolicy
