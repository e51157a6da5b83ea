#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/setup/SetupModelPolicy.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace larkspin {

// What the setup model reads of the YouTube bridge and the browsers. The
// app's implementation sits over the bridge; tests use a fake.
class SetupBridge : public QObject {
    Q_OBJECT
public:
    struct Diagnostics {
        QString extensionVersion;
        QString lastTabURL;
        QString lastVideoID;
        std::int64_t lastUpdateAtMs = 0;
    };

    // The bridge's facts as they are at the moment of the call.
    struct Facts {
        SetupModelPolicy::ExtensionStatus status;
        bool hasSafariConnection = false;
        bool hasChromeConnection = false;
        std::optional<std::int64_t> lastStateUpdatedAtMs;
        bool lastStateFromChrome = false;
        bool safariTabReporting = false;
        bool chromeTabReporting = false;
        bool isChromeActive = false;
        // The companion extension was seen within its remembered window.
        bool chromeExtensionSeenRecently = false;
        // Why the bridge cannot listen for the browsers (another program
        // holds its port); none while it listens.
        std::optional<QString> listenerTrouble;
        Diagnostics diagnostics;
    };

    // The browsers installed on this machine.
    struct Browsers {
        QStringList installedChromium;
        std::optional<QString> systemDefault;
        bool operator==(const Browsers&) const = default;
    };

    using QObject::QObject;
    ~SetupBridge() override = default;

    virtual Facts facts() const = 0;
    virtual Browsers browsers() = 0;
    // The browser the companion extension runs in, when known.
    virtual std::optional<QString> extensionBrowser() const = 0;
    virtual QCoro::Task<> refreshExtensionEnabledState() = 0;
    virtual QCoro::Task<bool> probeReady(Clock::Duration timeout) = 0;
    virtual QCoro::Task<bool> hasAnyYouTubeTabOpen(std::int64_t cacheTTLms) = 0;

signals:
    // The Chromium connection came or went.
    void chromeLinkChanged();
};

} // namespace larkspin
