/*
 * Ties the usage reporter, the install location check and the About window to the program's run.
 * The reporter is made with the object but watches nothing until startAtLaunch(), which also makes
 * the mover. showAbout() needs neither and builds its window on the first call. The opener and the
 * defaults are passed in as functions and fetched only when the window or the mover is made.
 */
#include "app/shell/MilestoneAboutWiring.h"

#include "app/shell/ViewTypes.h"
#include "core/AppConfig.h"
#include "core/UITestMode.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/standin/StandinSystemMajorVersion.h"
#include "lifecycle/AppMover.h"
#include "lifecycle/FunnelReporter.h"
#include "signin/OAuthConfig.h"
#include "app/shell/ProductAddresses.h"
#include "settings/SettingsStore.h"
#include "ui/about/AboutTextPolicy.h"
#include "ui/about/AboutWindowController.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QQmlEngine>

namespace larkspin {

// The engine stays null until the window's controller first asks for it.
struct MilestoneAboutWiring::About {
    std::unique_ptr<QQmlEngine> engine;
    // After the engine: the window goes first.
    std::unique_ptr<AboutWindowController> controller;
};

// The reporter refers to system_, so that is made first, and the header declares it ahead of
// funnel_ so that it also goes last.
MilestoneAboutWiring::MilestoneAboutWiring(Services services)
    : services_(std::move(services)), system_(std::make_unique<StandinSystemMajorVersion>())
{
    // An unset flag has to stay apart from one set to nothing: value() alone gives an empty string
    // for both, so contains() decides between no value and the value found.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString flag = QStringLiteral("LARKSPIN_FUNNEL_DEV");
    funnel_ = std::make_unique<FunnelReporter>(FunnelReporter::Services{
        .clock = services_.clock,
        .network = services_.network,
        .system = *system_,
        .version = AppConfig::version(),
        .developmentBuild = AppConfig::isDevelopmentBuild(),
        .uiTestMode = UITestMode::isActive(),
        .developerFlag = environment.contains(flag) ? std::optional(environment.value(flag)) : std::nullopt,
        .backendBaseURL = OAuthConfig().fallbackBackendBaseURL(),
        .log = services_.log,
    });
}

MilestoneAboutWiring::~MilestoneAboutWiring() = default;

// Meant for one call per run: a second would connect the reporter again, so that it observes each
// state twice, and would replace the mover.
void MilestoneAboutWiring::startAtLaunch(SettingsStore& settings, NowPlayingService& nowPlaying)
{
    funnel_->start(settings);
    // The signal brings only later changes, so the state already on display is observed by hand.
    funnel_->observe(nowPlaying.displayState());
    // With the reporter as the receiver, Qt drops the connection when it is destroyed.
    QObject::connect(&nowPlaying, &NowPlayingService::displayStateChanged, funnel_.get(),
                     &FunnelReporter::observe);

    mover_ = std::make_unique<AppMover>(AppMover::Services{
        .bundlePath = AppMover::runningProgramPath(),
        .homeDirectory = QDir::homePath(),
        .defaults = services_.defaults(),
        .developmentBuild = AppConfig::isDevelopmentBuild(),
        .uiTestMode = UITestMode::isActive(),
        .log = services_.log,
    });
    mover_->offerIfNeeded();
}

// The reporter exists from construction on, so this can be asked before startAtLaunch().
bool MilestoneAboutWiring::usageCountsCanAct() const
{
    return funnel_->canSend();
}

void MilestoneAboutWiring::showAbout()
{
    if (!about_) {
        about_ = std::make_unique<About>();
        // The engine lookup below keeps this plain pointer. It stays valid because the About
        // object lives on the heap and owns the controller that holds the lookup.
        About* about = about_.get();
        about_->controller = std::make_unique<AboutWindowController>(AboutWindowController::Services{
            .engine = [about]() -> QQmlEngine& {
                if (!about->engine) {
                    // The view types before the engine imports their module.
                    registerViewTypes();
                    about->engine = std::make_unique<QQmlEngine>();
                    // Added before the engine is handed out, so the first import already searches
                    // the program's resources.
                    about->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
                }
                return *about->engine;
            },
            .opener = services_.opener(),
            .clock = services_.clock,
            .reduceMotion = services_.reduceMotion,
            .values =
                {
                    .displayName = AppConfig::displayName(),
                    .version = AppConfig::version(),
                    .build = AppConfig::buildNumber(),
                    .copyright = AboutTextPolicy::buildCopyright(),
                    .website = ProductAddresses::websiteBase(),
                    .supportEmail = ProductAddresses::supportEmail(),
                },
            .log = services_.log,
        });
    }
    // Later calls come straight here and show the same controller, with the values it was given at
    // the first opening.
    about_->controller->show();
}

} // namespace larkspin
