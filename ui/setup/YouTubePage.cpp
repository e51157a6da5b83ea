/*
 * Gathers facts from the settings, the setup model, the Safari hooks and the optional account into
 * one YouTubeInputs, has youtubePage turn them into a view, and hands that to QML as a map. The
 * view is not stored: each call reads the sources afresh, and changed tells QML to ask again.
 * Button actions go the other way, to the model, the Safari hooks or the account. openYouTube and
 * accountAction consult the view first, so they act on what the page shows.
 */
#include "ui/setup/YouTubePage.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "library/YouTubeAccountPolicy.h"
#include "settings/SettingsStore.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/SettingsPagePolicy.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/YouTubeSignIn.h"

namespace larkspin {

using namespace SourcePagesPolicy;

namespace {

// The keys here and in viewMap are the names QML reads, so renaming one needs a matching change
// there.
QVariantMap pill(const Pill& p)
{
    return {{QStringLiteral("text"), p.text},
            {QStringLiteral("ready"), p.ready},
            {QStringLiteral("neutral"), p.neutral}};
}

} // namespace

// account_ is read from services_, not from the moved argument, which relies on services_ being
// declared first. The QPointer clears itself if the account is destroyed, so the code below tests
// account_ and not services_.account.
YouTubePage::YouTubePage(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), account_(services_.account)
{
    connect(&services_.settings, &SettingsStore::setupCompletedChanged, this, &YouTubePage::changed);
    connect(&services_.settings, &SettingsStore::youtubeBrowserPreferenceChanged, this, &YouTubePage::changed);
    connect(&services_.model, &SetupModel::changed, this, &YouTubePage::changed);
    if (account_) {
        connect(account_, &YouTubeSignIn::changed, this, &YouTubePage::changed);
    }
}

SourcePagesPolicy::YouTubeInputs YouTubePage::inputs() const
{
    const SetupModel& m = services_.model;
    // A smaller set of facts, used just to settle choiceIsChrome; the two extension flags go into
    // both structures.
    SettingsPagePolicy::YouTubeFacts facts;
    facts.preference = services_.settings.youtubeBrowserPreference();
    facts.safariExtensionEnabled = m.safariExtensionEnabled();
    facts.chromiumInstalled = m.chromiumInstalled();
    facts.chromiumIsDefault = m.chromiumIsDefault();
    facts.chromeExtensionSeen = m.chromeExtensionSeen();

    YouTubeInputs in;
    in.setupCompleted = services_.settings.setupCompleted();
    in.isAppInstalled = m.isAppInstalled();
    in.safariExtensionEnabled = m.safariExtensionEnabled();
    in.chromeExtensionSeen = m.chromeExtensionSeen();
    in.chromeTabConnected = m.chromeTabConnected();
    in.youtubeConnected = m.youtubeConnected();
    in.browserLinkTrouble = m.browserLinkTrouble();
    in.hasYouTubeTabOpen = m.youtubeOnboardingState().hasYouTubeTabOpen;
    in.choiceIsChrome = SettingsPagePolicy::youtubeChoiceIsChrome(facts);
    in.chromeBrowserName = YouTubeBrowserPolicy::displayName(m.snapshot().useChromeTarget);
    in.offer = m.youtubeChromeOffer();
    in.safariOnSystem = safariOnSystem();
    in.hasExtensionListing = m.hasChromeExtensionListing();
    // Without an account these five fields keep their YouTubeInputs defaults.
    if (account_) {
        in.signInAvailable = account_->canSignIn();
        in.signedIn = account_->isSignedIn();
        in.signingIn = account_->isLoading();
        in.signedInEmail = account_->signedInEmail();
        in.authError = account_->authError();
    }
    return in;
}

SourcePagesPolicy::YouTubeView YouTubePage::view() const
{
    return youtubePage(inputs());
}

QVariantMap YouTubePage::viewMap() const
{
    // Computed once, so the entries taken from it describe the same moment.
    const YouTubeView v = view();
    return {
        {QStringLiteral("fullCard"), v.fullCard},
        {QStringLiteral("showsBrowserChoice"), v.showsBrowserChoice},
        {QStringLiteral("showsChromeLink"), v.showsChromeLink},
        {QStringLiteral("selectedBrowser"), v.selectedBrowser},
        {QStringLiteral("extensionTitle"), v.extensionTitle},
        {QStringLiteral("extensionSubtitle"), v.extensionSubtitle},
        {QStringLiteral("extensionPill"), pill(v.extensionPill)},
        {QStringLiteral("showsSafariActions"), v.showsSafariActions},
        {QStringLiteral("showsGetExtension"), v.showsGetExtension},
        {QStringLiteral("connectionHint"), v.connectionHint},
        {QStringLiteral("connectionPill"), pill(v.connectionPill)},
        {QStringLiteral("openYouTubeTitle"), v.openYouTubeTitle},
        {QStringLiteral("showsBackgroundPlayback"), v.showsBackgroundPlayback},
        {QStringLiteral("backgroundSubtitle"), v.backgroundSubtitle},
        {QStringLiteral("setupSubtitle"), v.setupSubtitle},
        {QStringLiteral("setupFooter"), v.setupFooter},
        {QStringLiteral("setupPill"), pill(v.setupPill)},
        {QStringLiteral("accountIcon"), v.accountIcon},
        {QStringLiteral("accountSubtitle"), v.accountSubtitle},
        {QStringLiteral("accountPill"), pill(v.accountPill)},
        {QStringLiteral("accountButton"), v.accountButton},
        {QStringLiteral("hasAccount"), !account_.isNull()},
    };
}

bool YouTubePage::safariOnSystem() const
{
    return services_.safari.onSystem();
}

QString YouTubePage::chromeOptionTitle() const
{
    return YouTubeBrowserPolicy::displayName(QStringLiteral("com.google.Chrome"));
}

QObject* YouTubePage::modelObject() const
{
    return &services_.model;
}

void YouTubePage::openSafariExtensions()
{
    if (services_.safari.openExtensions) {
        services_.safari.openExtensions();
    }
}

void YouTubePage::openYouTube()
{
    // Goes by the view's selectedBrowser, not the stored preference, so the button opens the
    // browser the page shows as selected.
    if (view().selectedBrowser == QLatin1String("chrome")) {
        services_.model.openYouTubeInChrome();
        return;
    }
    openYouTubeInSafari();
}

void YouTubePage::getExtension()
{
    services_.model.openChromeExtensionListing();
}

void YouTubePage::openYouTubeInSafari()
{
    // Needs both a valid address and a hook; with either missing, the call does nothing.
    if (services_.youtubeHome.isValid() && services_.safari.openPage) {
        services_.safari.openPage(services_.youtubeHome);
    }
}

// Nothing is emitted here; the page refreshes through the model's and the settings' signals.
void YouTubePage::chooseBrowser(const QString& browser)
{
    services_.model.chooseYouTubeBrowser(browser);
}

void YouTubePage::setShowsAutoPlayHelp(bool shown)
{
    // Setting the same value again emits nothing, which matters because changed makes QML rebuild
    // the whole view map, not just this flag.
    if (shown != showsAutoPlayHelp_) {
        showsAutoPlayHelp_ = shown;
        emit changed();
    }
}

void YouTubePage::accountAction()
{
    // An empty button text means the row offers no action, so the call is dropped.
    if (!account_ || view().accountButton.isEmpty()) {
        return;
    }
    // Signed in is tested before loading, so an account reporting both gets the sign-out question.
    if (account_->isSignedIn()) {
        const QPointer<YouTubeSignIn> account = account_;
        // The playlist store's question, asked over the settings window.
        const YouTubeAccountPolicy::SignOutQuestion question = YouTubeAccountPolicy::signOutQuestion();
        // The callback holds a QPointer to the account and does not capture this, so it copes if
        // the account or the page is gone when the answer comes. A refusal changes nothing.
        services_.confirmer.confirm({question.message, question.detail, question.action},
                                    [account](bool confirmed) {
                                        if (confirmed && account) {
                                            account->signOut();
                                        }
                                    });
    } else if (account_->isLoading()) {
        account_->cancelSignIn();
    } else {
        account_->signIn();
    }
}

} // namespace larkspin
