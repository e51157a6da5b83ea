/*
 * Backs the general settings page: it reports update, cache and feature state to the view and
 * carries out its buttons. Getters compute from the settings, model, view and updater on each
 * call, and changes in those four are passed on as changed(). Clearing the caches runs in steps: a
 * tap asks for confirmation, a yes starts a task, and the task's end writes a result line into the
 * settings view. The clearing_ flag spans that task and keeps a second one from starting.
 */
#include "ui/setup/GeneralPage.h"

#include "lifecycle/UpdaterController.h"
#include "settings/SettingsStore.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/SettingsPagePolicy.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupView.h"

#include <QPointer>

namespace larkspin {

using namespace SettingsPagePolicy;

// A free function, so the rule needs no GeneralPage. An open gate answers at once; otherwise the
// browser facts are reduced to one YouTube answer, which the policy weighs with setup completed
// and app installed.
bool pagesShowContent(const SettingsStore& settings, const SetupModel& model, SetupGate gate)
{
    if (gate == SetupGate::open) {
        return true;
    }
    YouTubeFacts facts;
    facts.preference = settings.youtubeBrowserPreference();
    facts.safariExtensionEnabled = model.safariExtensionEnabled();
    facts.chromiumInstalled = model.chromiumInstalled();
    facts.chromiumIsDefault = model.chromiumIsDefault();
    facts.chromeExtensionSeen = model.chromeExtensionSeen();
    return showsContent(settings.setupCompleted(), youtubeReady(facts), model.isAppInstalled());
}

// All collaborators are held by reference, the services struct included, so each must outlive the
// page.
GeneralPage::GeneralPage(SettingsStore& settings, SetupModel& model, SetupView& view,
                         const SettingsPageServices& services, Confirmer& confirmer, QObject* parent)
    : QObject(parent), settings_(settings), model_(model), view_(view), services_(services), confirmer_(confirmer)
{
    connect(&settings_, &SettingsStore::setupCompletedChanged, this, &GeneralPage::changed);
    connect(&settings_, &SettingsStore::youtubeBrowserPreferenceChanged, this, &GeneralPage::changed);
    connect(&model_, &SetupModel::changed, this, &GeneralPage::changed);
    connect(&view_, &SetupView::changed, this, &GeneralPage::changed);
    connect(&services_.updater, &UpdaterController::changed, this, &GeneralPage::changed);
}

GeneralPage::~GeneralPage() = default;

QObject* GeneralPage::settingsObject() const
{
    return &settings_;
}

bool GeneralPage::showsContent() const
{
    // The gate is asked of the view on each call, so a changed gate takes effect once the view
    // emits its changed signal.
    return pagesShowContent(settings_, model_, view_.setupGate());
}

bool GeneralPage::updateAvailable() const
{
    return services_.updater.updateAvailable();
}

QString GeneralPage::updateTitle() const
{
    return updateAvailableTitle(services_.updater.availableVersionString());
}

QString GeneralPage::automaticUpdatesSubtitle() const
{
    // The policy can return no subtitle; the view then gets a null string. The qualified name is
    // needed because the member of the same name hides the policy function here.
    return SettingsPagePolicy::automaticUpdatesSubtitle(view_.versionText(), updateAvailable(),
                                                      services_.updater.checksByItself(),
                                                      services_.updater.canCheck()).value_or(QString());
}

bool GeneralPage::canCheckForUpdates() const
{
    return services_.updater.canCheck();
}

bool GeneralPage::offersAutomaticUpdates() const
{
    return services_.updater.checksByItself();
}

bool GeneralPage::offersCrashReports() const
{
    return services_.crashReports;
}

bool GeneralPage::offersUsageCounts() const
{
    return services_.usageCounts;
}

QString GeneralPage::cacheSubtitle() const
{
    return cacheRowSubtitle(view_.cacheStatusMessage());
}

QString GeneralPage::clearButtonTitle() const
{
    return SettingsPagePolicy::clearButtonTitle(clearing_);
}

void GeneralPage::checkForUpdates()
{
    services_.updater.checkForUpdates();
}

void GeneralPage::showMiniPlayer()
{
    model_.launchPanel();
}

void GeneralPage::clearCacheFolderTapped()
{
    // No dialog opens while a clearing runs. The flag is still false while a dialog is open,
    // though, so two quick taps can ask twice; startClearing tests again for that.
    if (clearing_) {
        return;
    }
    // The answer may come after the page is gone; the QPointer is then null and the answer is
    // ignored.
    const QPointer<GeneralPage> self(this);
    confirmer_.confirm({QStringLiteral("Clear cache folder?"),
                        QStringLiteral("This removes temporary artwork, playlist, thumbnail cache files, and all "
                                       "Favourites. Settings and sign-in stay intact."),
                        QStringLiteral("Clear Cache & Favourites")},
                       [self](bool confirmed) {
                           if (self && confirmed) {
                               self->startClearing();
                           }
                       });
}

void GeneralPage::startClearing()
{
    // A second confirmation that was open before the first ended.
    if (clearing_ || !services_.clearCaches) {
        return;
    }
    // Set before the task starts, because runClearing resets it at its end. If a task finished at
    // once, setting it afterwards would leave the page stuck in the clearing state.
    clearing_ = true;
    // Removes the previous result, so an old success or failure line does not stand beside a new
    // run.
    view_.setCacheStatusMessage(QString());
    emit changed();
    clearTask_.replace([this](std::stop_token stop) { return runClearing(stop); });
}

QCoro::Task<> GeneralPage::runClearing(std::stop_token stop)
{
    const Result<void> done = co_await services_.clearCaches();
    // After a stop the page may be on its way out, so the coroutine leaves without touching any
    // member.
    if (stop.stop_requested()) {
        co_return;
    }
    clearing_ = false;
    // Flag and message are both set before changed() is emitted, so a view that reads during the
    // signal sees the button and the result line agree.
    view_.setCacheStatusMessage(QString::fromUtf8(done ? cacheClearedMessage : cacheFailedMessage));
    emit changed();
}

void GeneralPage::confirmQuit()
{
    // Copies the function, so the callback needs nothing from the page and still works if the page
    // is deleted while the dialog is open. That is why there is no QPointer here. An empty
    // function makes a confirmed quit do nothing.
    const auto quit = services_.quit;
    confirmer_.confirm({QStringLiteral("Quit Larkspin?"), QStringLiteral("Do you really want to quit Larkspin?"),
                        QStringLiteral("Quit")},
                       [quit](bool confirmed) {
                           if (confirmed && quit) {
                               quit();
                           }
                       });
}

} // namespace larkspin
