#include "app/shell/ApplicationIdentity.h"

#include "core/AppConfig.h"
#include "core/InstallLayout.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace larkspin::ApplicationIdentity {

void apply()
{
    QCoreApplication::setOrganizationName(AppConfig::organizationName());
    QCoreApplication::setOrganizationDomain(AppConfig::organizationDomain());
    QCoreApplication::setApplicationName(AppConfig::appName());
    QCoreApplication::setApplicationVersion(AppConfig::version());
    QGuiApplication::setApplicationDisplayName(AppConfig::displayName());
    // Docks and window lists find the entry's name and icon by this name.
    QGuiApplication::setDesktopFileName(InstallLayouts::entryId());
}

} // namespace larkspin::ApplicationIdentity
