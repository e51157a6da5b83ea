/*
 * Checks the decision, made from paths alone, whether a program folder belongs to an installed
 * prefix and where its helpers then live. The policy gets a lookup function in place of the disk,
 * so each case supplies its own set of existing files. The resulting layout is then handed to the
 * helper-path function, which joins its folder with a helper's name.
 */
#include "core/InstallLayout.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using namespace larkspin;

TEST(InstallLayoutPolicy, InstalledOnlyWhereThePrefixHoldsTheEntryBesideTheProgramsBin)
{
    const InstallFolders gnu{QStringLiteral("bin"), QStringLiteral("share"), QStringLiteral("libexec")};
    const QString entry = QStringLiteral("larkspin.desktop");
    struct Case {
        const char* name;
        QString programFolder;
        InstallFolders folders;
        QSet<QString> files;
        bool installed;
        // Where helpers are expected: under the prefix when installed, otherwise the program
        // folder exactly as given.
        QString helperFolder;
    };
    // Taking the configured bin folder off the end of the program folder gives the prefix:
    // /opt/lark/exec/bin without exec/bin leaves /opt/lark, so the entry is looked for at
    // /opt/lark/data/applications/larkspin.desktop. The cut must fall between path parts, which is
    // why /usr/xbin fails. Absolute data and helper folders are used as they stand, but an
    // absolute bin folder gives no prefix to resolve a relative one against.
    const Case cases[] = {
        {"the package under /usr", "/usr/bin", gnu, {"/usr/share/applications/larkspin.desktop"}, true,
         "/usr/libexec/larkspin"},
        {"a test's temporary prefix", "/tmp/t-1/prefix/bin/", gnu, {"/tmp/t-1/prefix/share/applications/larkspin.desktop"},
         true, "/tmp/t-1/prefix/libexec/larkspin"},
        {"a prefix of /", "/bin", gnu, {"/share/applications/larkspin.desktop"}, true, "/libexec/larkspin"},
        {"a build tree's bin has no entry above it", "/src/build/default/bin", gnu, {}, false,
         "/src/build/default/bin"},
        {"a copy in /usr/local beside a package in /usr", "/usr/local/bin", gnu,
         {"/usr/share/applications/larkspin.desktop"}, false, "/usr/local/bin"},
        {"another program's entry is not ours", "/usr/bin", gnu, {"/usr/share/applications/other.desktop"}, false,
         "/usr/bin"},
        {"a folder that is not the bin folder", "/usr/games", gnu, {"/usr/share/applications/larkspin.desktop"}, false,
         "/usr/games"},
        {"a folder that only ends like it", "/usr/xbin", gnu, {"/usr/share/applications/larkspin.desktop"}, false,
         "/usr/xbin"},
        {"deeper configured folders", "/opt/lark/exec/bin",
         {QStringLiteral("exec/bin"), QStringLiteral("data"), QStringLiteral("lib/helpers")},
         {"/opt/lark/data/applications/larkspin.desktop"}, true, "/opt/lark/lib/helpers/larkspin"},
        {"absolute configured folders", "/opt/lark/bin",
         {QStringLiteral("/opt/lark/bin"), QStringLiteral("/usr/share"), QStringLiteral("/opt/lark/libexec")},
         {"/usr/share/applications/larkspin.desktop"}, true, "/opt/lark/libexec/larkspin"},
        {"absolute bin with a relative data folder", "/opt/lark/bin",
         {QStringLiteral("/opt/lark/bin"), QStringLiteral("share"), QStringLiteral("libexec")},
         {"/opt/lark/share/applications/larkspin.desktop", "/share/applications/larkspin.desktop"}, false,
         "/opt/lark/bin"},
        {"a bin folder climbing out of the prefix", "/usr/bin",
         {QStringLiteral("../bin"), QStringLiteral("share"), QStringLiteral("libexec")},
         {"/usr/share/applications/larkspin.desktop", "/share/applications/larkspin.desktop"}, false, "/usr/bin"},
        {"a relative program folder", "bin", gnu, {"share/applications/larkspin.desktop"}, false, "bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records each path asked for, both to explain a failure and to find the entry path
        // expected below.
        QStringList asked;
        const InstallLayout layout = InstallLayoutPolicy::layoutFor(c.programFolder, c.folders, entry,
                                                                    [&](const QString& path) {
                                                                        asked.append(path);
                                                                        return c.files.contains(path);
                                                                    });
        EXPECT_EQ(layout.installed, c.installed) << asked.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(layout.helperFolder, c.helperFolder);
        // Rows marked installed list exactly one file, and the policy must have asked for it,
        // since the search result is dereferenced directly.
        EXPECT_EQ(layout.entryPath, c.installed ? *std::find_if(c.files.begin(), c.files.end(),
                                                               [&](const QString& f) { return asked.contains(f); })
                                                : QString());
        EXPECT_EQ(InstallLayouts::helperPath(layout, QStringLiteral("larkspin-chrome-host")),
                  c.helperFolder + QStringLiteral("/larkspin-chrome-host"));
    }
}
