#pragma once

#include "core/async/Result.h"

namespace larkspin {

// Whether the application starts when the user logs in. One entry per
// installation; the calls are quick and run on the caller's thread.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // True when the application is set to start at login.
    virtual bool isEnabled() const = 0;

    // Registers the application to start at login. Fails with a sentence the
    // log can carry.
    virtual Result<void> enable() = 0;

    // Removes the registration; succeeds when there is none.
    virtual Result<void> disable() = 0;
};

} // namespace larkspin
