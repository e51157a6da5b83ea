#pragma once

#include <QString>

#include <functional>

namespace larkspin {

// Where the program's own files are: in an installed copy the helper
// programs live in the prefix's libexec folder, in a build tree beside the
// executable.
struct InstallLayout {
    bool installed = false;
    QString helperFolder; // absolute
    QString entryPath;    // the installed application entry; empty in a build tree
};

// The install rules' folders, each relative to the install prefix (as the
// build configures them, "bin", "share", "libexec") or absolute.
struct InstallFolders {
    QString bin;
    QString data;
    QString libexec;
};

namespace InstallLayoutPolicy {

// The program runs installed when its folder is the bin folder of some
// prefix and that prefix holds the application entry the install rules put
// there (<data>/applications/<entryFileName>); a build tree, or a lone copy
// of the executable, has none. `isFile` answers for an absolute path.
InstallLayout layoutFor(const QString& programFolder, const InstallFolders& folders, const QString& entryFileName,
                        const std::function<bool(const QString&)>& isFile);

} // namespace InstallLayoutPolicy

namespace InstallLayouts {

// The folders this build was configured to install into.
InstallFolders configuredFolders();
// The application entry's name, shared by the build tree's and the
// installed entry ("larkspin"), and its file name ("larkspin.desktop").
QString entryId();
QString entryFileName();
// The layout of the running program (needs the application object).
InstallLayout ofThisProgram();
// The absolute path of a helper program of this layout, whether or not it
// exists.
QString helperPath(const InstallLayout& layout, const QString& fileName);

} // namespace InstallLayouts

} // namespace larkspin
