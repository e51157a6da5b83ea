#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "ui/setup/SafariRoads.h"
#include "ui/setup/SetupBridge.h"

#include <QPointer>

#include <optional>

class QSettings;

namespace larkspin {

class YouTubeSafariExtensionBridge;

// The setup model's view of the app's YouTube bridge and of the browsers
// on this machine. Finding the installed browsers walks the application
// folders and PATH, so the browser facts are kept for half a minute instead
// of being asked on every 1.2 s refresh. The Safari extension's state is
// re-read through the bridge where Safari is on the system. Without a
// bridge (the services did not start yet) every bridge fact reads as absent.
class BridgeSetupFacts final : public SetupBridge {
    Q_OBJECT
public:
    static constexpr Clock::Duration browsersKeptFor{30'000};

    BridgeSetupFacts(YouTubeSafariExtensionBridge* bridge, QSettings& defaults, Clock& clock,
                     QObject* parent = nullptr);

    // The bridge of services that started after the setup window was made
    // (a first launch opens the first-run card before them): from here on
    // its connections are the facts', and the model hears of them.
    void attach(YouTubeSafariExtensionBridge* bridge);

    // Safari's extension settings and a page opened in Safari, through the
    // bridge; empty where Safari is not on the system (or without a bridge).
    static SafariRoads safariRoads(YouTubeSafariExtensionBridge* bridge);

    Facts facts() const override;
    Browsers browsers() override;
    std::optional<QString> extensionBrowser() const override;
    QCoro::Task<> refreshExtensionEnabledState() override;
    QCoro::Task<bool> probeReady(Clock::Duration timeout) override;
    QCoro::Task<bool> hasAnyYouTubeTabOpen(std::int64_t cacheTTLms) override;

private:
    QPointer<YouTubeSafariExtensionBridge> bridge_;
    QSettings& defaults_;
    Clock& clock_;
    std::optional<Browsers> browsers_;
    std::int64_t browsersReadAtMs_ = 0;
};

} // namespace larkspin
