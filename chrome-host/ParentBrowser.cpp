/*
 * Identifies the browser behind this process by resolving its parent's executable through /proc
 * and looking that path up among known browsers.
 */
#include "chrome-host/ParentBrowser.h"

#include "bridge/wire/ChromiumBrowsers.h"

#include <QFileInfo>

#include <unistd.h>

namespace larkspin::ParentBrowser {

QString executablePath(pid_t pid)
{
    // getppid() gives 0 when the parent lies outside this PID namespace, and that names no process
    // to look up.
    if (pid <= 0) {
        return {};
    }
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

std::optional<QString> bundleIdentifierForExecutable(const QString& path)
{
    const auto id = ChromiumBrowsers::bundleIDForExecutablePath(path);
    if (!id || id->isEmpty() || id->size() > 128) {
        return std::nullopt;
    }
    return id;
}

std::optional<QString> identify()
{
    return bundleIdentifierForExecutable(executablePath(::getppid()));
}

} // namespace larkspin::ParentBrowser
