/*
 * Decides whether the running program is an installed copy by working back from its folder to an
 * install prefix and looking there for the application entry. ofThisProgram feeds the real folder,
 * the configured folders and a file test into layoutFor, which touches the disk only through that
 * test. The resulting layout then tells helperPath where helper programs are.
 */
#include "core/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace larkspin {

namespace InstallLayoutPolicy {

namespace {

// The prefix whose bin folder `programFolder` is, if it is one.
std::optional<QString> prefixOf(const QString& programFolder, const QString& bin)
{
    // Cleaned so that a trailing slash or a doubled one does not spoil the comparisons below.
    const QString folder = QDir::cleanPath(programFolder);
    if (QDir::isAbsolutePath(bin)) {
        // No prefix to speak of: the other folders must be absolute too.
        return folder == QDir::cleanPath(bin) ? std::optional<QString>(QString()) : std::nullopt;
    }
    const QString tail = QDir::cleanPath(bin);
    // Such a folder is no plain tail that could be cut off the program's folder to leave a prefix.
    if (tail.isEmpty() || tail == QStringLiteral(".") || tail.startsWith(QStringLiteral(".."))) {
        return std::nullopt;
    }
    if (!folder.endsWith(QLatin1Char('/') + tail)) {
        return std::nullopt;
    }
    // The 1 is the slash before the tail: "/usr/local/bin" with "bin" leaves "/usr/local". For
    // "/bin" nothing is left, which means the root; it must become "/" because an empty prefix
    // stands for an absolute bin.
    const QString prefix = folder.left(folder.size() - tail.size() - 1);
    return prefix.isEmpty() ? QStringLiteral("/") : prefix;
}

QString under(const QString& prefix, const QString& folder)
{
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QDir::cleanPath(prefix + QLatin1Char('/') + folder);
}

} // namespace

InstallLayout layoutFor(const QString& programFolder, const InstallFolders& folders, const QString& entryFileName,
                        const std::function<bool(const QString&)>& isFile)
{
    // The answer for a build tree, returned whenever one of the tests below does not hold.
    const InstallLayout beside{false, QDir::cleanPath(programFolder), {}};
    if (!QDir::isAbsolutePath(programFolder)) {
        return beside;
    }
    const std::optional<QString> prefix = prefixOf(programFolder, folders.bin);
    // With an empty prefix, under would turn a relative "share" into "/share", a folder nobody
    // configured.
    if (!prefix || (prefix->isEmpty() && (!QDir::isAbsolutePath(folders.data) || !QDir::isAbsolutePath(folders.libexec)))) {
        return beside;
    }
    const QString entry = under(*prefix, folders.data) + QStringLiteral("/applications/") + entryFileName;
    if (!isFile(entry)) {
        return beside;
    }
    // For the prefix "/usr/local" and the folder "libexec" this gives
    // "/usr/local/libexec/larkspin". Only the entry was tested, not this folder.
    return InstallLayout{true, under(*prefix, folders.libexec) + QStringLiteral("/larkspin"), entry};
}

} // namespace InstallLayoutPolicy

namespace InstallLayouts {

InstallFolders configuredFolders()
{
    return InstallFolders{QStringLiteral(LARKSPIN_INSTALL_BINDIR), QStringLiteral(LARKSPIN_INSTALL_DATADIR),
                          QStringLiteral(LARKSPIN_INSTALL_LIBEXECDIR)};
}

QString entryId()
{
    return QStringLiteral("larkspin");
}

QString entryFileName()
{
    return entryId() + QStringLiteral(".desktop");
}

InstallLayout ofThisProgram()
{
    // The executable's real folder: a link to it elsewhere (~/bin) still
    // finds the prefix it was installed into.
    return InstallLayoutPolicy::layoutFor(QCoreApplication::applicationDirPath(), configuredFolders(), entryFileName(),
                                          [](const QString& path) { return QFileInfo(path).isFile(); });
}

QString helperPath(const InstallLayout& layout, const QString& fileName)
{
    return layout.helperFolder + QLatin1Char('/') + fileName;
}

} // namespace InstallLayouts

} // namespace larkspin
