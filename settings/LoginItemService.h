#pragma once

#include <QString>

#include <functional>

namespace larkspin {

class LoginItem;

// The login-item switch the settings store flips.
namespace LoginItemService {

using Log = std::function<void(const QString& message, const QString& category)>;

// Brings the login item to `enabled`, calling the system only when its status
// differs. A failure is logged under "app" and answers false; the caller's
// setting keeps the user's choice either way.
bool setEnabled(LoginItem& item, bool enabled, const Log& log);

} // namespace LoginItemService

} // namespace larkspin
