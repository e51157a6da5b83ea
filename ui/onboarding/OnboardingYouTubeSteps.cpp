/*
 * Presents the setup model's YouTube state as stepper rows and turns button action names into
 * calls on the model or the Safari roads. The getters keep no copy: each read runs
 * YouTubeStepsPolicy again on the model's current facts. What is stored serves follow(), which
 * compares the Chromium stepper with what it saw last to decide on announcements and on the timed
 * recheck offer. cardAppeared() sets that baseline and should come before the first follow();
 * pageChanged() makes the next follow() count as a first showing.
 */
#include "ui/onboarding/OnboardingYouTubeSteps.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "settings/SettingsStore.h"
#include "ui/setup/SetupModel.h"

#include <QUrl>
#include <QVariantMap>

namespace larkspin {

// guide_ takes its clock from services_, which works because services_ is declared before it. The
// guide is a child of this object, so Qt deletes it.
OnboardingYouTubeSteps::OnboardingYouTubeSteps(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), guide_(new SafariGuide(services_.clock, this))
{
}

OnboardingYouTubeSteps::~OnboardingYouTubeSteps() = default;

// The map keys are the names the QML reads, so renaming one here means renaming it there.
QVariantList OnboardingYouTubeSteps::rowList(const QList<YouTubeStepsPolicy::Row>& rows)
{
    QVariantList out;
    for (const auto& r : rows) {
        QVariantList actions;
        for (const auto& [title, name] : r.actions) {
            actions.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("action"), name}});
        }
        out.append(QVariantMap{
            {QStringLiteral("number"), r.number},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("complete"), r.complete},
            {QStringLiteral("active"), r.active},
            {QStringLiteral("secondLine"), r.secondLine},
            {QStringLiteral("secondLineIsDone"), r.secondLineIsDone},
            {QStringLiteral("actions"), actions},
            {QStringLiteral("accessibilityValue"), r.accessibilityValue},
        });
    }
    return out;
}

// ---- What the steppers show ----

QString OnboardingYouTubeSteps::browser() const
{
    // Without Safari the answer is "chrome" even when no Chromium browser is installed. With
    // Safari, "chrome" needs both a preference other than safari and an installed Chromium
    // browser; failing either, it is "safari".
    const bool chrome = !offersSafari() ||
                        (services_.settings.youtubeBrowserPreference() != YouTubeBrowserPreference::safari &&
                         services_.model.chromiumInstalled());
    return chrome ? QStringLiteral("chrome") : QStringLiteral("safari");
}

QString OnboardingYouTubeSteps::chromeBrowserName() const
{
    return YouTubeBrowserPolicy::displayName(services_.model.snapshot().useChromeTarget);
}

YouTubeStepsPolicy::ChromeStepper OnboardingYouTubeSteps::chrome() const
{
    return YouTubeStepsPolicy::chromeStepper(chromeBrowserName(), services_.model.chromeExtensionSeen(),
                                             services_.model.chromeTabConnected(),
                                             QString::fromUtf8(YouTubeStepsPolicy::addExtensionDetail),
                                             services_.model.hasChromeExtensionListing());
}

QVariantList OnboardingYouTubeSteps::chromeRows() const
{
    return rowList(chrome().rows);
}

YouTubeStepsPolicy::SafariStepper OnboardingYouTubeSteps::safari() const
{
    return YouTubeStepsPolicy::safariStepper(services_.model.youtubeOnboardingState());
}

QVariantList OnboardingYouTubeSteps::safariRows() const
{
    return rowList(safari().rows);
}

QVariantList OnboardingYouTubeSteps::safariConnectorsLit() const
{
    QVariantList out;
    for (bool lit : safari().connectorsLit) {
        out.append(lit);
    }
    return out;
}

bool OnboardingYouTubeSteps::safariYouTubeConnected() const
{
    return services_.model.youtubeOnboardingState().youtubeConnected;
}

// ---- Buttons ----

void OnboardingYouTubeSteps::openYouTubeInSafari()
{
    // A bare "youtube.com" parses as a valid relative URL, so the scheme is tested as well. The
    // road is empty where Safari is not on this system, hence the last test.
    const QUrl url(services_.youtubeHome, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && services_.safari.openPage) {
        services_.safari.openPage(url);
    }
}

