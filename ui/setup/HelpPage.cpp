/*
 * Carries out the Help page's actions by passing each one to a service, the setup model or a
 * callback given at construction. The website and mail actions first ask SettingsPagePolicy for an
 * address and open it only when one comes back. The services and the model are held by reference,
 * so they must outlive the page.
 */
#include "ui/setup/HelpPage.h"

#include "lifecycle/UpdaterController.h"
#include "platform/Opener.h"
#include "ui/setup/SettingsPagePolicy.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"

namespace larkspin {

namespace {

// A version part the application carries as text; none otherwise.
std::optional<QString> textOf(const QVariant& value)
{
    // The type is compared exactly and nothing is converted: a build number held as the integer 87
    // gives none, while the text "87" is passed on.
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

} // namespace

HelpPage::HelpPage(SetupModel& model, const SettingsPageServices& services, Inputs inputs, QObject* parent)
    : QObject(parent), model_(model), services_(services), inputs_(std::move(inputs))
{
}

HelpPage::~HelpPage() = default;

QString HelpPage::supportAddress() const
{
    return services_.supportEmail;
}

QString HelpPage::versionSubtitle() const
{
    return QStringLiteral("Larkspin ") + inputs_.versionText;
}

void HelpPage::openWebsitePage(const QString& path)
{
    if (const auto url = SettingsPagePolicy::websitePage(services_.websiteBase, path)) {
        services_.opener.open(*url);
    }
}

void HelpPage::openSupportGuide()
{
    openWebsitePage(QStringLiteral("/support"));
}

void HelpPage::openPrivacyPolicy()
{
    openWebsitePage(QStringLiteral("/privacy"));
}

void HelpPage::openAcknowledgements()
{
    openWebsitePage(QStringLiteral("/acknowledgements"));
}

void HelpPage::openFeedbackEmail()
{
    if (const auto url = SettingsPagePolicy::feedbackMail(services_.supportEmail, textOf(inputs_.shortVersion),
                                                          textOf(inputs_.buildVersion))) {
        services_.opener.open(*url);
    }
}

void HelpPage::viewSetupGuide()
{
    // Calling an empty std::function throws, so a page built without this callback ignores the
    // request.
    if (inputs_.replayGuide) {
        inputs_.replayGuide();
    }
}

bool HelpPage::canCheckForUpdates() const
{
    return services_.updater.canCheck();
}

void HelpPage::checkForUpdates()
{
    services_.updater.checkForUpdates();
}

void HelpPage::recheckYouTubeSetup()
{
    // Each recheck probes on its own, also while another runs.
    recheck_.replace([this](std::stop_token stop) { return model_.recheckYouTubeSetup(stop); });
}

void HelpPage::handleMusicAccessAction()
{
    // Granted access makes the button open the privacy settings; otherwise it asks for access, and
    // a non-empty answer becomes the help text.
    if (model_.musicAccessGranted()) {
        model_.openMusicPrivacySettings();
        // The message keeps its old text; the flag alone hides the popover.
        showMusicAccessHelp_ = false;
    } else {
        musicAccessHelpMessage_ = model_.requestMusicAccess();
        showMusicAccessHelp_ = !musicAccessHelpMessage_.isEmpty();
    }
    emit changed();
}

} // namespace larkspin
