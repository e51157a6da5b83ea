#include "app/shell/UpdateCrashWiring.h"

#include "app/shell/ViewTypes.h"
#include "platform/standin/StandinCrashClient.h"
#include "platform/standin/StandinUpdateFramework.h"
#include "lifecycle/CrashReportingService.h"
#include "settings/SettingsStore.h"
#include "ui/setup/CrashFeedbackPrompt.h"

#include <QQmlEngine>

namespace larkspin {

UpdateCrashWiring::UpdateCrashWiring(Services s) : settings_(s.settings)
{
    std::unique_ptr<UpdateFramework> framework = std::move(s.updateFramework);
    if (!framework) {
        framework = std::make_unique<StandinUpdateFramework>();
    }
    updater_ = std::make_unique<UpdaterController>(std::move(framework), s.opener, s.updates);

    CrashClient* client = s.crashClient;
    if (!client) {
        ownedCrashClient_ = std::make_unique<StandinCrashClient>();
        client = ownedCrashClient_.get();
    }
    prompt_ = std::make_unique<CrashFeedbackPrompt>(CrashFeedbackPrompt::Services{
        .clock = s.clock,
        .client = *client,
        .engine = [this]() -> QQmlEngine& { return dialogEngine(); },
        .log = s.log,
    });
    // The service's callback keeps this pointer. crashReports_ is declared after prompt_ and so is
    // destroyed before it.
    CrashFeedbackPrompt* prompt = prompt_.get();
    crashReports_ = std::make_unique<CrashReportingService>(CrashReportingService::Services{
        .client = *client,
        .endpoint = s.crashEndpoint,
        .crashedLastRun = [prompt](const QString& eventId) { prompt->scheduleAfterCrash(eventId); },
        .log = s.log,
    });
}

UpdateCrashWiring::~UpdateCrashWiring() = default;

void UpdateCrashWiring::startCrashReporting()
{
    crashReports_->startIfEnabled(settings_);
}

void UpdateCrashWiring::startUpdates()
{
    updater_->probeForUpdates();
    UpdaterController* updater = updater_.get();
    // Applied once by hand, because the signal reports only later changes.
    updater->setAutomaticChecksEnabled(settings_.autoUpdateChecksEnabled());
    QObject::connect(&settings_, &SettingsStore::autoUpdateChecksEnabledChanged, updater,
                     [updater](bool enabled) { updater->setAutomaticChecksEnabled(enabled); });
}

QQmlEngine& UpdateCrashWiring::dialogEngine()
{
    if (!engine_) {
        registerViewTypes();
        engine_ = std::make_unique<QQmlEngine>();
    }
    return *engine_;
}

} // namespace larkspin