void OnboardingYouTubeSteps::openSafariExtensions()
{
    if (services_.safari.openExtensions) {
        services_.safari.openExtensions();
    }
}

void OnboardingYouTubeSteps::chooseBrowser(const QString& browser)
{
    services_.model.chooseYouTubeBrowser(browser);
}

// The names are those YouTubeStepsPolicy puts in its rows' actions; a name that matches no branch
// does nothing, so a new button needs a branch here.
void OnboardingYouTubeSteps::stepAction(const QString& action)
{
    if (action == QLatin1String("openYouTube")) {
        // Both steppers send the same "openYouTube", so the browser in use decides where the page
        // opens. Chrome is used only while the choice of browser is shown.
        if (browser() == QLatin1String("chrome") && services_.showsBrowserChoice()) {
            services_.model.openYouTubeInChrome();
        } else {
            openYouTubeInSafari();
        }
    } else if (action == QLatin1String("getExtension")) {
        services_.model.openChromeExtensionListing();
    } else if (action == QLatin1String("recheck")) {
        // The stop token is handed on to the model, so that a stop request can reach a recheck
        // already under way.
        recheck_.replace([this](std::stop_token stop) { return services_.model.recheckYouTubeSetup(stop); });
    } else if (action == QLatin1String("openSafariExtensions")) {
        openSafariExtensions();
    } else if (action == QLatin1String("revealLarkspin") || action == QLatin1String("openApplications")) {
        services_.model.revealLarkspinInFinder();
    }
}

// ---- Following the setup model ----

void OnboardingYouTubeSteps::cardAppeared()
{
    // An extension or tab that is already there when the card opens becomes the baseline and is
    // not announced as news.
    lastChromeSeen_ = services_.model.chromeExtensionSeen() || services_.model.chromeTabConnected();
    lastChromeStep_ = chrome().currentStep;
    lastChromeShown_ = false;
}

void OnboardingYouTubeSteps::cardDisappeared()
{
    // Only the pending timer goes. An offer already made stays until a later follow() clears it.
    recheckTimer_.cancel();
}

void OnboardingYouTubeSteps::pageChanged()
{
    lastChromeShown_ = false;
}

void OnboardingYouTubeSteps::follow(bool onPlayPage)
{
    // The Chromium stepper: announcements on transitions only, and the
    // recheck offer keyed on its current step.
    const bool shown = onPlayPage && services_.showsBrowserChoice() && browser() == QLatin1String("chrome");
    // Both are read before the last values are overwritten at the end, since the comparisons need
    // the old and the new side by side.
    const auto now = chrome();
    const bool seen = services_.model.chromeExtensionSeen() || services_.model.chromeTabConnected();
    // Announcing needs the stepper shown on this call and on the one before, so a change that
    // happened while it was hidden is never read out late.
    if (shown && lastChromeShown_) {
        YouTubeStepsPolicy::ChromeStepper before;
        // chromeAnnouncements() reads only currentStep of the earlier stepper, so the other fields
        // stay at their defaults.
        before.currentStep = lastChromeStep_;
        for (const QString& text : YouTubeStepsPolicy::chromeAnnouncements(before, now, lastChromeSeen_, seen)) {
            services_.announce(text);
        }
    }
    // The wait starts over on first showing and on each step change. Going from step 0 to step 1,
    // for example, withdraws an offer made on step 0 and times a new one; a model change within
    // the same step leaves the timer running.
    if (shown && (!lastChromeShown_ || now.currentStep != lastChromeStep_)) {
        restartRecheckOffer();
    } else if (!shown) {
        recheckTimer_.cancel();
        recheckOffered_ = false;
    }
    lastChromeShown_ = shown;
    lastChromeStep_ = now.currentStep;
    lastChromeSeen_ = seen;
}

void OnboardingYouTubeSteps::restartRecheckOffer()
{
    recheckOffered_ = false;
    recheckTimer_.cancel();
    // With a tab connected there is nothing left to recheck, so no timer is started.
    if (services_.model.chromeTabConnected()) {
        return;
    }
    recheckTimer_ = services_.clock.after(recheckOfferDelay, [this] {
        recheckOffered_ = true;
        // The timer fires without a model change, so the QML learns of the offer only from this
        // signal.
        emit changed();
    });
}

} // namespace larkspin
