#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/setup/OnboardingSeams.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/SetupTypes.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace larkspin {

class SettingsStore;
struct SettingsPageServices;
class SetupModel;
class SetupView;
class UserDefaults;
class WindowBlur;

// Owns the settings window: builds it on the first show, in the first-run
// style (a 620 × 680 frameless card dragged by its background, see-through
// only over a blur behind it) while setup is open, else the 760-wide
// settings window whose height the user sets between 560 and 960 and which
// is remembered; afterwards it only
// fronts it. A show while the first-run card is up opens the settings window
// above the card, which stays on its page; when the card ends, that window
// becomes the settings window. Closing hides: a settings window is kept for
// the next show, a first-run window is let go, with the engine it was made
// by when it had one of its own. A separate guided-replay
// window runs the first-run guide again. The sidebar is a fixed 200-point
// column of the QML, so nothing has to pin it. Main thread.
class SetupWindowCoordinator : public QObject {
    Q_OBJECT
public:
    // The identifier the settings window carries (objectName and the
    // "identifier" property); the shortcut recorder takes key events from it.
    static constexpr const char* settingsWindowIdentifier = "larkspin.settings";
    static constexpr const char* heightKey = "LarkspinSettingsWindowHeight";
    // A resize has settled when the height stayed put this long.
    static constexpr Clock::Duration resizeSettleDelay{400};

    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        UserDefaults& defaults;
        Clock& clock;
        QQmlEngine& engine;
        OnboardingCardFollower* onboarding = nullptr;
        std::function<bool()> updateAvailable;
        QVariant shortVersion;
        QVariant buildVersion;
        std::function<void()> openQuickSearch;
        QString title;
        // The models of the pages that have one, by page title (the Spotify
        // page's account part under "Spotify account"), made for each
        // settings window and owned by `owner` (the window's view).
        std::function<QVariantMap(SetupView& owner)> pageModels = {};
        // What the pages act on; without it the pages show their heroes alone.
        const SettingsPageServices* pages = nullptr;
        // Pages the windows never offer.
        QSet<SetupSection> unfilled = {};
        // The first-run guide's state for a window that shows the guided
        // card, owned by `owner` (the window's view); none: the card is empty.
        std::function<QObject*(SetupView& owner)> onboardingFlow = {};
        // Blur behind the guided card's window, which keeps the card's glass
        // see-through; none: the card draws opaque.
        WindowBlur* blur = nullptr;
        // Where the panel stands or will first stand on screen; none: it
        // has no place yet. A window shown beside it keeps clear of it.
        std::function<std::optional<QRect>()> panelFrame = {};
        // An engine of its own for each guided card (the first-run card and
        // its replay), deleted after the card's window: what the card's QML
        // compiled and its script heap go with it, where the settings
        // engine would keep them for the life of the app. None: the card
        // uses `engine`.
        std::function<std::unique_ptr<QQmlEngine>()> cardEngine = {};
    };

    explicit SetupWindowCoordinator(Services services, QObject* parent = nullptr);
    ~SetupWindowCoordinator() override;

    void show(SetupStartSection startSection);
    void showGuidedReplay();

    QQuickWindow* window() const;
    // The panel opened at `panel` (screen coordinates): a shown window it
    // covers steps below it where it fits.
    void keepClearOf(const QRect& panel);
    QQuickWindow* replayWindow() const;
    bool windowIsGuidedFlow() const { return windowIsGuidedFlow_; }
    SetupView* view() const;
    SetupView* replayView() const;
    // The settings window opened while the first-run card is up; none once
    // the card has ended (it is then `window()`).
    QQuickWindow* windowOverCard() const;
    SetupView* viewOverCard() const;

    // The owner's hooks: after every show that fronted a window, and when
    // the settings window closes.
    std::function<void()> onShow;
    std::function<void()> onDismiss;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hosted;
    std::unique_ptr<Hosted> build(bool guided, bool replay, double width, double height, bool pagesWhileSetupOpen = false);
    // The 760-wide settings window, tagged as the settings window.
    std::unique_ptr<Hosted> buildSettingsWindow(bool pagesWhileSetupOpen);
    // Makes the pages' models for a settings window, for its content.
    void addPages(SetupView& view, QQuickWindow& window, QVariantMap& initial);
    void front(QQuickWindow* window);
    void closed(QQuickWindow* window);
    void letGo(Hosted& hosted);
    void heightChanged(QQuickWindow* window);

    Services services_;
    std::unique_ptr<Hosted> settings_;
    std::unique_ptr<Hosted> replay_;
    std::unique_ptr<Hosted> overCard_;
    bool windowIsGuidedFlow_ = false;
    Clock::TimerHandle resizeSettle_;
};

} // namespace larkspin
