#pragma once

#include "platform/UpdateFramework.h"
#include "lifecycle/CrashReportingService.h"
#include "lifecycle/UpdaterController.h"

#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;

namespace larkspin {

class Clock;
class CrashClient;
class CrashFeedbackPrompt;
class Opener;
class SettingsStore;

// Software updates and crash reports: the updater, made with the delegate
// and read by the status item, the settings window and the library page;
// the crash client, started once at launch, and the note it asks for after
// a crash. Main thread.
class UpdateCrashWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        Opener& opener;
        SettingsStore& settings;
        LogFunction log;
        // The system's update framework and crash client; this system's
        // stand-ins when null.
        std::unique_ptr<UpdateFramework> updateFramework;
        CrashClient* crashClient = nullptr;
        UpdaterController::BuildSettings updates = UpdaterController::BuildSettings::ofThisBuild();
        QString crashEndpoint = CrashReportingService::endpointOfThisBuild();
    };

    explicit UpdateCrashWiring(Services services);
    ~UpdateCrashWiring();

    UpdaterController& updater() const { return *updater_; }
    CrashReportingService& crashReports() const { return *crashReports_; }
    CrashFeedbackPrompt& crashPrompt() const { return *prompt_; }

    // Once at launch, right after the main menu: reporting starts when the
    // user allows it and the build names an endpoint.
    void startCrashReporting();
    // Once at launch: the silent check, and automatic checks following the
    // user's setting from now on.
    void startUpdates();

private:
    QQmlEngine& dialogEngine();

    SettingsStore& settings_;
    std::unique_ptr<CrashClient> ownedCrashClient_;
    std::unique_ptr<UpdaterController> updater_;
    std::unique_ptr<CrashFeedbackPrompt> prompt_;
    std::unique_ptr<CrashReportingService> crashReports_;
    // Made for the crash note, the only window it shows; goes last.
    std::unique_ptr<QQmlEngine> engine_;
};

} // namespace larkspin
