#include "lifecycle/UpdaterController.h"

#include "core/async/NextTurn.h"
#include "platform/Opener.h"
#include "platform/UpdateFramework.h"
#include "lifecycle/UpdatePolicy.h"


namespace larkspin {

// Forwards the framework's callbacks at once; the controller's fields
// change on a later turn of its own thread, and not at all once it is gone.
class UpdaterController::Observer final : public UpdateFrameworkObserver {
public:
    explicit Observer(UpdaterController& owner) : owner_(&owner) {}

    void didFindValidUpdate(const UpdateItem& item) override { result(true, label(item)); }
    void didNotFindUpdate() override { result(false, std::nullopt); }
    void userDidSkip(const UpdateItem& item) override
    {
        onNextTurn(owner_, [owner = owner_, label = label(item)] { owner->handleSkip(label); });
    }
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldShowScheduledUpdate(const UpdateItem&) override { return false; }
    void willShowUpdate(bool willShow, const UpdateItem& item) override
    {
        if (!willShow) {
            result(true, label(item));
        }
    }

private:
    static std::optional<QString> label(const UpdateItem& item)
    {
        return UpdatePolicy::versionLabel(item.displayVersion, item.buildVersion);
    }
    void result(bool found, std::optional<QString> label)
    {
        onNextTurn(owner_, [owner = owner_, found, label = std::move(label)] { owner->handleResult(found, label); });
    }

    UpdaterController* owner_;
};

UpdaterController::BuildSettings UpdaterController::BuildSettings::ofThisBuild()
{
    return {QString::fromUtf8(LARKSPIN_UPDATE_FEED_URL), QString::fromUtf8(LARKSPIN_UPDATE_PUBLIC_KEY)};
}

UpdaterController::UpdaterController(std::unique_ptr<UpdateFramework> framework, Opener& opener,
                                     const BuildSettings& build, QObject* parent)
    : QObject(parent)
    , feedURL_(UpdatePolicy::feedAddress(build.feedURL))
    , opener_(opener)
    , observer_(std::make_unique<Observer>(*this))
    , framework_(std::move(framework))
{
    // A build without a feed or a key, or a system without a framework,
    // has no updater for the whole run: nothing to log or show.
    updatesEnabled_ = feedURL_ && !UpdatePolicy::publicKey(build.publicKey).isEmpty() && framework_->exists();
    framework_->start(updatesEnabled_, *observer_);
    if (updatesEnabled_) {
        framework_->setAutomaticallyChecksForUpdates(true);
        framework_->setAutomaticallyDownloadsUpdates(true);
        framework_->setUpdateCheckInterval(UpdatePolicy::checkIntervalSeconds);
    }
}

UpdaterController::~UpdaterController() = default;

void UpdaterController::checkForUpdates()
{
    // The install cue goes while the check runs; the version stays.
    if (updateAvailable_) {
        updateAvailable_ = false;
        emit changed();
    }
    if (updatesEnabled_) {
        framework_->checkForUpdates();
    } else if (feedURL_) {
        opener_.open(*feedURL_);
    }
}

void UpdaterController::probeForUpdates()
{
    if (updatesEnabled_) {
        framework_->checkForUpdateInformation();
    }
}

void UpdaterController::setAutomaticChecksEnabled(bool enabled)
{
    if (updatesEnabled_) {
        framework_->setAutomaticallyChecksForUpdates(enabled);
        framework_->setAutomaticallyDownloadsUpdates(enabled);
    }
}

void UpdaterController::handleResult(bool found, const std::optional<QString>& label)
{
    if (!found) {
        setState(false, std::nullopt);
        return;
    }
    // A skipped version stays quiet for the rest of the run.
    if (label && skippedVersion_ && *label == *skippedVersion_) {
        return;
    }
    setState(true, label);
}

void UpdaterController::handleSkip(const std::optional<QString>& label)
{
    skippedVersion_ = label;
    setState(false, std::nullopt);
}

void UpdaterController::setState(bool available, std::optional<QString> version)
{
    if (updateAvailable_ == available && availableVersion_ == version) {
        return;
    }
    updateAvailable_ = available;
    availableVersion_ = std::move(version);
    emit changed();
}

} // namespace larkspin
