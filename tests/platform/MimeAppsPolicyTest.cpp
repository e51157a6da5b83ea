/*
 * Checks how the default browser is chosen from mimeapps.list files, and which files are consulted
 * in which order. The choice works on file contents already read, with an empty optional for a
 * file that is missing, and on a function that tells whether a desktop entry is installed, so no
 * real files or programs are needed. The list of paths is computed from an environment alone, and
 * the folders are derived from that list. The order of the contents decides which file wins, so it
 * has to match the order of the paths.
 */
#include "platform/linux/MimeAppsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

using Contents = QList<std::optional<QByteArray>>;

// Only these desktop entries are installed.
bool installed(const QString& entry)
{
    // Every other name counts as installed, so a case that expects no browser does so because of
    // its file contents and not because of a program missing here.
    return entry != QLatin1String("removed.desktop") && entry != QLatin1String("gone.desktop");
}

} // namespace

TEST(MimeAppsPolicy, TheDefaultBrowserIsTheFirstInstalledDefaultOfTheFirstFileThatNamesOne)
{
    struct Case {
        const char* what;
        Contents files;
        std::optional<QString> browser;
    };
    // The key is decided before the file: https is looked for in all files before http is
    // considered, and html comes after http. With http=firefox in the first file and
    // https=chromium in the second, the answer is chromium. Within one key the earlier file wins,
    // unless none of the entries it names is installed; then the next file is asked. Only the
    // [Default Applications] group counts, and spaces around names and a trailing ';' are ignored.
    const Case cases[] = {
        {"https decides",
         {QByteArray("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n"
                     "x-scheme-handler/http=firefox.desktop\n")},
         QStringLiteral("chromium.desktop")},
        {"http when no https",
         {QByteArray("[Default Applications]\nx-scheme-handler/http=brave-browser.desktop;\n"
                     "text/html=firefox.desktop\n")},
         QStringLiteral("brave-browser.desktop")},
        {"html when no scheme",
         {QByteArray("[Default Applications]\ntext/html=google-chrome.desktop\n")},
         QStringLiteral("google-chrome.desktop")},
        {"a list with ';' skips what is not installed",
         {QByteArray("[Default Applications]\nx-scheme-handler/https = removed.desktop ; chromium.desktop;\n")},
         QStringLiteral("chromium.desktop")},
        {"added associations are no default",
         {QByteArray("[Added Associations]\nx-scheme-handler/https=chromium.desktop;\n"
                     "[Default Applications]\ntext/plain=gedit.desktop\n")},
         std::nullopt},
        {"a group that ends before the key",
         {QByteArray("[Default Applications]\ntext/plain=gedit.desktop\n[Removed Associations]\n"
                     "x-scheme-handler/https=chromium.desktop\n")},
         std::nullopt},
        {"a comment is no entry",
         {QByteArray("[Default Applications]\n#x-scheme-handler/https=chromium.desktop\n")},
         std::nullopt},
        {"missing files are passed over",
         {std::nullopt, QByteArray("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n"),
          std::nullopt},
         QStringLiteral("chromium.desktop")},
        {"the earlier file wins",
         {QByteArray("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"),
          QByteArray("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n")},
         QStringLiteral("firefox.desktop")},
        {"an earlier file naming only removed programs hands on",
         {QByteArray("[Default Applications]\nx-scheme-handler/https=removed.desktop;gone.desktop\n"),
          QByteArray("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n")},
         QStringLiteral("chromium.desktop")},
        {"https in a later file beats http in an earlier one",
         {QByteArray("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"),
          QByteArray("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n")},
         QStringLiteral("chromium.desktop")},
        {"an empty value", {QByteArray("[Default Applications]\nx-scheme-handler/https=\n")}, std::nullopt},
        {"no files", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MimeAppsPolicy::defaultBrowser(c.files, installed), c.browser);
    }
}

TEST(MimeAppsPolicy, FilesComeInConsultingOrderWithEachDesktopsOwnFirst)
{
    // With only HOME set, the other folders take the defaults of the XDG base directory
    // specification, including both system data folders.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/ada"));
    EXPECT_EQ(MimeAppsPolicy::files(environment),
              (QStringList{QStringLiteral("/home/ada/.config/mimeapps.list"), QStringLiteral("/etc/xdg/mimeapps.list"),
                           QStringLiteral("/home/ada/.local/share/applications/mimeapps.list"),
                           QStringLiteral("/usr/local/share/applications/mimeapps.list"),
                           QStringLiteral("/usr/share/applications/mimeapps.list")}));

    // The names are split at the colon, lowercased and kept in order. In each folder their files
    // come before the plain mimeapps.list, so two desktops and four folders give 4 * 3 = 12 paths.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("Budgie:GNOME"));
    // The trailing slash must not show up as a double slash in the paths.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg/"));
    // The XDG specification allows only absolute paths here, so the relative entry is dropped and
    // the one after it still counts.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("relative/skipped:/etc/xdg/budgie"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/data"));
    // A value that is set replaces the defaults and does not add to them: /usr/local/share is gone
    // from the list below.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    const QStringList files = MimeAppsPolicy::files(environment);
    // Configuration folders hold the files directly, while data folders hold them in their
    // applications subfolder.
    EXPECT_EQ(files, (QStringList{QStringLiteral("/cfg/budgie-mimeapps.list"),
                                  QStringLiteral("/cfg/gnome-mimeapps.list"), QStringLiteral("/cfg/mimeapps.list"),
                                  QStringLiteral("/etc/xdg/budgie/budgie-mimeapps.list"),
                                  QStringLiteral("/etc/xdg/budgie/gnome-mimeapps.list"),
                                  QStringLiteral("/etc/xdg/budgie/mimeapps.list"),
                                  QStringLiteral("/data/applications/budgie-mimeapps.list"),
                                  QStringLiteral("/data/applications/gnome-mimeapps.list"),
                                  QStringLiteral("/data/applications/mimeapps.list"),
                                  QStringLiteral("/usr/share/applications/budgie-mimeapps.list"),
                                  QStringLiteral("/usr/share/applications/gnome-mimeapps.list"),
                                  QStringLiteral("/usr/share/applications/mimeapps.list")}));
    // The twelve paths shrink to four folders, each listed once and in the order it first appears.
    EXPECT_EQ(MimeAppsPolicy::folders(files),
              (QStringList{QStringLiteral("/cfg"), QStringLiteral("/etc/xdg/budgie"),
                           QStringLiteral("/data/applications"), QStringLiteral("/usr/share/applications")}));
}
