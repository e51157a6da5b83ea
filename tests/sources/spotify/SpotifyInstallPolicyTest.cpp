/*
 * Checks, from a table of made-up environments, which program folders and desktop entry files the
 * install policy would look at. Each case pairs a path, a home, XDG values and a list of export
 * folders with the lists expected back. Whole lists are compared, so the order and the lack of
 * repeats count as much as the contents.
 */
#include "sources/spotify/linux/SpotifyInstallPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Three files per folder, and all of one folder's before the next folder's, so two data folders
// give six paths. The policy has to nest them the same way, because the lists are compared place
// by place.
QStringList entriesIn(const QStringList& folders)
{
    QStringList entries;
    for (const QString& folder : folders) {
        entries << folder + QStringLiteral("/applications/spotify.desktop")
                << folder + QStringLiteral("/applications/com.spotify.Client.desktop")
                << folder + QStringLiteral("/applications/spotify_spotify.desktop");
    }
    return entries;
}

TEST(SpotifyInstallPolicy, LooksInTheSessionsFoldersInOrderEachOnce)
{
    struct Case {
        const char* name;
        SpotifyInstallPolicy::Environment environment;
        QStringList programFolders;
        QStringList dataFolders;
    };
    const QStringList exports{QStringLiteral("/var/lib/flatpak/exports/share")};
    // In the second case the empty part and "bin" drop out of the path, and "/usr/bin/" counts as
    // "/usr/bin" once its closing slash is gone. The export folder is named in the XDG list as
    // well as in exports; it keeps the earlier place, which leaves the folder under the home last.
    const Case cases[] = {
        {"defaults when the XDG values are unset",
         {QStringLiteral("/usr/bin:/bin"), QStringLiteral("/home/ada"), {}, {}, exports},
         {QStringLiteral("/usr/bin"), QStringLiteral("/bin")},
         {QStringLiteral("/home/ada/.local/share"), QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share"),
          QStringLiteral("/home/ada/.local/share/flatpak/exports/share"), exports[0]}},
        {"the session's own values, relative and repeated folders dropped",
         {QStringLiteral("/snap/bin::bin:/usr/bin/:/usr/bin"), QStringLiteral("/home/ada"),
          QStringLiteral("/data/home"), QStringLiteral("/var/lib/flatpak/exports/share:share:/opt/share"), exports},
         {QStringLiteral("/snap/bin"), QStringLiteral("/usr/bin")},
         {QStringLiteral("/data/home"), QStringLiteral("/var/lib/flatpak/exports/share"), QStringLiteral("/opt/share"),
          QStringLiteral("/home/ada/.local/share/flatpak/exports/share")}},
        {"no home and no path",
         {{}, {}, {}, QStringLiteral("/usr/share"), {}},
         {},
         {QStringLiteral("/usr/share")}},
        {"a relative home is no home",
         {{}, QStringLiteral("home/ada"), {}, QStringLiteral("/usr/share"), {}},
         {},
         {QStringLiteral("/usr/share")}},
    };
    for (const Case& c : cases) {
        const SpotifyInstallPolicy::Places places = SpotifyInstallPolicy::places(c.environment);
        EXPECT_EQ(places.programFolders, c.programFolders) << c.name;
        EXPECT_EQ(places.desktopEntries, entriesIn(c.dataFolders)) << c.name;
    }
}

} // namespace
} // namespace larkspin
