#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class SafariExtensionMessenger;
class SafariToolRunner;
class YouTubeBridgeState;
struct SafariServicesError;

// Keeps the Safari extension's registration in order from the app's side:
// whether it is switched on (the registry's answer, kept 15 s), which app
// copies it is registered for, the repair that prunes stale registrations
// and registers the embedded copy, the environment and signature checks
// logged once per run, the embedded extension's version, and Safari's
// settings page for it. The tools are named by the caller; a missing tool
// answers nothing, and the paths that need it degrade quietly. Main thread.
class SafariExtensionRegistration : public QObject {
    Q_OBJECT
public:
    // The system tools; an empty path: not on this system.
    struct Tools {
        QString pluginkit;
        // Tried in order until one answers.
        QStringList spctl;
        QString codesign;
    };
    // The running copy of the app.
    struct Install {
        QString bundlePath;
        // Where the embedded extension would be; none: the bundle has no
        // plug-ins folder.
        std::optional<QString> plugInsFolder;
        QString homeFolder;
    };

    static constexpr qint64 kEnabledCacheMs = 15'000;
    static constexpr qint64 kEnabledLogQuietMs = 60'000;
    static constexpr qint64 kForcedRepairCooldownMs = 8'000;
    static constexpr qint64 kRepairCooldownMs = 20'000;
    static constexpr Clock::Duration kPreferencesRetryDelay{800};
    static constexpr qint64 kSafariFailureRepairSpacingMs = 8'000;

    // Loads the shared channel's state before the enabled state is judged.
    using LoadSharedState = std::function<void(const QString& reason)>;

    // The status it learns is published in `state`.
    SafariExtensionRegistration(YouTubeBridgeState& state, LoadSharedState loadSharedState, Clock& clock,
                                SafariExtensionMessenger& messenger, QString identifier, Tools tools,
                                Install install);
    ~SafariExtensionRegistration() override;

    // The bridge's start: the environment once, the registered hosts and an
    // unforced repair. Nothing where Safari is not on this system.
    void start();

    QCoro::Task<> refreshExtensionEnabledState();
    QCoro::Task<std::optional<bool>> pluginkitEnabledState();
    // Both return at once; the work answers later. A second call while one
    // runs does nothing.
    void verifyRegisteredExtensionHostPath();
    void repairExtensionRegistrationIfNeeded(const QString& reason, bool force);
    void openSafariExtensionPreferences();
    // A code-1 refusal from Safari starts at most one repair every 8 s.
    void handleSafariDispatchFailure(const SafariServicesError& error, const QString& operation);

    std::optional<QString> embeddedExtensionPath() const;
    const QString& extensionVersion() const;

    // --- for the bridge's status and diagnostics
    const std::optional<QString>& hostBundleTrustIssue() const { return hostBundleTrustIssue_; }
    bool extensionHostPathMismatch() const { return extensionHostPathMismatch_; }
    const std::optional<QString>& registeredExtensionBundlePath() const { return registeredExtensionBundlePath_; }
    const QStringList& registeredExtensionBundlePaths() const { return registeredExtensionBundlePaths_; }
    bool isVerifying() const { return isVerifyingRegisteredHostPath_; }
    bool isRepairing() const { return isRepairingRegistration_; }
    const std::optional<QString>& lastRepairReason() const { return lastRegistrationRepairReason_; }

private:
    struct Listing {
        QStringList extensionPaths;
        QStringList hostPaths;
    };
    QCoro::Task<Listing> readRegisteredExtensionPathsAndHosts();
    QCoro::Task<> verify(std::stop_token lifetime);
    QCoro::Task<> repair(QString reason, std::stop_token lifetime);
    QCoro::Task<> logEnvironmentDiagnostics(std::stop_token lifetime);
    void logExtensionEnabledIfNeeded(bool enabled, const QString& source);
    void showPreferences(bool retry);
    QString readEmbeddedExtensionVersion() const;
    // Where the embedded extension belongs, whether or not it is there.
    std::optional<QString> embeddedExtensionPlace() const;
    void log(const QString& line) const;

    YouTubeBridgeState& state_;
    LoadSharedState loadSharedState_;
    Clock& clock_;
    SafariExtensionMessenger& messenger_;
    QString identifier_;
    Tools tools_;
    Install install_;
    std::unique_ptr<SafariToolRunner> runner_;
    // Stopped when the registration goes: its coroutines check it after each await.
    std::stop_source stop_;

    bool didLogEnvironment_ = false;
    qint64 lastPluginkitCheckAtMs_ = 0;
    std::optional<bool> cachedPluginkitEnabled_;
    qint64 lastExtensionEnabledLogAtMs_ = 0;
    std::optional<bool> lastExtensionEnabledLogValue_;
    mutable std::optional<QString> cachedExtensionVersion_;
    bool extensionHostPathMismatch_ = false;
    std::optional<QString> registeredExtensionBundlePath_;
    QStringList registeredExtensionBundlePaths_;
    bool isVerifyingRegisteredHostPath_ = false;
    bool didLogHostPathMismatch_ = false;
    std::optional<QString> hostBundleTrustIssue_;
    bool isRepairingRegistration_ = false;
    qint64 lastRegistrationRepairAtMs_ = 0;
    std::optional<QString> lastRegistrationRepairReason_;
    qint64 lastSfErrorRepairAtMs_ = 0;
    Clock::TimerHandle preferencesRetry_;
};

} // namespace larkspin
