/*
 * Brings the system's login item to the wanted state and reports whether that worked.
 */
#include "settings/LoginItemService.h"

#include "platform/LoginItem.h"

namespace larkspin::LoginItemService {

bool setEnabled(LoginItem& item, bool enabled, const Log& log)
{
    if (item.isEnabled() == enabled) {
        return true;
    }
    const Result<void> result = enabled ? item.enable() : item.disable();
    if (result) {
        return true;
    }
    // Calling an empty std::function throws, so this test is what makes the log optional.
    if (log) {
        log(QStringLiteral("login item %1 failed: %2")
                .arg(enabled ? QStringLiteral("register") : QStringLiteral("unregister"), result.error().message),
            QStringLiteral("app"));
    }
    return false;
}

} // namespace larkspin::LoginItemService
