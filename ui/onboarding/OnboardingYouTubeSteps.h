#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "ui/onboarding/SafariGuide.h"
#include "ui/onboarding/YouTubeStepsPolicy.h"
#include "ui/setup/SafariRoads.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace larkspin {

class SettingsStore;
class SetupModel;

// The play page's YouTube steppers: the browser choice, the Chromium and
// Safari checklists, their buttons, the Chromium stepper's announcements and
// its recheck offer. The first-run card composes one and tells it when the
// stepper may be on screen; the QML reads it through the card. Main thread.
class OnboardingYouTubeSteps final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString browser READ browser NOTIFY changed)
    Q_PROPERTY(QString chromeBrowserName READ chromeBrowserName NOTIFY changed)
    Q_PROPERTY(QString chromeHeader READ chromeHeader NOTIFY changed)
    Q_PROPERTY(bool chromeReady READ chromeReady NOTIFY changed)
    Q_PROPERTY(bool chromeConnectorLit READ chromeConnectorLit NOTIFY changed)
    Q_PROPERTY(QVariantList chromeRows READ chromeRows NOTIFY changed)
    Q_PROPERTY(bool recheckOffered READ recheckOffered NOTIFY changed)
    Q_PROPERTY(QString safariHeader READ safariHeader NOTIFY changed)
    Q_PROPERTY(bool safariAllDone READ safariAllDone NOTIFY changed)
    Q_PROPERTY(QVariantList safariRows READ safariRows NOTIFY changed)
    Q_PROPERTY(QVariantList safariConnectorsLit READ safariConnectorsLit NOTIFY changed)
    Q_PROPERTY(bool guideShown READ guideShown NOTIFY changed)
    // Where Safari is not on this system the Chromium steps show alone,
    // without the choice of browser.
    Q_PROPERTY(bool offersSafari READ offersSafari CONSTANT)
    // The Safari setup guide's player and the live link its status pill reads.
    Q_PROPERTY(QObject* guide READ guide CONSTANT)
    Q_PROPERTY(bool safariYouTubeConnected READ safariYouTubeConnected NOTIFY changed)

public:
    static constexpr Clock::Duration recheckOfferDelay{10000};

    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        Clock& clock;
        // The same roads the settings window's YouTube page has; empty where
        // Safari is not on this system.
        SafariRoads safari;
        QString youtubeHome;
        // Whether the play page offers a choice of browser for the first pick.
        std::function<bool()> showsBrowserChoice;
        std::function<void(const QString&)> announce;
    };

    explicit OnboardingYouTubeSteps(Services services, QObject* parent = nullptr);
    ~OnboardingYouTubeSteps() override;

    Q_INVOKABLE void chooseBrowser(const QString& browser);
    // A button of a stepper, by its action name.
    Q_INVOKABLE void stepAction(const QString& action);

    QString browser() const;
    QString chromeBrowserName() const;
    QString chromeHeader() const { return chrome().header; }
    bool chromeReady() const { return chrome().ready; }
    bool chromeConnectorLit() const { return chrome().connectorLit; }
    QVariantList chromeRows() const;
    bool recheckOffered() const { return recheckOffered_; }
    QString safariHeader() const { return safari().header; }
    bool safariAllDone() const { return safari().allDone; }
    QVariantList safariRows() const;
    QVariantList safariConnectorsLit() const;
    bool guideShown() const { return safari().guideShown; }
    bool offersSafari() const { return services_.safari.onSystem(); }
    SafariGuide* guide() const { return guide_; }
    bool safariYouTubeConnected() const;

    void openYouTubeInSafari();
    void openSafariExtensions();

    // The card came on screen: the stepper starts from what is there now.
    void cardAppeared();
    void cardDisappeared();
    // A new page shows the stepper afresh.
    void pageChanged();
    // The setup model changed while the card is on screen.
    void follow(bool onPlayPage);

    // The checklist rows as the QML draws them.
    static QVariantList rowList(const QList<YouTubeStepsPolicy::Row>& rows);

signals:
    void changed();

private:
    YouTubeStepsPolicy::ChromeStepper chrome() const;
    YouTubeStepsPolicy::SafariStepper safari() const;
    void restartRecheckOffer();

    Services services_;
    // The follower compares against what it saw last.
    std::optional<int> lastChromeStep_;
    bool lastChromeSeen_ = false;
    bool lastChromeShown_ = false;
    bool recheckOffered_ = false;
    Clock::TimerHandle recheckTimer_;
    // The YouTube recheck the steppers' buttons start.
    TaskSlot recheck_;
    SafariGuide* guide_ = nullptr;
};

} // namespace larkspin
