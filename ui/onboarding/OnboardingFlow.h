#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "ui/onboarding/OnboardingFlowPolicy.h"
#include "ui/onboarding/OnboardingPlayPolicy.h"
#include "ui/onboarding/SafariGuide.h"
#include "ui/onboarding/YouTubeStepsPolicy.h"
#include "ui/setup/SafariRoads.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <list>
#include <optional>

namespace larkspin {

class AccessibilityAnnouncer;
class AppNotifications;
class GlobalHotKeyManager;
class HapticFeedback;
class OnboardingPlayback;
class SettingsStore;
class SetupModel;
class SpotifyAppControl;
class UserDefaults;

// The first-run card's state: its page, the attempt to play a song, the
// shortcut practice, the Chromium stepper's recheck offer, and everything the
// three pages derive from the settings, the setup model, the hot keys, the
// Spotify app and the playback follower. The QML draws it; its decisions are
// the policies'. One per card; main thread.
class OnboardingFlow final : public QObject {
    Q_OBJECT
    // Card and pages.
    Q_PROPERTY(QString page READ pageName NOTIFY changed)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY changed)
    Q_PROPERTY(bool forward READ forward NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(bool offersLater READ offersLater NOTIFY changed)
    Q_PROPERTY(bool offersUseChromeInstead READ offersUseChromeInstead NOTIFY changed)
    Q_PROPERTY(QString useChromeLabel READ useChromeLabel NOTIFY changed)
    Q_PROPERTY(QVariantList progressDots READ progressDots NOTIFY changed)
    Q_PROPERTY(QString progressValue READ progressValue NOTIFY changed)
    Q_PROPERTY(double controlsMaxHeight READ controlsMaxHeight NOTIFY changed)
    // Sources page.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // Play page.
    Q_PROPERTY(QString playControls READ playControls NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusIsWarning READ statusIsWarning NOTIFY changed)
    Q_PROPERTY(QVariantList playSteps READ playSteps NOTIFY changed)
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
    // Where Safari is not on this system: why its rows do nothing, and
    // whether the Chromium browser is there to switch to.
    Q_PROPERTY(QString safariUnavailableLine READ safariUnavailableLine NOTIFY changed)
    Q_PROPERTY(bool safariOffersChromium READ safariOffersChromium NOTIFY changed)
    // The Safari setup guide's player and the live link its status pill reads.
    Q_PROPERTY(QObject* guide READ guide CONSTANT)
    Q_PROPERTY(bool safariYouTubeConnected READ safariYouTubeConnected NOTIFY changed)
    // Lives page.
    Q_PROPERTY(QString chordLine READ chordLineName NOTIFY changed)
    Q_PROPERTY(QString chordGlyphs READ chordGlyphs NOTIFY changed)
    Q_PROPERTY(QString shortcutCaption READ shortcutCaption NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY changed)
    // Stage.
    Q_PROPERTY(bool stageAttached READ stageAttached NOTIFY changed)
    Q_PROPERTY(QString sourceGlyph READ sourceGlyph NOTIFY changed)
    Q_PROPERTY(bool stageWaiting READ stageWaiting NOTIFY changed)
    Q_PROPERTY(bool stageHidden READ stageHidden NOTIFY changed)
    Q_PROPERTY(bool stageLive READ stageLive NOTIFY changed)
    Q_PROPERTY(QString liveTitle READ liveTitle NOTIFY changed)
    Q_PROPERTY(QString liveArtist READ liveArtist NOTIFY changed)
    // The live song's cover (OnboardingCoverProvider), "" without one.
    Q_PROPERTY(QString liveArtwork READ liveArtwork NOTIFY changed)

public:
    using Page = OnboardingFlowPolicy::Page;
    using Attempt = OnboardingPlayPolicy::Attempt;
    using Capsule = OnboardingPlayPolicy::Capsule;

    static constexpr Clock::Duration attemptWindow{5000};
    static constexpr Clock::Duration recheckOfferDelay{10000};

    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        GlobalHotKeyManager& hotKeys;
        OnboardingPlayback& playback;
        SpotifyAppControl& spotifyApp;
        AppNotifications& notifications;
        UserDefaults& defaults;
        Clock& clock;
        AccessibilityAnnouncer* announcer = nullptr;
        HapticFeedback* haptics = nullptr;
        // Hands an address to the desktop (the default browser).
        std::function<void(const QUrl&)> openAddress;
        // The same roads the settings window's YouTube page has; empty where
        // Safari is not on this system.
        SafariRoads safari;
        QString youtubeHome;
        QString spotifyDownload;
        std::function<void(const QString& message, const QString& category)> log;
    };

    // What the host hands the card.
    struct Host {
        // The host's picks: read and written through these two.
        std::function<QList<PlaybackSource>()> picks;
        std::function<void(QList<PlaybackSource>)> setPicks;
        PlaybackSource startingSource = PlaybackSource::youtube;
        QString spotifyStatusLine;
        std::function<void(OnboardingReadyAction)> onFinish;
    };

    OnboardingFlow(Services services, Host host, QObject* parent = nullptr);
    ~OnboardingFlow() override;

    // The card came on screen / went off it.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();

