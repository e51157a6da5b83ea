#pragma once

#include "platform/SafariExtensionMessenger.h"

namespace larkspin {

// Safari does not exist on this system: it never runs, and every request
// answers "unavailable".
class StandinSafariExtensionMessenger : public SafariExtensionMessenger {
public:
    bool isSafariRunning() const override { return false; }
    void openSafariApp() override {}
    void collectPageURLs(std::function<void(Result<QStringList>)> done) override;
    void sendExtensionMessage(const QString& name, const QVariantMap& userInfo, Done done) override;
    void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) override;
};

} // namespace larkspin
