#pragma once

#include "platform/SafariExtensionMessenger.h"

namespace larkspin {

// Safari does not exist on this system: it never runs, opens nothing, and
// every request answers "unavailable" (never the code that asks for a
// registration repair).
class StandinSafariExtensionMessenger : public SafariExtensionMessenger {
public:
    static SafariServicesError unavailable();

    bool onSystem() const override { return false; }
    bool isSafariRunning() const override { return false; }
    void openSafariApp() override {}
    void openInSafari(const QUrl&) override {}
    void collectPageURLs(std::function<void(Result<QStringList>)> done) override;
    void sendExtensionMessage(const QString& extensionIdentifier, const QString& name,
                              const std::optional<QVariantMap>& userInfo, Delivered done) override;
    void showExtensionPreferences(const QString& extensionIdentifier, Delivered done) override;
    void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) override;
};

} // namespace larkspin
