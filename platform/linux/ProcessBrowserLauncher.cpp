/*
 * Leaves both steps to Qt: findProgram() answers an empty string when nothing matches, and a
 * started program outlives this process.
 */
#include "platform/linux/ProcessBrowserLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace larkspin {

QString ProcessBrowserLauncher::findProgram(const QString& name) const
{
    return QStandardPaths::findExecutable(name);
}

bool ProcessBrowserLauncher::start(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace larkspin
