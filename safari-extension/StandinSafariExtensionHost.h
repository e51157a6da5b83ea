#pragma once

#include "safari-extension/SafariExtensionHost.h"

namespace larkspin {

// Safari is not available on this system: it has no windows to walk and no
// containing app to bring forward.
class StandinSafariExtensionHost final : public SafariExtensionHost {
public:
    void getAllWindows(std::function<void(QList<std::shared_ptr<SafariWindow>>)> done) override { done({}); }
    void activateHostApplication() override {}
};

} // namespace larkspin
