#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/async/Clock.h"
#include "ui/onboarding/OnboardingFlowPolicy.h"
#include "ui/onboarding/OnboardingPlayAttempt.h"
#include "ui/onboarding/OnboardingPlayPolicy.h"
#include "ui/onboarding/OnboardingStageState.h"
#include "ui/onboarding/OnboardingYouTubeSteps.h"
#include "ui/setup/SafariRoads.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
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

// The first-run card's state: its page, the shortcut practice and everything
// the three pages derive from the settings, the setup model, the hot keys,
// the Spotify app and the playback follower. It composes the play page's
// attempt to play a song, its YouTube steppers and the stage. The QML draws
// it; its decisions are the policies'. One per card; main thread.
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
    // The YouTube steppers the play page shows.
    Q_PROPERTY(OnboardingYouTubeSteps* youtubeSteps READ youtubeSteps CONSTANT)
    // Lives page.
    Q_PROPERTY(QString chordLine READ chordLineName NOTIFY changed)
    Q_PROPERTY(QStringList chordCaps READ chordCaps NOTIFY changed)
    Q_PROPERTY(QString shortcutCaption READ shortcutCaption NOTIFY changed)
    Q_PROPERTY(QString chordRefusal READ chordRefusal NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY changed)
    // The picture at the top of the card.
    Q_PROPERTY(OnboardingStageState* stage READ stage CONSTANT)
    Q_PROPERTY(bool pictureShowsNotch READ pictureShowsNotch CONSTANT)

public:
    using Page = OnboardingFlowPolicy::Page;
    using Attempt = OnboardingPlayPolicy::Attempt;
    using Capsule = OnboardingPlayPolicy::Capsule;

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
        // The picture's mock menu bar draws the notch the player can hang
        // under; not where the song's place is a tray icon and no screen has one.
        bool pictureShowsNotch = true;
        QString youtubeHome;
        QString spotifyDownload;
        std::function<void(const QString& message, const QString& category)> log;
    };

    // What the host hands the card.
    struct Host {
        // The host's picks: read and written through these two.
        std::function<QList<PlaybackSource>()> picks;
        std::function<void(QList<PlaybackSource>)> setPicks;
        // The card's own fill of empty picks (its starting source), which is
        // no choice of the user's; through setPicks when empty.
        std::function<void(QList<PlaybackSource>)> fillPicks;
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
    Q_INVOKABLE void reportCopyHeight(double height);
    // How a YouTube setup block arrives and leaves (ChromeOfferMotion): each
    // half as opacity, scale, offsetY and the name of its curve.
    Q_INVOKABLE QVariantMap transition(const QString& name, bool reduceMotion) const;

    Page page() const { return page_; }
    QString pageName() const { return OnboardingFlowPolicy::pageName(page_); }
    int pageIndex() const { return int(page_); }
    bool forward() const { return forward_; }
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
    OnboardingYouTubeSteps* youtubeSteps() const { return steps_; }
    const OnboardingPlayAttempt& playAttempt() const { return *attempt_; }
    OnboardingPlayPolicy::ChordLine chordLine() const;
    QString chordLineName() const { return OnboardingPlayPolicy::chordLineName(chordLine()); }
    // The show-or-hide chord as key caps, and as the subtitle names it
    // ("Ctrl+Alt+M"); empty while it is switched off.
    QStringList chordCaps() const;
    QString chordText() const;
    QString shortcutCaption() const;
    // Beside the dimmed keys: who kept the shortcut from working.
    QString chordRefusal() const;
    bool launchAtLogin() const;
    bool pictureShowsNotch() const { return services_.pictureShowsNotch; }
    void setLaunchAtLogin(bool on);
    OnboardingStageState* stage() const { return stage_; }
    std::optional<PlaybackSource> firstPick() const;
    bool livePlaying() const;
    int chordPresses() const { return chordPresses_; }
    // Whether the real player showed after the last press of the chord;
    // unknown before one.
    std::optional<bool> realPlayerShowing() const { return realPlayerShowing_; }

signals:
    void changed();

private:
    bool showsBrowserChoice() const;
    OnboardingPlayPolicy::YouTubeFacts youtubeFacts() const;
    std::optional<PlaybackSource> playPagePick() const;
    std::optional<OnboardingPlayPolicy::AppSourcePage> appSourcePage() const;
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
    void openAddress(const QString& address);

    void onModelChanged();
    void onTrackChanged();
    void onSpotifyChanged();
    void onHotKey(const QString& action);
    void log(const QString& message) const;

    Services services_;
    Host host_;
    bool onScreen_ = false;
    Page page_ = Page::sources;
    bool forward_ = true;
    int chordPresses_ = 0;
    std::optional<bool> realPlayerShowing_;
    double copyHeight_ = 80;
    bool lastLivePlaying_ = false;
    // A card torn down after the application's objects leaves them alone.
    QPointer<QObject> playbackAlive_;
    OnboardingYouTubeSteps* steps_ = nullptr;
    OnboardingStageState* stage_ = nullptr;
    OnboardingPlayAttempt* attempt_ = nullptr;
};

} // namespace larkspin
