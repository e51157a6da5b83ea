/*
 * Backs the settings window: it holds the current page and combines it with the settings and the
 * model into the title, hero and sidebar rows. Page changes go through setSection, which marks the
 * page being left, stores the new title and emits changed. Start requests wait in the model and
 * are applied by appeared, or at once while the window is on screen. The guided flow covers
 * section_ with onboarding without changing it, so anything shown must come from displayedSection.
 */
#include "ui/setup/SetupView.h"

#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "settings/SettingsStore.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SourcePagesPolicy.h"

#include <QVariantMap>

namespace larkspin {

using namespace SetupSectionPolicy;

SetupView::SetupView(Services services, bool replay, QObject* parent)
    : QObject(parent), services_(std::move(services)), replay_(replay)
{
    connect(&services_.model, &SetupModel::startSectionPreferenceChanged, this, [this] {
        // Our own reset of the request to `automatic` is not a new request.
        if (onScreen_ && !resettingRequest_) {
            // False keeps a request from moving the page while setup is still open.
            applyStartSectionPreference(false);
        }
    });
    connect(&services_.settings, &SettingsStore::setupCompletedChanged, this, [this](bool completed) {
        // A window that already shows the pages stays on the page the user is reading.
        if (!services_.pagesWhileSetupOpen) {
            setSection(completed ? SetupSection::general : SetupSection::onboarding);
        }
        // setSection stays silent when the page is the same, yet the sidebar and subtitle also
        // depend on the completed flag, so the signal is sent here regardless.
        emit changed();
    });
    connect(&services_.settings, &SettingsStore::savesFailingChanged, this, &SetupView::changed);
    // The update dot and the hero follow the model's status.
    connect(&services_.model, &SetupModel::changed, this, &SetupView::changed);
}

QString SetupView::saveProblem() const
{
    return services_.settings.savesFailing()
               ? QStringLiteral("Settings can't be saved. Free some disk space, or make the data folder writable.")
               : QString();
}

bool SetupView::pagesOffered() const
{
    // Handed to the section rules as their setupCompleted, so pagesWhileSetupOpen makes the window
    // act as if setup were done even while the setting is still false.
    return services_.pagesWhileSetupOpen || services_.settings.setupCompleted();
}

SetupGate SetupView::setupGate() const
{
    return services_.pagesWhileSetupOpen ? SetupGate::open : SetupGate::untilSetupDone;
}

bool SetupView::usesGuidedFlow() const
{
    return SetupSectionPolicy::usesGuidedFlow(pagesOffered(), replay_);
}

SetupSection SetupView::displayedSection() const
{
    return usesGuidedFlow() ? SetupSection::onboarding : section_;
}

QString SetupView::navigationTitle() const
{
    const SetupSection shown = displayedSection();
    return shown == SetupSection::onboarding ? QStringLiteral("Larkspin Onboarding") : title(shown);
}

QString SetupView::heroSubtitle() const
{
    const SetupSection shown = displayedSection();
    // The page of the Music app's permissions has none to show without the app.
    if (shown == SetupSection::appleMusic && !services_.model.musicAppInstalled()) {
        return SourcePagesPolicy::musicNotInstalledHeader();
    }
    return headerSubtitle(shown, pagesOffered());
}

QString SetupView::heroIcon() const
{
    return icon(displayedSection());
}

QString SetupView::heroTint() const
{
    return tintName(displayedSection());
}

QVariantList SetupView::sidebar() const
{
    const QList<SetupSection> available = availableSections(pagesOffered(), replay_, services_.unfilled);
    // The callback may be unset, so it is tested before the call.
    const bool update = services_.updateAvailable && services_.updateAvailable();
    const bool desktopOpened = services_.defaults.boolValue(QString::fromLatin1(desktopPageOpenedKey), false);
    const SetupSection shown = displayedSection();
    QVariantList groups;
    for (SetupGroup g : allGroups()) {
        const QList<SetupSection> rows = sidebarRows(g, available);
        // Skipped so that no header stands without rows; in the guided flow only the general group
        // with the onboarding row is left.
        if (rows.isEmpty()) {
            continue;
        }
        QVariantList rowList;
        for (SetupSection s : rows) {
            rowList.append(QVariantMap{
                {QStringLiteral("title"), title(s)},
                {QStringLiteral("icon"), icon(s)},
                {QStringLiteral("tint"), tintName(s)},
                {QStringLiteral("selected"), s == shown},
                {QStringLiteral("updateDot"), s == SetupSection::general && update},
                {QStringLiteral("newBadge"), s == SetupSection::desktop && !desktopOpened},
            });
        }
        groups.append(QVariantMap{{QStringLiteral("header"), groupHeader(g)}, {QStringLiteral("rows"), rowList}});
    }
    return groups;
}

QString SetupView::versionText() const
{
    return appVersionString(services_.shortVersion, services_.buildVersion);
}

void SetupView::setCacheStatusMessage(const QString& message)
{
    if (cacheStatusMessage_ != message) {
        cacheStatusMessage_ = message;
        emit changed();
    }
}

void SetupView::selectSection(const QString& text)
{
    const std::optional<SetupSection> picked = sectionFromTitle(text);
    // Titles that are unknown or not on offer are ignored, so during the guided flow no other page
    // can be picked.
    if (!picked || !availableSections(pagesOffered(), replay_, services_.unfilled).contains(*picked)) {
        return;
    }
    setSection(*picked);
}

void SetupView::setSection(SetupSection section)
{
    if (section == section_) {
        return;
    }
    // Has to run before section_ changes, because it asks displayedSection which page is being
    // left.
    leavingDisplayedPage();
    section_ = section;
    sectionDidChange();
    emit changed();
}

void SetupView::sectionDidChange()
{
    // Cleared directly, without its own signal; setSection emits changed right after this returns.
    cacheStatusMessage_.clear();
    if (const auto page = lastPageToStore(section_, usesGuidedFlow())) {
        services_.defaults.setString(QString::fromLatin1(lastPageKey), *page);
    }
}

void SetupView::leavingDisplayedPage()
{
    // The Desktop page counts as opened once the user has left it, so its
    // badge stays while they first read it.
    if (onScreen_ && displayedSection() == SetupSection::desktop) {
        services_.defaults.setBool(QString::fromLatin1(desktopPageOpenedKey), true);
    }
}

void SetupView::appeared()
{
    onScreen_ = true;
    applyStartSectionPreference(true);
    services_.model.startAutoRefresh();
}

void SetupView::disappeared()
{
    // Must come before onScreen_ is cleared, or closing the window on the Desktop page would not
    // count as having opened it.
    leavingDisplayedPage();
    onScreen_ = false;
    services_.model.stopAutoRefresh();
}

void SetupView::applyStartSectionPreference(bool resetVisited)
{
    const SetupStartSection request = services_.model.startSectionPreference();
    applyStartSection(request, resetVisited);
    // A request is used once, then set back so the next visit does not repeat it. The flag keeps
    // that reset from being handled as a request: with an update pending, a Spotify request would
    // open its page, and the automatic one after it would at once move on to general.
    if (request != SetupStartSection::automatic) {
        resettingRequest_ = true;
        services_.model.setStartSectionPreference(SetupStartSection::automatic);
        resettingRequest_ = false;
    }
}

void SetupView::applyStartSection(SetupStartSection request, bool resetVisited)
{
    StartInputs in;
    in.request = request;
    in.setupCompleted = pagesOffered();
    in.replay = replay_;
    in.resetVisited = resetVisited;
    in.updateAvailable = services_.updateAvailable && services_.updateAvailable();
    // Read with a text fallback: a stored value of another kind names no page.
    in.lastPage = services_.defaults.stringValue(QString::fromLatin1(lastPageKey));
    in.unfilled = services_.unfilled;
    // None leaves the current page as it is.
    if (const auto target = startSection(in)) {
        setSection(*target);
    }
}

void SetupView::applyOnboardingSourcePicks()
{
    if (!picksChosen_) {
        return;
    }
    if (const auto source = sourceFromPicks(services_.settings.setupCompleted(), picks_)) {
        services_.settings.setPlaybackSource(*source);
    }
}

void SetupView::closeCard()
{
    // Does nothing while the ordinary pages are shown.
    if (usesGuidedFlow() && services_.closeWindow) {
        services_.closeWindow();
    }
}

void SetupView::finishGuidedFlow(OnboardingReadyAction action)
{
    if (!replay_) {
        // Must come before markSetupCompleted, since sourceFromPicks gives none once setup is
        // done.
        applyOnboardingSourcePicks();
        services_.settings.markSetupCompleted();
        services_.model.refreshStatus();
    }
    if (services_.closeWindow) {
        services_.closeWindow();
    }
    // A first run ends with the player open whatever was chosen; a replay opens it only on
    // request.
    if (!replay_ || action == OnboardingReadyAction::openThePlayer) {
        services_.model.launchPanel();
    }
    if (action == OnboardingReadyAction::searchForASong && services_.openQuickSearch) {
        // Captures a copy of the callback, so the deferred call does not read services_ again.
        onNextTurn(this, [open = services_.openQuickSearch] { open(); });
    }
}

} // namespace larkspin