    Q_INVOKABLE void primary();
    Q_INVOKABLE void back();
    Q_INVOKABLE void later();
    Q_INVOKABLE void useChromeInstead();
    Q_INVOKABLE void pickSource(const QString& raw);
    Q_INVOKABLE void chooseBrowser(const QString& browser);
    // A button of a YouTube stepper, by its action name.
    Q_INVOKABLE void stepAction(const QString& action);
    Q_INVOKABLE void reportCopyHeight(double height);
    // Where the stage draws its players at this size (OnboardingSurfacePolicy).
    Q_INVOKABLE QVariantMap stageLayout(double width, double height) const;
    // How a YouTube setup block arrives and leaves (ChromeOfferMotion): each
    // half as opacity, scale, offsetY and the name of its curve.
    Q_INVOKABLE QVariantMap transition(const QString& name, bool reduceMotion) const;

    Page page() const { return page_; }
    QString pageName() const { return OnboardingFlowPolicy::pageName(page_); }
    int pageIndex() const { return int(page_); }
    bool forward() const { return forward_; }
    Attempt attempt() const { return attempt_; }
    Capsule capsule() const;
    QString title() const;
    QString subtitle() const;
    QString primaryTitle() const;
    bool offersLater() const;
    bool offersUseChromeInstead() const;
    QString useChromeLabel() const;
    QVariantList progressDots() const;
    QString progressValue() const;
    double controlsMaxHeight() const;
    QVariantList tiles() const;
    QString playControls() const;
    QString statusText() const;
    bool statusIsWarning() const;
    QVariantList playSteps() const;
    QString browser() const;
    QString chromeBrowserName() const;
    QString chromeHeader() const { return chrome().header; }
    bool chromeReady() const { return chrome().ready; }
    bool chromeConnectorLit() const { return chrome().connectorLit; }
    QVariantList chromeRows() const;
    bool recheckOffered() const { return recheckOffered_; }
    QString safariHeader() const;
    bool safariAllDone() const;
    QVariantList safariRows() const;
    QVariantList safariConnectorsLit() const;
    bool guideShown() const;
    QString safariUnavailableLine() const { return safari().unavailableLine; }
    bool safariOffersChromium() const { return safari().offersChromium; }
    SafariGuide* guide() const { return guide_; }
    bool safariYouTubeConnected() const;
    OnboardingPlayPolicy::ChordLine chordLine() const;
    QString chordLineName() const { return OnboardingPlayPolicy::chordLineName(chordLine()); }
    QString chordGlyphs() const;
    QString shortcutCaption() const;
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool on);
    bool stageAttached() const;
    QString sourceGlyph() const;
    bool stageWaiting() const;
    bool stageHidden() const;
    bool stageLive() const;
    QString liveTitle() const;
    QString liveArtist() const;
    QString liveArtwork() const;
    int chordPresses() const { return chordPresses_; }
    bool spotifyProbeRequested() const { return spotifyProbeRequested_; }
    OnboardingPlayPolicy::Consent spotifyConsent() const;

signals:
    void changed();

private:
    std::optional<PlaybackSource> firstPick() const;
    bool livePlaying() const;
    bool showsBrowserChoice() const;
    OnboardingPlayPolicy::YouTubeFacts youtubeFacts() const;
    std::optional<OnboardingPlayPolicy::AppSourcePage> appSourcePage() const;
    OnboardingPlayPolicy::Consent musicConsent() const;
    YouTubeStepsPolicy::ChromeStepper chrome() const;
    YouTubeStepsPolicy::SafariStepper safari() const;
    bool spotifyMissing() const;

    void goTo(Page page, bool forward);
    void pageDidChange();
    void picksDidChange();
    void rememberWhereSetupIs();
    void openWhereSetupWas();
    void finishSetup(OnboardingReadyAction action);
    void announce(const QString& text);
    void announcePage();

    void perform(Capsule capsule);
    void beginAttempt();
    void resetAttempt();
    void allowAndPlayMusic();
    void openSpotifyAndPlay();
    void probeSpotify(QList<Clock::Duration> delays);
    void openAddress(const QString& address);
    void openYouTubeInSafari();
    void openSafariExtensions();

    void onModelChanged();
    void onTrackChanged();
    void onSpotifyChanged();
    void onHotKey(const QString& action);
    void restartRecheckOffer();
    void log(const QString& message) const;

    Services services_;
    Host host_;
    bool onScreen_ = false;
    Page page_ = Page::sources;
    bool forward_ = true;
    int chordPresses_ = 0;
    std::optional<bool> realPlayerShowing_;
    double copyHeight_ = 80;
    Attempt attempt_ = Attempt::none;
    Clock::TimerHandle attemptTimer_;
    bool awaitingMusicConsent_ = false;
    bool spotifyProbeRequested_ = false;
    // The Spotify probes started by presses; each dies with the card.
    std::list<Clock::TimerHandle> probes_;
    // The change handlers compare against what they saw last.
    bool lastMusicGranted_ = false;
    OnboardingPlayPolicy::Consent lastSpotifyConsent_ = OnboardingPlayPolicy::Consent::notAsked;
    bool lastLivePlaying_ = false;
    std::optional<int> lastChromeStep_;
    bool lastChromeSeen_ = false;
    bool lastChromeShown_ = false;
    bool recheckOffered_ = false;
    Clock::TimerHandle recheckTimer_;
    // A card torn down after the application's objects leaves them alone.
    QPointer<QObject> playbackAlive_;
    // The YouTube recheck the steppers' buttons start.
    TaskSlot recheck_;
    SafariGuide* guide_ = nullptr;
};

} // namespace larkspin
