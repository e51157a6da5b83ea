/*
 * Turns the setup model's permission state into texts and buttons for two rows, and clicks on them
 * into requests or opened settings panes. Permission state is read from the model at each call;
 * the page itself keeps just the popover flags and their shared message. Signals from the model
 * and the settings are passed on as the one changed signal, so bindings re-read their values
 * together.
 */
#include "ui/setup/AppleMusicPage.h"

#include "settings/SettingsStore.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SourcePagesPolicy.h"

namespace larkspin {

using namespace SourcePagesPolicy;

AppleMusicPage::AppleMusicPage(SettingsStore& settings, SetupModel& model, QObject* parent, SetupGate gate)
    : QObject(parent), settings_(settings), model_(model), gate_(gate)
{
    connect(&settings_, &SettingsStore::setupCompletedChanged, this, &AppleMusicPage::changed);
    connect(&settings_, &SettingsStore::youtubeBrowserPreferenceChanged, this, &AppleMusicPage::changed);
    connect(&model_, &SetupModel::changed, this, &AppleMusicPage::changed);
}

bool AppleMusicPage::showsContent() const
{
    return pagesShowContent(settings_, model_, gate_);
}

bool AppleMusicPage::musicAvailable() const
{
    return model_.musicAppInstalled();
}

QString AppleMusicPage::unavailableLine() const
{
    return musicNotInstalledLine();
}

bool AppleMusicPage::offersSystemSettings() const
{
    return model_.canOpenSystemSettings();
}

QString AppleMusicPage::accessStatus() const
{
    return model_.musicAccessStatusText();
}

QString AppleMusicPage::accessButton() const
{
    return accessButtonTitle(model_.musicAccessGranted(), offersSystemSettings());
}

QString AppleMusicPage::automationStatus() const
{
    return model_.musicAutomationStatusText();
}

QString AppleMusicPage::automationButton() const
{
    return automationButtonTitle(model_.musicAutomationGranted(), offersSystemSettings());
}

void AppleMusicPage::handleMusicAccessAction()
{
    if (model_.musicAccessGranted()) {
        model_.openMusicPrivacySettings();
        // The old message is passed through unchanged, as the other popover may still be showing
        // it.
        setHelp(false, showsAutomationHelp_, helpMessage_);
        return;
    }
    const QString answer = model_.requestMusicAccess();
    // An empty answer leaves nothing to explain and closes the access popover; other text becomes
    // its message.
    if (answer.isEmpty()) {
        setHelp(false, showsAutomationHelp_, helpMessage_);
    } else {
        setHelp(true, showsAutomationHelp_, answer);
    }
}

void AppleMusicPage::handleMusicAutomationAction()
{
    if (model_.musicAutomationGranted()) {
        model_.openAutomationPermissions();
        setHelp(showsAccessHelp_, false, helpMessage_);
        return;
    }
    // The message follows what was known before asking: the prompt here
    // answers before the call returns, and a first "Grant Control" must
    // still explain the prompt even when it is granted at once.
    const std::optional<MusicAutomationStatus> before = model_.lastAutomationStatus();
    model_.requestAutomationPermissionPrompt();
    // Without a message the automation popover closes, and the shared text stays for the access
    // popover.
    if (const auto message = automationHelp(before)) {
        setHelp(showsAccessHelp_, true, *message);
    } else {
        setHelp(showsAccessHelp_, false, helpMessage_);
    }
}

void AppleMusicPage::openMusicPrivacySettings()
{
    model_.openMusicPrivacySettings();
}

void AppleMusicPage::openAutomationPermissions()
{
    model_.openAutomationPermissions();
}

void AppleMusicPage::dismissHelp()
{
    // Only the flags drop; the text stays until a new one replaces it.
    setHelp(false, false, helpMessage_);
}

void AppleMusicPage::setHelp(bool access, bool automation, const QString& message)
{
    // Setting the same state again emits nothing. Otherwise all three fields are set before the
    // signal, so a handler never sees a new flag with an old message.
    if (access == showsAccessHelp_ && automation == showsAutomationHelp_ && message == helpMessage_) {
        return;
    }
    showsAccessHelp_ = access;
    showsAutomationHelp_ = automation;
    helpMessage_ = message;
    emit changed();
}

} // namespace larkspin
