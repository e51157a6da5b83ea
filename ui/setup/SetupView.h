#pragma once

#include "core/PlaybackSource.h"
#include "ui/setup/OnboardingSeams.h"
#include "ui/setup/SetupGate.h"
#include "ui/setup/SetupSectionPolicy.h"

#include <QObject>
#include <QVariant>

#include <functional>

namespace larkspin {

class SettingsStore;
class SetupModel;
class UserDefaults;

// The settings window's content state: which page shows, the sidebar rows,
// the page hero, the start page and the remembered last page. One per
// window (settings or guided replay); the QML draws it.
class SetupView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool replay READ replay CONSTANT)
    Q_PROPERTY(bool usesGuidedFlow READ usesGuidedFlow NOTIFY changed)
    Q_PROPERTY(QString section READ displayedTitle NOTIFY changed)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY changed)
    Q_PROPERTY(QString heroTitle READ navigationTitle NOTIFY changed)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed)
    Q_PROPERTY(QString heroIcon READ heroIcon NOTIFY changed)
    Q_PROPERTY(QString heroTint READ heroTint NOTIFY changed)
    Q_PROPERTY(QVariantList sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString cacheStatusMessage READ cacheStatusMessage NOTIFY changed)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)

public:
    static constexpr const char* lastPageKey = "LarkspinSettingsLastPage";
    static constexpr const char* desktopPageOpenedKey = "LarkspinDesktopLyricsSettingsOpened";

    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        UserDefaults& defaults;
        std::function<bool()> updateAvailable;
        // The application's short version and build number, as stored.
        QVariant shortVersion;
        QVariant buildVersion;
        // Closes the window that shows this view.
        std::function<void()> closeWindow;
        // Opens quick search unless the user switched it off.
        std::function<void()> openQuickSearch;
        // Pages never offered in this window (see SetupSectionPolicy).
        QSet<SetupSection> unfilled = {};
        // The settings the user asked for while the first-run card is up:
        // the pages show although setup is still open.
        bool pagesWhileSetupOpen = false;
    };

    SetupView(Services services, bool replay, QObject* parent = nullptr);

    bool replay() const { return replay_; }
    bool usesGuidedFlow() const;
    // Whether this window's pages show their cards before setup is done.
    SetupGate setupGate() const;
    SetupSection section() const { return section_; }
    SetupSection displayedSection() const;
    QString displayedTitle() const { return SetupSectionPolicy::title(displayedSection()); }
    QString navigationTitle() const;
    QString heroSubtitle() const;
    QString heroIcon() const;
    QString heroTint() const;
    QVariantList sidebar() const;
    QString versionText() const;
    QString cacheStatusMessage() const { return cacheStatusMessage_; }
    void setCacheStatusMessage(const QString& message);
    // The line the window shows while the settings file cannot be written
    // (a full or read-only disk); empty otherwise.
    QString saveProblem() const;

    // A sidebar click; unknown titles and pages not offered are ignored.
    Q_INVOKABLE void selectSection(const QString& title);
    void setSection(SetupSection section);

    // The window's content came on screen / went off it.
    void appeared();
    void disappeared();
    void applyStartSectionPreference(bool resetVisited);
    // A request handed to this window alone, not through the setup model:
    // the settings over the first-run card, whose card clears every request
    // it hears before this window could act on it.
    void applyStartSection(SetupStartSection request, bool resetVisited = false);

    QList<PlaybackSource> onboardingSourcePicks() const { return picks_; }
    // The user's picks (a source card clicked, or the pick remembered from
    // an earlier run): the first becomes the playback source at the end.
    void setOnboardingSourcePicks(QList<PlaybackSource> picks)
    {
        picks_ = std::move(picks);
        picksChosen_ = true;
    }
    // Picks the card filled in itself to have a page to show: no choice of
    // the user's, so they never replace the source the user has.
    void fillOnboardingSourcePicks(QList<PlaybackSource> picks)
    {
        picks_ = std::move(picks);
        picksChosen_ = false;
    }
    void applyOnboardingSourcePicks();
    // Leaves the first-run card without finishing it: the card comes back,
    // on the page it was left on, at the next launch.
    Q_INVOKABLE void closeCard();
    // The guided card's end.
    void finishGuidedFlow(OnboardingReadyAction action);
    Q_INVOKABLE void finishGuidedFlow() { finishGuidedFlow(OnboardingReadyAction::openThePlayer); }

signals:
    void changed();

private:
    void sectionDidChange();
    void leavingDisplayedPage();
    // Whether the pages may show: setup is done, or this window was asked
    // for the settings over the first-run card.
    bool pagesOffered() const;

    Services services_;
    bool replay_ = false;
    bool onScreen_ = false;
    bool resettingRequest_ = false;
    SetupSection section_ = SetupSection::onboarding;
    QString cacheStatusMessage_;
    QList<PlaybackSource> picks_;
    bool picksChosen_ = false;
};

} // namespace larkspin
